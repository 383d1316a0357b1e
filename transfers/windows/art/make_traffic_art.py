#!/usr/bin/env python3
"""Draws the transfer window's pictures (our own art) as PNG files:
make_traffic_art.py <output folder>. A group icon and a transfer icon of
16 x 16 on the transparent key colour magenta; the window's icon is the
program's (100, drawn with the controls' pictures)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "ui" / "controls" / "art"))
from make_art import MAGENTA, arrow, write_png  # noqa: E402

BLUE = (46, 106, 197)
GREEN = (52, 150, 84)
TRAY = (120, 132, 150)


def group_icon(x, y):
    # A tray holding a downward and an upward arrow.
    if y >= 13 and 1 <= x <= 14:
        return TRAY
    if arrow(x, y, 0, 1, 8, True):
        return BLUE
    if arrow(x, y, 7, 1, 8, False):
        return GREEN
    return MAGENTA


def transfer_icon(x, y):
    if arrow(x, y, 3, 1, 11, True):
        return BLUE
    if y == 14 and 2 <= x <= 13:
        return TRAY
    return MAGENTA


def main():
    out = pathlib.Path(sys.argv[1])
    files = {
        "icons/14225.png": (16, 16, group_icon),
        "icons/14226.png": (16, 16, transfer_icon),
    }
    for name, (width, height, pixel) in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_png(path, width, height, pixel)


if __name__ == "__main__":
    main()
