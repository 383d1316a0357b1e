#!/usr/bin/env python3
"""Draws the thumbnail views' pictures (our own art) as PNG files named as
the program's bitmap resources: make_thumb_art.py <output folder>.

Sizes are the resources' own; colours are plain so that tests can tell the
pictures apart. Icons go to icons/ on the transparent key colour magenta:
the watermark editor's button that removes a logo (14205, 16 x 16) is a red
cross."""
import pathlib
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


PENDING = (224, 224, 224)
UNDECODABLE = (250, 214, 214)
SPARE = (236, 236, 200)
FOLDER = (240, 200, 96)


def framed(size, fill, outline, mark):
    """A square with a one-pixel outline and a mark drawn by `mark`."""
    def pixel(x, y):
        if x in (0, size - 1) or y in (0, size - 1):
            return outline
        return mark(x / size, y / size) or fill
    return pixel


def hourglass(u, v):
    if 0.3 < v < 0.7 and abs(u - 0.5) < abs(v - 0.5) * 0.8:
        return (150, 150, 150)
    return None


def cross(u, v):
    if 0.25 < u < 0.75 and (abs(u - v) < 0.04 or abs(u - (1 - v)) < 0.04):
        return (200, 40, 40)
    return None


def question(u, v):
    if ((u - 0.5) ** 2 + (v - 0.4) ** 2) ** 0.5 < 0.15:
        return (160, 160, 110)
    return None


def folder(up):
    def mark(u, v):
        if v < 0.25 and u < 0.45:
            return (220, 170, 60)
        if up and 0.4 < v < 0.8 and abs(u - 0.5) < (v - 0.4) * 0.6:
            return (90, 70, 30)
        return None
    return mark


def film_strip(width, unavailable):
    hole = (200, 200, 200) if unavailable else (255, 255, 255)
    base = (110, 110, 110) if unavailable else (0, 0, 0)

    def pixel(x, y):
        inset = width // 4
        if inset <= x < width - inset and 2 <= y % 8 < 6:
            return hole
        return base
    return pixel


def audio_mark(x, y):
    if ((x - 8.5) ** 2 + (y - 8.5) ** 2) ** 0.5 < 8:
        return (30, 90, 200) if not (6 <= x <= 9 and 4 <= y <= 13) else (255, 255, 255)
    return (255, 255, 255)


def grey_film_edge(x, y):
    """The hosted video thumbnail's edge: grey with white sprocket holes."""
    if 3 <= x < 9 and 4 <= y % 16 < 12:
        return (255, 255, 255)
    return (96, 96, 96)


def note_badge(x, y):
    """The hosted audio thumbnail's badge: a white note on an orange disc."""
    if ((x - 8.5) ** 2 + (y - 8.5) ** 2) ** 0.5 >= 9:
        return (255, 255, 255)
    stem = 10 <= x <= 11 and 3 <= y <= 12
    head = ((x - 8) ** 2 + (y - 12.5) ** 2) < 6.5
    flag = 12 <= x <= 13 and 3 <= y <= 5
    return (255, 255, 255) if stem or head or flag else (232, 120, 24)


def dot(colour):
    def pixel(x, y):
        return colour if ((x - 7.5) ** 2 + (y - 7.5) ** 2) < 49 else (255, 255, 255)
    return pixel


def strip_background(x, y):
    if y < 24:
        return (214, 224, 240)
    return (246, 246, 250)


def clear_mark(x, y):
    """A red cross, two pixels thick, on magenta."""
    if 3 <= x <= 12 and 3 <= y <= 12 and (abs(x - y) <= 1 or abs(x - (15 - y)) <= 1):
        return (200, 40, 40)
    return (255, 0, 255)


def main():
    icons = pathlib.Path(sys.argv[1]) / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    write_png(icons / "14205.png", 16, 16, clear_mark)
    out = pathlib.Path(sys.argv[1]) / "bitmaps"
    out.mkdir(parents=True, exist_ok=True)
    art = {}
    for size, pending, undecodable, spare in ((64, 23001, 23023, 23051), (96, 23002, 23022, 23052),
                                               (128, 23003, 23021, 23053), (192, 23043, 23057, 23056)):
        art[pending] = (size, size, framed(size, PENDING, (170, 170, 170), hourglass))
        art[undecodable] = (size, size, framed(size, UNDECODABLE, (200, 120, 120), cross))
        art[spare] = (size, size, framed(size, SPARE, (170, 170, 120), question))
    for size, parent, sub in ((64, 23015, 23018), (96, 23014, 23017), (128, 23013, 23016), (128, 23019, 23020)):
        art[parent] = (size, size, framed(size, FOLDER, (160, 120, 40), folder(True)))
        art[sub] = (size, size, framed(size, FOLDER, (160, 120, 40), folder(False)))
    for size, mark in ((26, 23032), (40, 23033), (54, 23034), (54, 23035)):
        art[mark] = (size, size, framed(size, (250, 230, 160), (160, 120, 40), folder(False)))
    art[23038] = (12, 192, film_strip(12, False))
    art[23039] = (8, 192, film_strip(8, False))
    art[23044] = (12, 192, film_strip(12, True))
    art[23045] = (8, 192, film_strip(8, True))
    art[23048] = (18, 18, audio_mark)
    art[16035] = (12, 192, grey_film_edge)
    art[16036] = (18, 18, note_badge)
    art[3161] = (286, 102, strip_background)
    for mark, colour in ((14026, (40, 160, 40)), (14027, (160, 160, 160)), (14028, (40, 120, 220)),
                         (14029, (220, 60, 60)), (14030, (60, 180, 60)), (3162, (200, 200, 200))):
        art[mark] = (16, 16, dot(colour))
    for bitmap_id, (width, height, pixel) in art.items():
        write_png(out / f"{bitmap_id}.png", width, height, pixel)


if __name__ == "__main__":
    main()
