#!/usr/bin/env python3
"""Draws the chat window's eleven emoticons (our own art) as 19 x 19 PNG
files on the transparent key colour magenta: make_chat_art.py <output folder>.
A round yellow face with a dark edge; the eyes and the mouth tell them apart:
happy (14082), sad (14087), mad, red (14089), wink (14098), thinking (14182),
crying with a tear (14093), very happy (14095), tongue out (14085), shocked
(14091), grim (14181) and a kiss (14180). Also the 16 x 16 icons of the
window's buttons: a person for the two profile buttons (6104) and a stack of
pictures for "Send Album..." (14076); "Send File..." has the album windows'
page (14078)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

SIZE = 19
CENTRE = 9
YELLOW = (250, 210, 50)
RED_FACE = (235, 110, 60)
EDGE = (120, 80, 10)
INK = (60, 40, 10)
TONGUE = (220, 60, 80)
TEAR = (70, 140, 230)


def smile(x, y):
    return 12 <= y <= 13 and 5 <= x <= 13 and (y == 13) == (6 <= x <= 12)


def frown(x, y):
    return 12 <= y <= 13 and 5 <= x <= 13 and (y == 12) == (6 <= x <= 12)


def line(x, y):
    return y == 13 and 6 <= x <= 12


def eyes(x, y):
    return 6 <= y <= 7 and x in (6, 12)


MOUTHS = {
    "14082": (YELLOW, lambda x, y: eyes(x, y) or smile(x, y)),
    "14087": (YELLOW, lambda x, y: eyes(x, y) or frown(x, y)),
    "14089": (RED_FACE, lambda x, y: eyes(x, y) or line(x, y) or (y == 5 and x in (5, 13)) or
              (y == 6 and x in (7, 11))),
    "14098": (YELLOW, lambda x, y: (6 <= y <= 7 and x == 6) or (y == 7 and 11 <= x <= 13) or smile(x, y)),
    "14182": (YELLOW, lambda x, y: eyes(x, y) or (6 <= x <= 12 and y == 14 - (x - 6) // 3)),
    "14093": (YELLOW, lambda x, y: eyes(x, y) or frown(x, y)),
    "14095": (YELLOW, lambda x, y: eyes(x, y) or (11 <= y <= 14 and 5 <= x <= 13 and
                                                 (y - 11) * 3 >= abs(x - CENTRE) - 1)),
    "14085": (YELLOW, lambda x, y: eyes(x, y) or line(x, y)),
    "14091": (YELLOW, lambda x, y: eyes(x, y) or (x - CENTRE) ** 2 + (y - 12.5) ** 2 <= 4.5),
    "14181": (YELLOW, lambda x, y: eyes(x, y) or line(x, y) or (y == 13 and x in (5, 13))),
    "14180": (YELLOW, lambda x, y: eyes(x, y) or (y == 12 and x in (8, 10)) or (y == 13 and x == CENTRE)),
}


def face(number):
    colour, ink = MOUTHS[number]

    def pixel(x, y):
        distance = (x - CENTRE) ** 2 + (y - CENTRE) ** 2
        if distance > 81:
            return MAGENTA
        if number == "14093" and x == 13 and 9 <= y <= 11:
            return TEAR
        if number == "14085" and 14 <= y <= 16 and 9 <= x <= 11:
            return TONGUE
        if number == "14180" and (y == 12 and x in (8, 10) or y == 13 and x == CENTRE):
            return TONGUE
        if distance > 64 or ink(x, y):
            return EDGE if distance > 64 else INK
        return colour
    return pixel


ICON = 16
BLUE = (60, 110, 190)
PAPER = (250, 250, 245)
LINES = (150, 150, 160)


def person(x, y):
    """A head over shoulders."""
    head = (x - 7.5) ** 2 + (y - 4.5) ** 2 <= 10
    shoulders = y >= 9 and (x - 7.5) ** 2 + (y - 16) ** 2 <= 40
    return BLUE if head or shoulders else MAGENTA


def album(x, y):
    """Two pictures, one behind the other."""
    for left, top in ((5, 1), (1, 5)):
        if left <= x <= left + 9 and top <= y <= top + 9:
            if x in (left, left + 9) or y in (top, top + 9):
                return INK
            if (left, top) == (1, 5):
                return BLUE if y >= 10 else PAPER
            return PAPER
    return MAGENTA


def main():
    out = pathlib.Path(sys.argv[1]) / "chat"
    out.mkdir(parents=True, exist_ok=True)
    for number in MOUTHS:
        write_png(out / f"{number}.png", SIZE, SIZE, face(number))
    icons = pathlib.Path(sys.argv[1]) / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    # Icons of an earlier drawing that this one no longer makes go.
    for old in icons.glob("*.png"):
        old.unlink()
    # "Send File..." shows the page that the album windows draw (14078).
    for number, draw in ((6104, person), (14076, album)):
        write_png(icons / f"{number}.png", ICON, ICON, draw)


if __name__ == "__main__":
    main()
