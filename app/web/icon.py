#!/usr/bin/env python3
"""Draws the game's app icon for the web-app manifest: two crossed swords over a dusk sun on the
game's night blue, edge to edge (so it also serves as a maskable icon: the motif keeps inside the
central safe circle). Plain Python, no imaging library.

    icon.py OUT_DIR   -> OUT_DIR/icon-192.png, OUT_DIR/icon-512.png
"""
import math
import struct
import sys
import zlib

NIGHT = (26, 31, 51)
SUN = (232, 121, 72)
STEEL = (214, 221, 236)
GRIP = (92, 60, 44)
GUARD = (240, 196, 92)


def png(path, size, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def box(px, py, cx, cy, angle, half_len, half_w):
    """Signed distance to a rotated box (negative inside)."""
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = px - cx, py - cy
    u, v = dx * c + dy * s, -dx * s + dy * c
    qx, qy = abs(u) - half_len, abs(v) - half_w
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0)


def colour_at(x, y):
    """The icon in unit coordinates (0..1, y down)."""
    col = NIGHT
    if math.hypot(x - 0.5, y - 0.47) < 0.27:
        col = SUN
    for angle in (math.radians(45), math.radians(135)):
        c, s = math.cos(angle), math.sin(angle)
        # Blade from the centre up-out, grip and guard toward the lower corners.
        blade = box(x, y, 0.5 - c * 0.06, 0.5 - s * 0.06, angle, 0.25, 0.022)
        guard = box(x, y, 0.5 + c * 0.2, 0.5 + s * 0.2, angle + math.pi / 2, 0.07, 0.016)
        grip = box(x, y, 0.5 + c * 0.26, 0.5 + s * 0.26, angle, 0.055, 0.02)
        if blade < 0:
            col = STEEL
        if grip < 0:
            col = GRIP
        if guard < 0:
            col = GUARD
    return col


def draw(size, samples=2):
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0, 0, 0]
            for sj in range(samples):
                for si in range(samples):
                    c = colour_at((i + (si + 0.5) / samples) / size, (j + (sj + 0.5) / samples) / size)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            n = samples * samples
            row.extend((acc[0] // n, acc[1] // n, acc[2] // n))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for size in (192, 512):
        png(f"{out}/icon-{size}.png", size, draw(size))


if __name__ == "__main__":
    main()
