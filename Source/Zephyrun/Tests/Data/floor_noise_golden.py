#!/usr/bin/env python3
"""Golden values of the floor noise, computed apart from the C++ code.

Its own copy of the classic 15-bit generator, single precision emulated by
rounding every double result to float (exact for +, -, *, / and sqrt of floats),
and the C library's sinf/cosf through ctypes. The values hold for the C library
this runs against (glibc here); another sinf/cosf may differ in the last bits.
Prints the C++ table that FloorNoiseTests.cpp holds.
"""
import ctypes
import ctypes.util
import math
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
libm.sinf.restype = ctypes.c_float
libm.sinf.argtypes = [ctypes.c_float]
libm.cosf.restype = ctypes.c_float
libm.cosf.argtypes = [ctypes.c_float]


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Rand:
    state = 1

    @classmethod
    def srand(cls, seed):
        cls.state = seed & 0xFFFFFFFF

    @classmethod
    def rand(cls):
        cls.state = (cls.state * 214013 + 2531011) & 0xFFFFFFFF
        return (cls.state >> 16) & 0x7FFF


def fill(seed):
    Rand.srand(seed)
    return [f(Rand.rand() * 1000) for _ in range(11)]


def position_hash(t, ix, x, iy, y, iz, z, iw, w):
    a = libm.sinf(f(f(f(f(iw * t[4]) + t[5]) + f(iz * t[3])) + f(f(iy * t[2]) + f(ix * t[1]))))
    b = libm.cosf(f(f(f(f(iw * t[9]) + t[10]) + f(iz * t[8])) + f(f(iy * t[7]) + f(ix * t[6]))))
    product = f(f(a * t[0]) * b)
    Rand.srand(int(product) & 0xFFFFFFFF)
    step = f(2.0 / 32767.0)
    g = [f(f(Rand.rand() * step) - 1.0) for _ in range(4)]
    n = 1.0 / math.sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2] + g[3] * g[3])
    tx = f(x - ix) * n * g[0]
    ty = f(y - iy) * n * g[1]
    tz = f(z - iz) * n * g[2]
    tw = f(w - iw) * n * g[3]
    return f((tw + tz) + (ty + tx))


def weight(u):
    angle = f(f(f(f(f(f(u * f(18.849556)) - f(47.12389)) * u) + f(31.415928)) * u) * f(u * u))
    return f(f(1.0 - libm.cosf(angle)) * 0.5)


def lerp(a, b, alpha):
    return f(a + f(alpha * f(b - a)))


def gradient_noise(t, x, y, z, scale, amplitude):
    s = f(1.0 / scale) if scale > 0 else 1.0
    x, y, z = f(x * s), f(y * s), f(z * s)
    x0, y0, z0 = float(math.floor(x)), float(math.floor(y)), float(math.floor(z))
    x1, y1, z1 = f(x0 + 1), f(y0 + 1), f(z0 + 1)
    wx, wy, wz = weight(f(x - x0)), weight(f(y - y0)), weight(f(z - z0))
    c = {}
    for name, (cx, cy, cz) in [("111", (x1, y1, z1)), ("011", (x0, y1, z1)), ("101", (x1, y0, z1)), ("001", (x0, y0, z1)),
                               ("110", (x1, y1, z0)), ("010", (x0, y1, z0)), ("100", (x1, y0, z0)), ("000", (x0, y0, z0))]:
        c[name] = position_hash(t, cx, x, cy, y, cz, z, 0.0, 0.0)
    near = lerp(lerp(c["000"], c["100"], wx), lerp(c["010"], c["110"], wx), wy)
    far = lerp(lerp(c["001"], c["101"], wx), lerp(c["011"], c["111"], wx), wy)
    return f(lerp(near, far, wz) * amplitude)


def fractal_noise(t, x, y, z, levels, scale, amplitude):
    total = 0.0
    for _ in range(levels):
        total = f(total + gradient_noise(t, x, y, z, scale, amplitude))
        scale = f(scale * 0.5)
        amplitude = f(amplitude * 0.5)
    return total


def hexf(v):
    return float.hex(v) + "f" if v != 0 else "0.0f"


CASES = [
    # seed, x, y, z, levels, scale, amplitude
    (1, 1234.5, -678.25, 10.0, 1, 50000.0, 10000.0),
    (1, 98765.0, 43210.0, -250.0, 3, 50000.0, 10000.0),
    (42, -31000.0, 7500.0, -50.0, 1, 10000.0, 1000.0),
    (42, 0.37, 2.5, -1.75, 2, 0.0, 1.0),
    (-7, 250000.0, -120000.0, 3000.0, 4, 50000.0, 10000.0),
]

print("// seed, x, y, z, levels, scale, amplitude, noise, the generator's next value")
for seed, x, y, z, levels, scale, amp in CASES:
    table = fill(seed)
    value = fractal_noise(table, f(x), f(y), f(z), levels, f(scale), f(amp))
    following = Rand.rand()
    print(f"{{{seed}, {hexf(f(x))}, {hexf(f(y))}, {hexf(f(z))}, {levels}, {hexf(f(scale))}, {hexf(f(amp))}, {hexf(value)}, {following}}},")
