#!/usr/bin/env python3
"""Writes the logo at smaller square sizes, for the icon theme of the Linux package.

Each size must divide the logo's width; every target pixel is the average of the square of
source pixels it covers. The logo's own size is written unchanged.

Usage: icon_sizes.py LOGO.png OUTPUT_FOLDER SIZE... (writes OUTPUT_FOLDER/SIZE.png)
"""
import os
import shutil
import struct
import sys
import zlib

from icon_pixels import decode


def fail(message):
    sys.exit(f"icon_sizes.py: {message}")


def shrink(width, pixels, size):
    step = width // size
    out = bytearray()
    area = step * step
    for y in range(size):
        for x in range(size):
            sums = [0, 0, 0, 0]
            for sy in range(y * step, (y + 1) * step):
                row = sy * width * 4
                for sx in range(x * step, (x + 1) * step):
                    i = row + sx * 4
                    for c in range(4):
                        sums[c] += pixels[i + c]
            out += bytes((s + area // 2) // area for s in sums)
    return bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode(size, pixels):
    stride = size * 4
    raw = b"".join(b"\0" + pixels[y * stride : (y + 1) * stride] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: icon_sizes.py LOGO.png OUTPUT_FOLDER SIZE...")
    logo, folder, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    with open(logo, "rb") as f:
        width, height, pixels = decode(f.read())
    if width != height:
        fail("the logo must be square")
    os.makedirs(folder, exist_ok=True)
    for size in sizes:
        target = os.path.join(folder, f"{size}.png")
        if size == width:
            shutil.copyfile(logo, target)
            continue
        if size <= 0 or size > width or width % size:
            fail(f"{size} does not divide the logo's width {width}")
        with open(target, "wb") as f:
            f.write(encode(size, shrink(width, pixels, size)))


if __name__ == "__main__":
    main()
