#!/usr/bin/env python3
"""Writes the world textures into content/textures/: small tileable PNGs, one per colour
environment, drawn in light, nearly grey tones so the material colour carries the hue.

Every pattern is periodic over the image (noise lattices and cell points wrap around), so the
image repeats without seams; the renderer repeats it once per metre times the material's
mainTextureScale. Deterministic: a fixed-seed generator of our own and no time or platform
inputs, so running it twice gives the same bytes.

    python3 tools/make_textures.py [OUT_DIR]     (default: content/textures next to this tool)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 128  # power of two: mipmaps everywhere, WebGL included


# --------------------------------------------------------------------------------------------
# Small helpers
# --------------------------------------------------------------------------------------------

class Rng:
    """xorshift32: the same sequence on every machine and Python version."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 4294967296.0

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def wrap_delta(d, period=SIZE):
    """Shortest signed distance on a ring of `period`."""
    d = (d + period / 2) % period - period / 2
    return d


class PeriodicNoise:
    """Value noise on a `cells` x `cells` lattice that wraps around the image."""

    def __init__(self, rng, cells):
        self.cells = cells
        self.v = [[rng.next() for _ in range(cells)] for _ in range(cells)]

    def at(self, x, y):
        c = self.cells
        fx, fy = x * c / SIZE, y * c / SIZE
        ix, iy = int(math.floor(fx)), int(math.floor(fy))
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = self.v[iy % c][ix % c]
        b = self.v[iy % c][(ix + 1) % c]
        d = self.v[(iy + 1) % c][ix % c]
        e = self.v[(iy + 1) % c][(ix + 1) % c]
        return (a + (b - a) * tx) + ((d + (e - d) * tx) - (a + (b - a) * tx)) * ty


def fbm(layers, x, y):
    total, weight = 0.0, 0.0
    for noise, w in layers:
        total += noise.at(x, y) * w
        weight += w
    return total / weight


def tinted(value, tint):
    return tuple(clamp01(value * t) for t in tint)


# --------------------------------------------------------------------------------------------
# PNG writer (RGB, 8 bits, no interlace)
# --------------------------------------------------------------------------------------------

