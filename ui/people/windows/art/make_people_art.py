#!/usr/bin/env python3
"""Draws the contact pane's pictures (our own art) as PNG files:
make_people_art.py <output folder>. The inbox header's two 32 x 32 icons, an
envelope with a red mark while items are unread (6106) and without it
(14127), on the transparent key colour magenta; and the history windows'
16 x 16 row icons: a contact on line (6128) and off line (6127), a plain one
(6120), an e-mail address (14112), a private (14128) and a public (14130)
album, a row without content (14144) and a file (14162)."""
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


def person(colour):
    def pixel(x, y):
        if (x - 8) ** 2 + (y - 5) ** 2 <= 9 or (4 <= x <= 12 and 10 <= y <= 14):
            return colour
        return MAGENTA
    return pixel


def small_envelope(x, y):
    if not (1 <= x <= 14 and 4 <= y <= 12):
        return MAGENTA
    if x in (1, 14) or y in (4, 12) or (y <= 8 and (y - 4 == (x - 1) // 2 or y - 4 == (14 - x) // 2)):
        return EDGE
    return PAPER


def album(lock):
    def pixel(x, y):
        if lock and 9 <= x <= 14 and 9 <= y <= 14:
            return MARK
        if (1 <= x <= 6 and 3 <= y <= 4) or (1 <= x <= 14 and 5 <= y <= 13):
            return (230, 190, 90) if lock else (110, 150, 220)
        return MAGENTA
    return pixel


def dash(x, y):
    return EDGE if 4 <= x <= 11 and 7 <= y <= 8 else MAGENTA


def page(x, y):
    if not (3 <= x <= 12 and 1 <= y <= 14):
        return MAGENTA
    return EDGE if x in (3, 12) or y in (1, 14) else PAPER


def main():
    out = pathlib.Path(sys.argv[1]) / "icons"
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "6106.png", 32, 32, envelope(True))
    write_png(out / "14127.png", 32, 32, envelope(False))
    for name, pixel in (("6128", person((40, 160, 60))), ("6127", person((150, 150, 150))),
                        ("6120", person(EDGE)), ("14112", small_envelope), ("14128", album(True)),
                        ("14130", album(False)), ("14144", dash), ("14162", page)):
        write_png(out / f"{name}.png", 16, 16, pixel)


if __name__ == "__main__":
    main()
