#!/usr/bin/env python3
"""Golden values of the railway's hand-worked network, computed independently.

The setup: no city; four bounds actors at (-20000, -20000, 0), (20000, -20000, 0),
(20000, 20000, 4000) and (-20000, 20000, 4000); one railway [Ring]; inner station
count 4..4; no horizontal or vertical noise; MaxTurnAngle 180 (no corner pulls);
seed 1337; every other setting at its default. The band is [200, 3800] and the
inner zone radius 28284.27. With no city there are no offsets, no tower picks and
no outer stations; the four stations sit on circles around the bounds actors and
every track point lies on its leg's chord.

This script has its own random stream (the engine's 32-bit linear congruential
step, the fraction from the upper 23 bits) and emulates single precision where
the railway computes in float. It prints the values RailwayTests.cpp compares
against; run it again after changing the setup:

    python3 Source/Zephyrun/Tests/Data/railway_golden.py
"""

import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Stream:
    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF
        self.draws = 0

    def fraction(self):
        self.seed = (self.seed * 196314165 + 907633515) & 0xFFFFFFFF
        self.draws += 1
        bits = 0x3F800000 | (self.seed >> 9)
        return f32(struct.unpack("<f", struct.pack("<I", bits))[0] - 1.0)

    def below(self, k):
        if k < 1:
            return 0
        return int(math.trunc(f32(self.fraction() * f32(k))))


def main():
    stream = Stream(1337)
    bounds = [(-20000.0, -20000.0, 0.0), (20000.0, -20000.0, 0.0), (20000.0, 20000.0, 4000.0), (-20000.0, 20000.0, 4000.0)]
    centre = (0.0, 0.0)
    radius = f32(sum(f32(math.hypot(x - centre[0], y - centre[1])) for x, y, _ in bounds) / 4.0)
    lo, hi = f32(0.0 + 200.0), f32(4000.0 - 200.0)

    direction = 1 if math.trunc(f32(stream.fraction() * 2.0)) == 0 else -1

    target_pick = stream.below(1)  # index below 1 still draws
    target = 4 + target_pick
    candidates = sorted(bounds, key=lambda c: f32(math.atan2(f32(c[1]), f32(c[0]))))
    u = len(candidates)
    extra = min(max(target, 0), u)
    start = stream.below(u)
    stations = []
    for i in range(extra):
        c = candidates[(start + (u * i) // extra) % u]
        angle = f32(stream.fraction() * f32(6.2831855))
        f1 = stream.fraction()
        f2 = stream.fraction()
        jitter = 1500.0
        z = f32(lo + (hi - lo) * f1)
        z = f32(z + f32(-jitter + f32(2.0 * jitter * f2)))
        z = min(max(z, lo), hi)
        r = 2500.0
        stations.append((c[0] + f32(f32(math.cos(angle)) * r), c[1] + f32(f32(math.sin(angle)) * r), z))
    gap_pick = stream.below(2)  # gap 2..3; no outer city to add
    stations.sort(key=lambda s: f32(math.atan2(f32(s[1]), f32(s[0]))))

    step = 1500.0
    interior = []
    for i, a in enumerate(stations):
        b = stations[(i + 1) % len(stations)]
        length = f32(math.dist(a, b))
        k = math.ceil(f32(length * f32(1.0 / step))) - 1
        interior.append(min(max(k, 4), 64))
    track_draws = 3 * sum(interior)
    for _ in range(track_draws):
        stream.fraction()

    perimeter = sum(math.dist(a, stations[(i + 1) % len(stations)]) for i, a in enumerate(stations))
    trains = min(max(int(math.floor(perimeter / 50000.0 + 0.5)), 1), 8)
    middles = [1 + stream.below(3) for _ in range(trains)]

    print("inner zone radius %.2f, band [%.1f, %.1f]" % (radius, lo, hi))
    print("direction %d, target pick %d, start %d, gap pick %d" % (direction, target_pick, start, gap_pick))
    for s in stations:
        print("station (%.3f, %.3f, %.3f)" % s)
    print("interior", interior)
    print("polygon length %.1f -> trains %d, middle pieces %s" % (perimeter, trains, middles))
    print("draws %d, final seed %d" % (stream.draws, struct.unpack("<i", struct.pack("<I", stream.seed))[0]))


if __name__ == "__main__":
    main()
