#!/usr/bin/env python3
"""A small Art-Net node for the tests, written from the published ArtDmx layout.

listen: prints one line per ArtDmx packet received on the port (broadcast included):
        "seq=S net=N subuni=U length=L size=B ch1=.. ch2=.. ch512=.. from=A"
send:   sends one ArtDmx packet carrying the given channels (a short packet when fewer
        than 512 are given).
"""
import argparse
import select
import socket
import struct
import sys
import time


def parse(data):
    if len(data) < 18 or data[:8] != b"Art-Net\x00":
        return None
    (opcode,) = struct.unpack("<H", data[8:10])
    (version,) = struct.unpack(">H", data[10:12])
    if opcode != 0x5000 or version != 14:
        return None
    (length,) = struct.unpack(">H", data[16:18])
    return {
        "seq": data[12],
        "net": data[15],
        "subuni": data[14],
        "length": length,
        "size": len(data),
        "channels": data[18:18 + length],
    }


def listen(args):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind(("", args.port))
    print("ready", flush=True)
    deadline = time.monotonic() + args.timeout
    seen = 0
    while seen < args.count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            print("timeout", flush=True)
            return 1
        data, sender = sock.recvfrom(65535)
        packet = parse(data)
        if packet is None:
            continue
        ch = packet["channels"]
        value = lambda n: ch[n - 1] if n <= len(ch) else 0
        print("seq=%d net=%d subuni=%d length=%d size=%d ch1=%d ch2=%d ch512=%d from=%s"
              % (packet["seq"], packet["net"], packet["subuni"], packet["length"], packet["size"],
                 value(1), value(2), value(512), sender[0]), flush=True)
        seen += 1
    return 0


def send(args):
    channels = bytes(int(v) for v in args.channels.split(",")) if args.channels else b""
    packet = b"Art-Net\x00" + struct.pack("<H", 0x5000) + struct.pack(">H", 14)
    packet += bytes([args.sequence, 0, args.subuni, args.net]) + struct.pack(">H", len(channels)) + channels
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.sendto(packet, (args.to, args.port))
    return 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    p = sub.add_parser("listen")
    p.add_argument("--port", type=int, default=6454)
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--timeout", type=float, default=10.0)
    p = sub.add_parser("send")
    p.add_argument("--to", required=True)
    p.add_argument("--port", type=int, default=6454)
    p.add_argument("--sequence", type=int, default=0)
    p.add_argument("--net", type=int, default=0)
    p.add_argument("--subuni", type=int, default=0)
    p.add_argument("--channels", default="")
    args = parser.parse_args()
    return listen(args) if args.mode == "listen" else send(args)


if __name__ == "__main__":
    sys.exit(main())
