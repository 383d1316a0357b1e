#!/usr/bin/env python3
"""Draws the search bar's button icons (our own art) as PNG files:
make_search_art.py <output folder>. Start (6137, also the workspace's search
button): a magnifying glass; Clear (14004): an eraser. Both 16 x 16 on the
transparent key colour magenta."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

FRAME = (60, 72, 96)
GLASS = (200, 224, 250)
HANDLE = (120, 78, 40)
RUBBER = (226, 96, 110)
SLEEVE = (46, 106, 197)


def magnifier(x, y):
    d = ((x - 6.5) ** 2 + (y - 6.5) ** 2) ** 0.5
    if d <= 3.6:
        return GLASS
    if d <= 5.4:
        return FRAME
    # The handle runs down to the bottom right corner.
    if x >= 9 and y >= 9 and abs(x - y) <= 1 and x <= 14:
        return HANDLE
    return MAGENTA


def eraser(x, y):
    # A block lying at 45 degrees: u along it, v across it.
    u, v = (x + y - 15) / 2, (x - y) / 2
    if abs(v) > 3 or abs(u) > 6.5:
        return MAGENTA
    if abs(v) > 2.3 or abs(u) > 5.8:
        return FRAME
    return RUBBER if u < 0 else SLEEVE


def main():
    out = pathlib.Path(sys.argv[1])
    files = {
        "icons/6137.png": (16, 16, magnifier),
        "icons/14004.png": (16, 16, eraser),
    }
    for name, (width, height, pixel) in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_png(path, width, height, pixel)


if __name__ == "__main__":
    main()
