#!/usr/bin/env python3
"""Draws the navigation tool bar's pictures (our own art) as PNG files:
make_nav_art.py <output folder>. Three strips of 13 glyphs of 24 x 24
pixels (normal, hot, disabled) on the transparent key colour magenta."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "ui" / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

SIZE = 24
COUNT = 13


def triangle(x, y, pointing_right, left, right):
    """A triangle between the columns left and right, tip at mid height."""
    if not left <= x <= right:
        return False
    reach = (x - left) if not pointing_right else (right - x)
    half = reach * 7 // (right - left)
    return abs(y - 12) <= 7 - half if not pointing_right else abs(y - 12) <= half


def ring(x, y, inner, outer, cx=11, cy=11):
    d = (x - cx) ** 2 + (y - cy) ** 2
    return inner * inner <= d <= outer * outer


def glyph(index, x, y):
    if index == 0:  # first
        return 5 <= x <= 7 and 5 <= y <= 19 or triangle(x, y, False, 8, 18)
    if index == 1:  # previous
        return triangle(x, y, False, 7, 17)
    if index == 2:  # next
        return triangle(x, y, True, 7, 17)
    if index == 3:  # last
        return 16 <= x <= 18 and 5 <= y <= 19 or triangle(x, y, True, 5, 15)
    if index in (4, 5):  # zoom in, zoom out
        handle = 15 <= x <= 20 and abs((x - 15) - (y - 15)) <= 1 and y >= 15
        bar = 8 <= x <= 14 and y == 11
        post = index == 4 and x == 11 and 8 <= y <= 14
        return ring(x, y, 6, 8) or handle or bar or post
    if index == 6:  # fit
        return (x in (4, 19) and 4 <= y <= 19) or (y in (4, 19) and 4 <= x <= 19)
    if index == 7:  # actual size
        return 8 <= x <= 15 and 8 <= y <= 15
    if index in (8, 9):  # rotate left, rotate right
        arc = ring(x, y, 5, 7, 12, 12) and y >= 8
        tip = (x <= 8 if index == 8 else x >= 15) and 3 <= y <= 9 and abs(x - (6 if index == 8 else 17)) <= 9 - y
        return arc or tip
    if index == 10:  # slide show
        frame = (x in (3, 20) and 5 <= y <= 18) or (y in (5, 18) and 3 <= x <= 20)
        return frame or triangle(x, y, True, 9, 15) and 8 <= y <= 16
    if index == 11:  # save
        return 5 <= x <= 18 and 5 <= y <= 18 and not (8 <= x <= 15 and 5 <= y <= 9)
    if index == 12:  # delete
        return 5 <= x <= 18 and (abs(x - y) <= 1 or abs(x - (23 - y)) <= 1)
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
