#!/usr/bin/env python3
"""Draws the Quorvel logo once into resources/icon.png (256 x 256 RGBA, opaque).

A white ring with a diagonal tail (a "Q") centred on a blue diagonal gradient. Edges are
anti-aliased from signed distances. Written with zlib only, as a PNG whose chunks are IHDR, a
one-byte private "orNT" chunk, IDAT chunks of at most 32,768 bytes, and IEND.

Usage: make_icon.py OUTPUT.png
"""
import math
import struct
import sys
import zlib

SIZE = 256
TOP_LEFT = (1, 28, 80)
BOTTOM_RIGHT = (36, 142, 255)
CENTRE = 127.5
RING_OUTER = 76.0
RING_INNER = 50.0
TAIL_FROM = (150.0, 150.0)
TAIL_TO = (196.0, 196.0)
TAIL_RADIUS = 13.0
IDAT_LIMIT = 32768


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def emblem_distance(px, py):
    r = math.hypot(px - CENTRE, py - CENTRE)
    ring = max(r - RING_OUTER, RING_INNER - r)
    tail = segment_distance(px, py, TAIL_FROM, TAIL_TO) - TAIL_RADIUS
    return min(ring, tail)


def pixel(x, y):
    t = (x + y) / (2 * (SIZE - 1))
    background = [a + (b - a) * t for a, b in zip(TOP_LEFT, BOTTOM_RIGHT)]
    cover = max(0.0, min(1.0, 0.5 - emblem_distance(x + 0.5, y + 0.5)))
    return bytes(round(c + (255 - c) * cover) for c in background) + b"\xff"


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))
    compressed = zlib.compress(rows, 9)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"orNT", b"\x01")
    for i in range(0, len(compressed), IDAT_LIMIT):
        png += chunk(b"IDAT", compressed[i : i + IDAT_LIMIT])
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
