#!/usr/bin/env python3
"""Draws the contact pane's pictures (our own art) as PNG files:
make_people_art.py <output folder>. The inbox header's two 32 x 32 icons, an
envelope with a red mark while items are unread (6106) and without it
(14127), on the transparent key colour magenta; and the 96 x 96 picture a
contact without an avatar shows in its profile (14054), a grey head and
shoulders."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

PAPER = (250, 250, 246)
EDGE = (90, 110, 140)
MARK = (210, 40, 40)


def envelope(marked):
    def pixel(x, y):
        if marked and (x - 25) ** 2 + (y - 8) ** 2 <= 20:
            return MARK
        if not (3 <= x <= 28 and 8 <= y <= 25):
            return MAGENTA
        if x in (3, 28) or y in (8, 25):
            return EDGE
        # The flap: two lines from the top corners down to the middle.
        if y <= 17 and (y - 8 == (x - 3) * 9 // 12 or y - 8 == (28 - x) * 9 // 12):
            return EDGE
        return PAPER
    return pixel


def default_avatar(x, y):
    if (x - 48) ** 2 + (y - 36) ** 2 <= 18 ** 2:
        return (150, 158, 170)
    if y >= 62 and (x - 48) ** 2 + (y - 100) ** 2 <= 38 ** 2:
        return (150, 158, 170)
    return (226, 230, 236)


def main():
    out = pathlib.Path(sys.argv[1]) / "icons"
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "6106.png", 32, 32, envelope(True))
    write_png(out / "14127.png", 32, 32, envelope(False))
    write_png(out / "14054.png", 96, 96, default_avatar)


if __name__ == "__main__":
    main()
