#!/usr/bin/env python3
"""Draws the navigation tool bar's pictures (our own art) as PNG files:
make_nav_art.py <output folder>. Three strips of 13 glyphs of 24 x 24
pixels (normal, hot, disabled) on the transparent key colour magenta.

The viewers' button tables name a picture by its place in the strip:
0 previous, 1 next, 2 actual size, 3 best fit, 4 zoom in, 5 zoom out,
6 rotate left, 7 rotate right, 8 first, 9 last, 10 back to the thumbnails,
11 play, 12 leave full screen."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "ui" / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

SIZE = 24
COUNT = 13


def triangle(x, y, tip_right, left, right, cy=12, half=7):
    """A triangle between the columns left and right: its base is one of
    those columns, 2 * half + 1 pixels high, its tip at the other, at height cy."""
    if not left <= x <= right:
        return False
    from_base = (x - left) if tip_right else (right - x)
    return abs(y - cy) <= half - from_base * half // (right - left)


def ring(x, y, inner, outer, cx=11, cy=11):
    d = (x - cx) ** 2 + (y - cy) ** 2
    return inner * inner <= d <= outer * outer


def rotate_left(x, y):
    """Three quarters of a ring, open at the upper left, whose upper end
    carries an arrow head pointing left: a turn against the clock."""
    arc = ring(x, y, 5, 7, 12, 13) and not (x < 12 and y < 13)
    head = triangle(x, y, False, 7, 12, cy=7, half=4)
    return arc or head


def glyph(index, x, y):
    if index == 0:  # previous
        return triangle(x, y, False, 7, 17)
    if index == 1:  # next
        return triangle(x, y, True, 6, 16)
    if index == 2:  # actual size: a frame with "1:1" marks
        frame = (x in (4, 19) and 6 <= y <= 17) or (y in (6, 17) and 4 <= x <= 19)
        ones = x in (8, 15) and 9 <= y <= 14
        dots = x in (11, 12) and y in (10, 13)
        return frame or ones or dots
    if index == 3:  # best fit: four corners pointing outwards
        corner = (x in (4, 5) or x in (18, 19)) and (4 <= y <= 8 or 15 <= y <= 19)
        edge = (y in (4, 5) or y in (18, 19)) and (4 <= x <= 8 or 15 <= x <= 19)
        return corner or edge
    if index in (4, 5):  # zoom in, zoom out
        handle = 15 <= x <= 20 and abs((x - 15) - (y - 15)) <= 1 and y >= 15
        bar = 8 <= x <= 14 and y == 11
        post = index == 4 and x == 11 and 8 <= y <= 14
        return ring(x, y, 6, 8) or handle or bar or post
    if index == 6:  # rotate left
        return rotate_left(x, y)
    if index == 7:  # rotate right: the mirror of rotate left
        return rotate_left(SIZE - 1 - x, y)
    if index == 8:  # first
        return 5 <= x <= 7 and 5 <= y <= 19 or triangle(x, y, False, 8, 18)
    if index == 9:  # last: the mirror of first
        return glyph(8, SIZE - 1 - x, y)
    if index == 10:  # back to the thumbnails: a grid of small pictures
        return any(left <= x <= left + 5 and top <= y <= top + 5 for left in (4, 13) for top in (4, 13))
    if index == 11:  # play: a triangle in a ring
        return ring(x, y, 8, 9, 12, 12) or triangle(x, y, True, 9, 16, half=4)
    if index == 12:  # leave full screen: arrows from the corners inwards to a small frame
        frame = (x in (8, 15) and 8 <= y <= 15) or (y in (8, 15) and 8 <= x <= 15)
        arrows = (x - y == 0 or x + y == 23) and (x <= 6 or x >= 17)
        return frame or arrows
    return False


def strip(colour):
    def pixel(x, y):
        index, cx = divmod(x, SIZE)
        return colour if glyph(index, cx, y) else MAGENTA
    return pixel


def main():
    out = pathlib.Path(sys.argv[1]) / "bitmaps"
    out.mkdir(parents=True, exist_ok=True)
    for name, colour in (("14217", (60, 60, 70)), ("15007", (30, 90, 200)), ("15008", (170, 170, 170))):
        write_png(out / (name + ".png"), SIZE * COUNT, SIZE, strip(colour))


if __name__ == "__main__":
    main()
