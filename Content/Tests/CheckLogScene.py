#!/usr/bin/env python3
"""Runs the log scene offscreen and reads its screenshot with a PNG decoder of its own
(zlib and the five row filters): the size asked for, Warning entries in yellow and Info
entries in (0, 180, 255), the encoded form of the logger's linear (0, 117/255, 1)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), "not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main():
    program, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "LogScene-960x540.png")
        subprocess.run([program, "--project", source, "--scene", "LogScene", "--resolution", "960x540", "--ticks", "6",
                        "--log-search=", "--log-no-menu", "--screenshot", shot], check=True, stdout=subprocess.DEVNULL, timeout=100)
        width, height, rows = read_png(shot)
        assert (width, height) == (960, 540), (width, height)
        colours = {}
        for line in rows:
            for x in range(0, width * 4, 4):
                key = tuple(line[x:x + 3])
                colours[key] = colours.get(key, 0) + 1
        near = lambda want: sum(n for c, n in colours.items() if all(abs(c[i] - want[i]) <= 2 for i in range(3)))
        assert near((255, 255, 0)) > 50, "no yellow Warning text"
        assert near((0, 180, 255)) > 50, "no Info text in (0, 180, 255)"
        assert near((0, 117, 255)) == 0, "Info drawn without sRGB encoding"
    print("log scene screenshot checked")


if __name__ == "__main__":
    main()
