#!/usr/bin/env python3
"""Writes the dialog-skin tests' bitmaps (24-bit BMP) into the folder given."""
import struct
import sys

MAGENTA = (0xFF, 0x00, 0xFF)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y = 0 the top row."""
    row_size = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):  # stored bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(image), 0, 0, 14 + len(header)))
        f.write(header + image)


def background(x, y):
    return (0x20, 0x60, 0xA0) if (x + y) % 2 else (0xD0, 0xE0, 0xF0)


# The shape test's picture: magenta all round a block at x 2-9, y 3-7, one near-magenta
# pixel at (12, 1) and one black pixel at (14, 10), both part of the shape.
def shape(x, y):
    if 2 <= x <= 9 and 3 <= y <= 7:
        return (0x40, 0x80, 0x40)
    if (x, y) == (12, 1):
        return (0xFE, 0x00, 0xFF)
    if (x, y) == (14, 10):
        return (0, 0, 0)
    return MAGENTA


out = sys.argv[1]
write_bmp(out + "/test_background.bmp", 8, 8, background)
write_bmp(out + "/test_shape.bmp", 16, 12, shape)
