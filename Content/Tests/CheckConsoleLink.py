#!/usr/bin/env python3
"""KESTO's ConsoleLink scene against a console played by this script on an abstract
Unix socket: what KESTO sends arrives as one line, what the console sends is printed,
and the console's close is reported."""
import os
import socket
import subprocess
import sys
import threading

kesto, project = sys.argv[1], sys.argv[2]
name = "kesto-console-check-%d" % os.getpid()
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("\0" + name)
server.listen(1)
server.settimeout(30)
received = []


def console():
    conn, _ = server.accept()
    conn.settimeout(30)
    conn.sendall(b'{"speed": 31.5, "unit": "km/h"}\n')
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    received.append(data)
    conn.close()


thread = threading.Thread(target=console)
thread.start()
run = subprocess.run([kesto, "--project", project, "--console", name, "--send", '{"hello": "console"}',
                      "--ticks", "90"], capture_output=True, text=True, timeout=120)
thread.join(30)
lines = [l for l in run.stdout.splitlines() if l.startswith("console link:")]
expected = [
    "console link: connecting to " + name,
    "console link: connected",
    'console link: sent {"hello": "console"}',
    'console link: received {"speed": 31.5, "unit": "km/h"}',
    "console link: disconnected",
]
ok = run.returncode == 0 and received == [b'{"hello": "console"}\n'] and lines == expected
if not ok:
    print("exit code", run.returncode)
    print("console received", received)
    print("\n".join(lines))
    print(run.stderr[-2000:])
    sys.exit(1)
print("console link scene: ok")
