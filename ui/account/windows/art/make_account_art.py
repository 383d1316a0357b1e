#!/usr/bin/env python3
"""Draws the registration form's pictures (our own art) as PNG files:
make_account_art.py <output folder>. The two 64 x 48 pictures of its movie
buttons: how the network works (14153), two screens passing pictures to one
another, and its benefits (14157), a star over a stack of pictures; both on
the transparent key colour magenta."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

BLUE = (46, 106, 197)
GREEN = (52, 150, 84)
SCREEN = (217, 233, 253)
FRAME = (90, 110, 140)
GOLD = (232, 176, 40)


def screen(x, y, left, top):
    """A 20 x 16 screen on a small stand, or None outside it."""
    if left <= x < left + 20 and top <= y < top + 14:
        edge = x in (left, left + 19) or y in (top, top + 13)
        return FRAME if edge else SCREEN
    if left + 8 <= x < left + 12 and top + 14 <= y < top + 17:
        return FRAME
    return None


def how_it_works(x, y):
    for left in (4, 40):
        pixel = screen(x, y, left, 14)
        if pixel is not None:
            return pixel
    # One arrow across the top, one back along the bottom.
    if 9 <= y <= 12 and 24 <= x <= 39 and (x < 36 or abs(y - 10.5) <= 39 - x):
        return BLUE
    if 34 <= y <= 37 and 24 <= x <= 39 and (x > 27 or abs(y - 35.5) <= x - 24):
        return GREEN
    return MAGENTA


def benefits(x, y):
    # A stack of three pictures, a star over the top one.
    for shift in (8, 4, 0):
        left, top = 14 + shift, 14 - shift
        if left <= x < left + 30 and top <= y < top + 26:
            if x in (left, left + 29) or y in (top, top + 25):
                return FRAME
            if shift == 8:
                cx, cy = left + 15, top + 13
                dx, dy = abs(x - cx), abs(y - cy)
                if dx + dy <= 8 and (dx <= 2 or dy <= 2 or dx + dy <= 5):
                    return GOLD
            return SCREEN
    return MAGENTA


def main():
    out = pathlib.Path(sys.argv[1])
    files = {
        "bitmaps/14153.png": (64, 48, how_it_works),
        "bitmaps/14157.png": (64, 48, benefits),
    }
    for name, (width, height, pixel) in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_png(path, width, height, pixel)


if __name__ == "__main__":
    main()
