#!/usr/bin/env python3
"""Wraps a 256 x 256 RGBA PNG into an icon file with one PNG-compressed entry.

The resource compiler turns the file into one icon resource holding the PNG unchanged and an
icon group whose single entry describes it.

Usage: ico_from_png.py INPUT.png OUTPUT.ico
"""
import struct
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: ico_from_png.py INPUT.png OUTPUT.ico")
    with open(sys.argv[1], "rb") as f:
        png = f.read()
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        sys.exit("ico_from_png.py: not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", png[16:26])
    if (width, height, depth, colour_type) != (256, 256, 8, 6):
        sys.exit("ico_from_png.py: the icon must be a 256 x 256 PNG with 8-bit RGBA pixels")
    # Width and height 0 mean 256; one plane, 32 bits per pixel; the image follows the entry.
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 6 + 16)
    with open(sys.argv[2], "wb") as f:
        f.write(header + entry + png)


if __name__ == "__main__":
    main()
