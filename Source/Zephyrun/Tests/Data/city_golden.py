#!/usr/bin/env python3
"""Golden values of the city creator, computed apart from the C++ code.

Its own copy of the engine's random stream (seed * 196314165 + 907633515 modulo
2^32; the fraction is the float with bits 0x3F800000 | seed >> 9, minus 1),
single precision emulated by rounding every result to float, the C library's
cosf/sinf through ctypes (glibc here; another libm may differ in the last bit),
and the cell jitter hash in 32-bit arithmetic. Prints the values that
CityCreatorTests.cpp holds.
"""
import ctypes
import ctypes.util
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("cosf", "sinf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Stream:
    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def fraction(self):
        self.seed = (self.seed * 196314165 + 907633515) & 0xFFFFFFFF
        bits = 0x3F800000 | (self.seed >> 9)
        return f(struct.unpack("f", struct.pack("I", bits))[0] - 1.0)

    def signed_seed(self):
        return self.seed - (1 << 32) if self.seed >= 1 << 31 else self.seed


def jitter(i, j, seed):
    m = 0xFFFFFFFF
    h = ((seed * 0x9E3779B9) ^ ((i & m) * 0x85EBCA6B) ^ ((j & m) * 0xC2B2AE35)) & m
    h ^= h >> 16
    h = (h * 0x7FEB352D) & m
    h ^= h >> 15
    h = (h * 0x846CA68B) & m
    return f(float(((h >> 16) ^ h) & 0xFFFFFF) * 2.0 ** -24)


TWO_PI = f(6.2831855)


def golden_tower():
    # One city at (1000, 2000), seed 1337: draw 1 the outer count, 2 and 3 the
    # counts, 4 the anisotropy angle, then theta and extra per try; try 19
    # takes draw 41 and lands (19 - 1) * 70 = 1260 out; its extra is draw 42;
    # the ship count (draw 43) is the pass's last.
    s = Stream(1337)
    fractions = [s.fraction() for _ in range(43)]
    theta = f(fractions[40] * TWO_PI)
    x = 1000.0 + float(libm.cosf(theta)) * 1260.0
    y = 2000.0 + float(libm.sinf(theta)) * 1260.0
    print("// draw 41 of seed 1337: fraction %.9g, theta %.9g" % (fractions[40], theta))
    print("const FVector Second(%r, %r, -120500.0);" % (x, y))
    print("const int32 SeedAfterPass = %d;" % s.signed_seed())


def golden_jitter():
    cases = [(0, 0, 1), (1, 0, 1), (0, 1, 1), (-1, -1, 12345), (7, -3, 2147483647),
             (1 << 32, 5, 99), ((1 << 32) + 3, -(1 << 33) + 7, 42)]
    for i, j, seed in cases:
        print("{%dLL, %dLL, %du, %.9gf}," % (i, j, seed, jitter(i, j, seed)))


if __name__ == "__main__":
    golden_tower()
    golden_jitter()
