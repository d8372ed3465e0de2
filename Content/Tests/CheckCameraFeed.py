#!/usr/bin/env python3
"""KESTO's CameraFeed scene fed with a frame file: a QR code made by qrencode, turned into a
JPEG frame by ImageMagick, goes through the V4L2 kit and the camera component; the saved
picture is ImageMagick's frame again (mirrored: the component mirrors by default) and zbarimg
reads the code in it that KESTO printed."""
import os
import subprocess
import sys
import tempfile

kesto, project = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as tmp:
    code = os.path.join(tmp, "code.png")
    frame = os.path.join(tmp, "frame.jpg")
    saved = os.path.join(tmp, "out", "picture.png")
    text = "KESTO camera feed"
    subprocess.run(["qrencode", "-s", "8", "-m", "6", "-o", code, text], check=True)
    # The mirrored picture must show a readable code: the frame carries the code mirrored.
    subprocess.run(["convert", code, "-flop", "-background", "white", "-gravity", "center", "-extent", "320x240", "-type", "TrueColor",
                    "-quality", "95", frame], check=True)
    run = subprocess.run([kesto, "--project", project, "--camera-frames", frame, "--camera-save", saved, "--ticks", "3"],
                         capture_output=True, text=True, timeout=120)
    lines = [l for l in run.stdout.splitlines() if l.startswith("camera:")]
    expected = ["camera: KESTO frame file, 320 x 240", "camera: picture saved to " + saved,
                'camera: code QRCode "%s"' % text]
    if run.returncode != 0 or lines != expected:
        print("exit %d\nstdout:\n%s\nstderr:\n%s" % (run.returncode, run.stdout, run.stderr))
        sys.exit(1)
    peer = subprocess.run(["zbarimg", "-q", "--raw", saved], capture_output=True, text=True)
    if peer.stdout.strip() != text:
        print("zbarimg read %r from the saved picture" % peer.stdout)
        sys.exit(1)
    size = subprocess.run(["identify", "-format", "%m %wx%h", saved], capture_output=True, text=True).stdout
    if size != "PNG 320x240":
        print("saved picture: %s" % size)
        sys.exit(1)
    # A camera with no frame file: a clear error, exit 1.
    bad = subprocess.run([kesto, "--project", project, "--camera-frames", os.path.join(tmp, "missing.jpg"), "--ticks", "1"],
                         capture_output=True, text=True, timeout=60)
    if bad.returncode != 1 or "cannot read the frame file" not in bad.stderr:
        print("missing frame file: exit %d, stderr %s" % (bad.returncode, bad.stderr))
        sys.exit(1)
    # The real seam on a machine without cameras: nothing opens, a clear error.
    if not any(name.startswith("video") for name in os.listdir("/dev")):
        live = subprocess.run([kesto, "--project", project, "--camera-live", "--ticks", "1"], capture_output=True, text=True,
                              timeout=60)
        if live.returncode != 1 or "no camera could be opened" not in live.stderr:
            print("live camera: exit %d, stderr %s" % (live.returncode, live.stderr))
            sys.exit(1)
print("CameraFeed scene: the code went through the camera and was read by us and by zbarimg")