def write_png(path, pixels):
    """pixels: rows top first, each a list of (r, g, b) floats 0..1."""
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b in row:
            raw += bytes((int(clamp01(r) * 255 + 0.5), int(clamp01(g) * 255 + 0.5), int(clamp01(b) * 255 + 0.5)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(shade, tint):
    return [[tinted(shade(x + 0.5, y + 0.5), tint) for x in range(SIZE)] for y in range(SIZE)]


# --------------------------------------------------------------------------------------------
# The patterns (one image = one repeat; with a scale of 0.5 it spans 2 m)
# --------------------------------------------------------------------------------------------

def meadow():
    """Soft 2 x 2 checker of turf tiles with scattered grass tufts."""
    rng = Rng(11)
    grain = [(PeriodicNoise(rng, 8), 0.6), (PeriodicNoise(rng, 32), 0.4)]
    tufts = []
    for _ in range(16):
        tufts.append((rng.uniform(0, SIZE), rng.uniform(0, SIZE), rng.uniform(7, 11), rng.uniform(-0.3, 0.3)))

    def shade(x, y):
        tile = (int(x // (SIZE / 2)) + int(y // (SIZE / 2))) % 2
        v = 0.95 if tile == 0 else 0.85
        # a soft seam between tiles
        ex = min(x % (SIZE / 2), SIZE / 2 - x % (SIZE / 2))
        ey = min(y % (SIZE / 2), SIZE / 2 - y % (SIZE / 2))
        v -= 0.06 * (1 - smoothstep(0.0, 2.5, min(ex, ey)))
        v += (fbm(grain, x, y) - 0.5) * 0.06
        # tufts: three short blades fanning up from a root (v up in the image is y down)
        for tx, ty, h, lean in tufts:
            dx, dy = wrap_delta(x - tx), wrap_delta(y - ty)
            if dy > 0.8 or dy < -h or abs(dx) > h:
                continue
            up = -dy / h  # 0 at the root, 1 at the tip
            for k in (-1.0, 0.0, 1.0):
                bx = (k * 0.55 + lean) * up * h
                width = 1.5 * (1 - up) + 0.35
                if abs(dx - bx) < width:
                    v = min(v, 0.6 + 0.12 * up)
        return v

    return shade, (0.93, 1.0, 0.88)


def dunes():
    """Wind ripples: sharp crests, long soft backs, with a fine sand grain."""
    rng = Rng(23)
    grain = [(PeriodicNoise(rng, 64), 0.7), (PeriodicNoise(rng, 16), 0.3)]
    bend = PeriodicNoise(rng, 4)

    def shade(x, y):
        waves = 5.0
        phase = (y / SIZE) * waves + 0.35 * math.sin(2 * math.pi * 2 * x / SIZE) + 0.5 * (bend.at(x, y) - 0.5)
        f = phase - math.floor(phase)
        # lit back rising to the crest, then a short shadowed lee slope
        back = smoothstep(0.0, 0.78, f)
        lee = 1 - smoothstep(0.78, 0.92, f)
        v = 0.83 + 0.13 * back * lee - 0.1 * (1 - lee) * (1 - smoothstep(0.92, 1.0, f))
        v += (fbm(grain, x, y) - 0.5) * 0.08
        return v

    return shade, (1.0, 0.93, 0.8)


def _cells(rng, count, jitter):
    """Jittered grid points (count x count) that wrap around the image."""
    step = SIZE / count
    pts = []
    for j in range(count):
        for i in range(count):
            pts.append(((i + 0.5 + rng.uniform(-jitter, jitter)) * step, (j + 0.5 + rng.uniform(-jitter, jitter)) * step,
                        rng.uniform(0.0, 1.0)))
    return pts


def _nearest_two(pts, x, y):
    d1 = d2 = 1e9
    best = None
    for p in pts:
        dx, dy = wrap_delta(x - p[0]), wrap_delta(y - p[1])
        d = math.sqrt(dx * dx + dy * dy)
        if d < d1:
            d2, d1, best = d1, d, (p, dx, dy)
        elif d < d2:
            d2 = d
    return d1, d2, best


def lagoon():
    """Wet pebbles set in grout: each stone its own shade with a sheen toward the light."""
    rng = Rng(37)
    pts = _cells(rng, 4, 0.32)
    grain = [(PeriodicNoise(rng, 32), 1.0)]

    def shade(x, y):
        d1, d2, (p, dx, dy) = _nearest_two(pts, x, y)
        edge = d2 - d1  # 0 on the border between two stones
        v = 0.82 + 0.1 * p[2]
        r = max(d1 / 16.0, 1e-6)
        # sheen: brighter on the side facing up-left, darker down-right
        v += 0.07 * (-dx - dy) / (r * 16.0 + 4.0)
        v += 0.05 * (1 - smoothstep(0.0, 0.7, r))
        v += (grain[0][0].at(x, y) - 0.5) * 0.05
        grout = 1 - smoothstep(1.2, 3.6, edge)
        return v * (1 - grout) + 0.62 * grout

    return shade, (0.84, 0.97, 1.0)


def blossom():
    """Soft rounded tiles, each with a five-petal flower and a few loose petals."""
    rng = Rng(41)
    grain = [(PeriodicNoise(rng, 16), 1.0)]
    petals = [(rng.uniform(0, SIZE), rng.uniform(0, SIZE), rng.uniform(0, math.pi)) for _ in range(10)]
    half = SIZE / 2

    def shade(x, y):
        # rounded-square tiles with a grout line
        lx, ly = x % half - half / 2, y % half - half / 2
        qx, qy = max(abs(lx) - (half / 2 - 10), 0), max(abs(ly) - (half / 2 - 10), 0)
        rounded = math.sqrt(qx * qx + qy * qy) - 8.5  # < 0 inside the tile
        v = 0.93 + (grain[0][0].at(x, y) - 0.5) * 0.04
        # a pillowed tile: slightly darker toward its rim
        v -= 0.05 * smoothstep(-8.0, 0.0, rounded)
        grout = smoothstep(-0.5, 1.2, rounded)
        # flower in the tile's centre (alternate tiles turned)
        turn = 0.0 if (int(x // half) + int(y // half)) % 2 == 0 else math.pi / 5
        r = math.sqrt(lx * lx + ly * ly)
        a = math.atan2(ly, lx) + turn
        petal = 16.0 * (0.5 + 0.5 * abs(math.cos(2.5 * a)))
        if r < petal:
            v = min(v, 0.76 + 0.1 * (r / petal))
        if r < 4.0:
            v = 0.97
        # loose petals scattered across tiles
        for px, py, rot in petals:
            dx, dy = wrap_delta(x - px), wrap_delta(y - py)
            u = dx * math.cos(rot) + dy * math.sin(rot)
            w = -dx * math.sin(rot) + dy * math.cos(rot)
            if (u / 4.2) ** 2 + (w / 2.2) ** 2 < 1:
                v = min(v, 0.84)
        return v * (1 - grout) + 0.74 * grout

    return shade, (1.0, 0.88, 0.92)


def dusk():
    """Running-bond bricks: four courses of two bricks, mortar joints, worn faces."""
    rng = Rng(53)
    grain = [(PeriodicNoise(rng, 32), 0.6), (PeriodicNoise(rng, 8), 0.4)]
    shades = [[rng.uniform(0.0, 1.0) for _ in range(2)] for _ in range(4)]
    course = SIZE / 4
    brick = SIZE / 2

    def shade(x, y):
        row = int(y // course)
        offset = brick / 2 if row % 2 else 0.0
        bx = (x + offset) % SIZE
        col = int(bx // brick)
        ex = min(bx % brick, brick - bx % brick)
        ey = min(y % course, course - y % course)
        joint = min(ex, ey)
        v = 0.8 + 0.1 * shades[row][col]
        v += (fbm(grain, x, y) - 0.5) * 0.1
        # a lit top edge and a shaded bottom edge on every brick
        top = y % course
        v += 0.05 * (1 - smoothstep(1.5, 5.0, top)) - 0.05 * (1 - smoothstep(1.5, 5.0, course - top))
        mortar = 1 - smoothstep(1.3, 2.6, joint)
        return v * (1 - mortar) + 0.62 * mortar

    return shade, (0.9, 0.86, 1.0)


def lava():
    """Burning ground: dark cooling crust in plates, split by bright molten cracks that glow
    into the crust beside them. The material's colour (pulsing, unlit) makes it hot."""
    rng = Rng(53)
    pts = _cells(rng, 5, 0.38)
    swirl = [(PeriodicNoise(rng, 8), 1.0), (PeriodicNoise(rng, 16), 0.5), (PeriodicNoise(rng, 32), 0.25)]

    def shade(x, y):
        d1, d2, (p, dx, dy) = _nearest_two(pts, x, y)
        edge = d2 - d1  # 0 on a crack
        n = fbm(swirl, x, y)
        crust = 0.4 + 0.12 * p[2] + (n - 0.5) * 0.2
        glow = 1 - smoothstep(0.0, 9.0 + 6.0 * n, edge)   # the heat beside a crack
        crack = 1 - smoothstep(0.6, 2.2, edge)             # the molten line itself
        v = crust + (0.78 - crust) * glow * glow + (1.0 - 0.78) * crack
        return v

    return shade, (1.0, 1.0, 1.0)


def floor_tiles():
    """The walkway: four square paving tiles (1 m each at the world materials' scale), each its own
    shade, with a pillowed bevel, fine speckle, a chipped corner here and there and grout lines.
    Nearly white, so the floor keeps the environment's colour and only gains the pattern."""
    rng = Rng(67)
    grain = [(PeriodicNoise(rng, 32), 0.6), (PeriodicNoise(rng, 64), 0.4)]
    blotch = PeriodicNoise(rng, 4)
    shades = [rng.uniform(-1.0, 1.0) for _ in range(4)]
    chips = [(rng.uniform(0, SIZE), rng.uniform(0, SIZE), rng.uniform(2.0, 3.5)) for _ in range(5)]
    half = SIZE / 2

    def shade(x, y):
        tile = int(x // half) + 2 * int(y // half)
        lx, ly = x % half, y % half
        edge = min(lx, ly, half - lx, half - ly)  # 0 on the grout line's centre
        v = 0.95 + 0.025 * shades[tile]
        v += (fbm(grain, x, y) - 0.5) * 0.05 + (blotch.at(x, y) - 0.5) * 0.04
        # a soft bevel: lit toward the top-left edges, shaded toward the bottom-right
        bevel = 1 - smoothstep(1.5, 6.0, edge)
        v += 0.035 * bevel * (1 if min(lx, ly) < min(half - lx, half - ly) else -1.4)
        for cx, cy, r in chips:
            dx, dy = wrap_delta(x - cx), wrap_delta(y - cy)
            if dx * dx + dy * dy < r * r:
                v -= 0.07
        grout = 1 - smoothstep(1.0, 2.4, edge)
        return v * (1 - grout) + 0.68 * grout

    return shade, (1.0, 1.0, 0.98)


TEXTURES = [
    ("floor_tiles.png", floor_tiles),
    ("meadow_tiles.png", meadow),
    ("dunes_ripples.png", dunes),
    ("lagoon_stones.png", lagoon),
    ("blossom_petals.png", blossom),
    ("dusk_bricks.png", dusk),
    ("lava_cracks.png", lava),
]


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content",
                                                      "textures")
    os.makedirs(out, exist_ok=True)
    for name, make in TEXTURES:
        shade, tint = make()
        write_png(os.path.join(out, name), render(shade, tint))
        print(os.path.normpath(os.path.join(out, name)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
