#!/usr/bin/env python3
"""Draws the small icons of the services' windows (our own art) as PNG
files on the transparent key colour magenta: make_icon_art.py <output folder>.
The activity pane's collapse button, 12 x 12: the expanded pane's icon
(14088) points down, to fold it away, the collapsed pane's (14090) up, to
open it again. The album preview's page buttons, 16 x 16: "previous"
(14220) points left, "next" (14219) right.

The main pane's collapsed strips: "ALBUMS" (14182, 16 x 100) and "CONTACTS"
(14183, 16 x 110) written downwards under an arrow that points to where the
side opens. The activity pane's placement pictures: a folder (14185,
48 x 48) and the same folder on a wide band (14186, 500 x 48). The menu
images of the main window (bitmap strip 7140, six images of 16 x 15): save,
cut, copy, paste, print and about. The workspace's buttons, 16 x 16 (its
"Search" picture, 6137, is the search bar's): sliders for "Settings" (6142),
two pictures side by side for "Twinspot" (6117), an arrow into a tray for
"Download" (6113) and a funnel for "Filter" (6136)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "ui" / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

INK = (60, 60, 70)
BLUE = (46, 106, 197)
PAPER = (250, 250, 252)
FOLDER = (236, 196, 92)
FOLDER_EDGE = (160, 120, 40)


def arrow(size, direction):
    """A solid triangle pointing "down", "up", "left" or "right"."""
    middle = (size - 1) / 2
    half = size // 2

    def pixel(x, y):
        along, across = {"down": (y, x), "up": (size - 1 - y, x), "right": (x, y), "left": (size - 1 - x, y)}[direction]
        row = along - (size - half) // 2
        inside = 0 <= row < half and abs(across - middle) <= middle - row
        return INK if inside else MAGENTA
    return pixel


# Capitals of five columns by seven rows.
LETTERS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def strip_label(word, height, points):
    """A 16 pixel wide strip: an arrow pointing `points` ("left" or "right")
    at the top, then the word turned a quarter to the right, so that it
    reads downwards."""
    top = (height - (12 + 6 * len(word))) // 2

    def pixel(x, y):
        ay = y - top
        if 0 <= ay < 7:
            # The arrow: its tip at one side, its base at the other.
            ax = x - 5 if points == "right" else 10 - x
            if 0 <= ax < 6 and abs(ay - 3) <= 3 - ax // 2:
                return BLUE
            return MAGENTA
        ly = y - top - 12
        index, column = divmod(ly, 6)
        if ly < 0 or index >= len(word) or column == 5:
            return MAGENTA
        row = 10 - x  # the glyph's top row lies at the right
        rows = LETTERS[word[index]]
        if 0 <= row < 7 and rows[row][column] == "1":
            return INK
        return MAGENTA
    return pixel


def folder(x, y, left=8, top=10):
    """A folder of 32 x 28 with its tab, from (left, top)."""
    fx, fy = x - left, y - top
    if 0 <= fx < 14 and 0 <= fy < 4:
        edge = fx in (0, 13) or fy == 0
        return FOLDER_EDGE if edge else FOLDER
    if 0 <= fx < 32 and 3 <= fy < 28:
        edge = fx in (0, 31) or fy in (3, 27)
        return FOLDER_EDGE if edge else FOLDER
    return None


def placement(x, y):
    return folder(x, y) or MAGENTA


def wide_placement(x, y):
    found = folder(x, y)
    if found:
        return found
    # A soft band beside the folder.
    if 48 <= x < 496 and 18 <= y < 30:
        return (214, 221, 232) if y in (18, 29) else (232, 236, 242)
    return MAGENTA


def menu_image(index, x, y):
    """One 16 x 15 menu image: 0 save, 1 cut, 2 copy, 3 paste, 4 print, 5 about."""
    def page(left, top, right, bottom):
        if left <= x <= right and top <= y <= bottom:
            return INK if x in (left, right) or y in (top, bottom) else PAPER
        return None
    if index == 0:  # a disk with its label and shutter
        if 1 <= x <= 14 and 1 <= y <= 14:
            if 4 <= x <= 11 and 2 <= y <= 6:
                return PAPER
            if 5 <= x <= 10 and 10 <= y <= 14:
                return (170, 170, 180)
            return BLUE
        return MAGENTA
    if index == 1:  # scissors: two blades crossing over two rings
        blade = (x - y == 2 or x + y == 13) and 1 <= y <= 8
        ring = any((x - cx) ** 2 + (y - 11) ** 2 in range(4, 8) for cx in (4, 11))
        return INK if blade or ring else MAGENTA
    if index == 2:  # two pages, one over the other
        return page(6, 5, 14, 14) or page(1, 1, 9, 10) or MAGENTA
    if index == 3:  # a clipboard with a page on it
        return page(6, 5, 14, 14) or (FOLDER_EDGE if 1 <= x <= 10 and 2 <= y <= 13 else None) \
            or (INK if 4 <= x <= 7 and 0 <= y <= 2 else MAGENTA)
    if index == 4:  # a printer: paper above, the body below
        return page(4, 0, 11, 6) or ((150, 150, 160) if 1 <= x <= 14 and 6 <= y <= 12 else None) \
            or page(4, 11, 11, 14) or MAGENTA
    if index == 5:  # about: a white "i" on a blue disc
        if (x - 7.5) ** 2 + (y - 7) ** 2 <= 49:
            dot = 7 <= x <= 8 and 3 <= y <= 4
            stem = 7 <= x <= 8 and 6 <= y <= 11
            return PAPER if dot or stem else BLUE
        return MAGENTA
    return MAGENTA


def workspace_icon(name, x, y):
    """The 16 x 16 pictures of the workspace's buttons."""
    if name == "6142":  # settings: three sliders, each with its knob
        for row, knob in ((3, 10), (8, 4), (13, 8)):
            if knob - 1 <= x <= knob + 1 and row - 2 <= y <= row + 2:
                return BLUE
            if y == row and 1 <= x <= 14:
                return INK
        return MAGENTA
    if name == "6117":  # twinspot: two framed pictures side by side
        for left in (0, 8):
            if left <= x <= left + 7 and 3 <= y <= 12:
                if x in (left, left + 7) or y in (3, 12):
                    return INK
                return BLUE if y >= 8 else (210, 226, 250)
        return MAGENTA
    if name == "6113":  # download: an arrow pointing down into a tray
        if 6 <= x <= 9 and 1 <= y <= 6:
            return BLUE
        if 7 <= y <= 10 and abs(x - 7.5) <= 10 - y:
            return BLUE
        if (y == 14 and 1 <= x <= 14) or (x in (1, 14) and 11 <= y <= 14):
            return INK
        return MAGENTA
    if name == "6136":  # filter: a funnel
        if 1 <= y <= 7 and abs(x - 7.5) <= 7.5 - y:
            return INK if y == 1 else BLUE
        if 6 <= x <= 9 and 7 <= y <= 14:
            return BLUE if 7 <= x <= 8 else INK
        return MAGENTA
    return MAGENTA


def main():
    root = pathlib.Path(sys.argv[1])
    out = root / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for name, size, direction in (("14088", 12, "down"), ("14090", 12, "up"), ("14220", 16, "left"),
                                  ("14219", 16, "right")):
        write_png(out / (name + ".png"), size, size, arrow(size, direction))
    write_png(out / "14182.png", 16, 100, strip_label("ALBUMS", 100, "right"))
    write_png(out / "14183.png", 16, 110, strip_label("CONTACTS", 110, "left"))
    write_png(out / "14185.png", 48, 48, placement)
    write_png(out / "14186.png", 500, 48, wide_placement)
    for name in ("6142", "6117", "6113", "6136"):
        write_png(out / (name + ".png"), 16, 16, lambda x, y, name=name: workspace_icon(name, x, y))
    bitmaps = root / "bitmaps"
    bitmaps.mkdir(parents=True, exist_ok=True)
    write_png(bitmaps / "7140.png", 16 * 6, 15, lambda x, y: menu_image(x // 16, x % 16, y))


if __name__ == "__main__":
    main()
