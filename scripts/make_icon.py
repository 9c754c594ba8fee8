#!/usr/bin/env python3
"""make_icon.py OUT.ico: draws the programs' icon, a loudspeaker with three
sound waves in white on a deep blue rounded square, at the sizes Windows
asks for (16 to 256 pixels), and writes it as an .ico file.

Each pixel is the coverage of 4 x 4 samples, so the edges are smooth at every
size. The small sizes are stored as 32-bit bitmaps (every Windows reads
those), the largest as PNG (how Windows stores the 256-pixel image)."""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
BACKGROUND = (0x12, 0x3E, 0x7C)
FOREGROUND = (0xFF, 0xFF, 0xFF)


def in_rounded_square(x, y):
    r = 0.18
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    return dx * dx + dy * dy <= r * r


def in_speaker(x, y):
    # The box of the loudspeaker and its cone, opening to the right.
    if 0.16 <= x <= 0.30 and 0.40 <= y <= 0.60:
        return True
    if 0.30 <= x <= 0.48:
        half = 0.10 + (x - 0.30) / 0.18 * 0.16
        return abs(y - 0.5) <= half
    return False


def in_waves(x, y):
    dx, dy = x - 0.46, y - 0.5
    if dx <= 0:
        return False
    angle = math.degrees(math.atan2(abs(dy), dx))
    if angle > 48:
        return False
    d = math.hypot(dx, dy)
    return any(abs(d - radius) <= 0.035 for radius in (0.14, 0.25, 0.36))


def pixels(size):
    """Rows top to bottom of (r, g, b, a)."""
    n = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            inside = fore = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if in_rounded_square(x, y):
                        inside += 1
                        if in_speaker(x, y) or in_waves(x, y):
                            fore += 1
            a = inside / (n * n)
            f = fore / inside if inside else 0.0
            rgb = tuple(round(b + (w - b) * f) for b, w in zip(BACKGROUND, FOREGROUND))
            row.append(rgb + (round(a * 255),))
        rows.append(row)
    return rows


def as_bitmap(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = bytearray()
    for row in reversed(rows):  # bitmaps run bottom to top
        for r, g, b, a in row:
            data += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(data) + bytes(mask)


def as_png(size, rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUT.ico")
    images = []
    for size in SIZES:
        rows = pixels(size)
        images.append((size, as_png(size, rows) if size >= 256 else as_bitmap(size, rows)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size if size < 256 else 0
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
