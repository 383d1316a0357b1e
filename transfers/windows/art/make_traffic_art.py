#!/usr/bin/env python3
"""Draws the transfer window's pictures (our own art) as PNG files:
make_traffic_art.py <output folder>. A group icon and a transfer icon of
16 x 16 and the window's 32 x 32 icon, on the transparent key colour
magenta."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "ui" / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

BLUE = (46, 106, 197)
GREEN = (52, 150, 84)
TRAY = (120, 132, 150)


def arrow(x, y, left, top, size, down):
    """An arrow in a size x size box: a shaft and a head pointing down or up."""
    cx = left + size // 2
    rx, ry = x - left, y - top
    if not (0 <= rx < size and 0 <= ry < size):
        return False
    head = size // 2
    if down:
        in_head = ry >= size - head and abs(x - cx) <= size - 1 - ry
        in_shaft = ry < size - head and abs(x - cx) <= size // 8
    else:
        in_head = ry < head and abs(x - cx) <= ry
        in_shaft = ry >= head and abs(x - cx) <= size // 8
    return in_head or in_shaft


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


def window_icon(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15:
        return MAGENTA
    if arrow(x, y, 5, 7, 12, True):
        return BLUE
    if arrow(x, y, 15, 7, 12, False):
        return GREEN
    return (217, 233, 253) if d <= 13.5 else BLUE


def main():
    out = pathlib.Path(sys.argv[1])
    files = {
        "icons/14225.png": (16, 16, group_icon),
        "icons/14226.png": (16, 16, transfer_icon),
        "icons/100.png": (32, 32, window_icon),
    }
    for name, (width, height, pixel) in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_png(path, width, height, pixel)


if __name__ == "__main__":
    main()
