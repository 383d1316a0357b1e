#!/usr/bin/env python3
"""Draws the album dialogs' pictures (our own art) as PNG files:
make_album_art.py <output folder>. The two 16 x 16 marks beside the lines
that sum up an album's private access, in the manner of the rating marks
(a white figure on a square of its own colour): the contacts (14214), one
person, and the groups (14213), two people side by side."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
from make_art import mix, write_png  # noqa: E402

WHITE = (255, 255, 255)


def on_tile(face, figure):
    """A white figure on a square that darkens a little downwards."""
    def pixel(x, y):
        return WHITE if figure(x, y) else mix(face, (0, 0, 0), y / 40)
    return pixel


def person_at(cx, x, y, half=4):
    """A head round (cx, 5) and shoulders below it, half as wide as given."""
    return (x - cx) ** 2 + (y - 5) ** 2 <= 5 or (abs(x - cx) <= half and 9 <= y <= 13 and abs(x - cx) <= y - 7)


def main():
    out = pathlib.Path(sys.argv[1]) / "bitmaps"
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "14214.png", 16, 16, on_tile((50, 100, 180), lambda x, y: person_at(7.5, x, y)))
    write_png(out / "14213.png", 16, 16,
              on_tile((40, 140, 130), lambda x, y: person_at(4, x, y, 3) or person_at(11, x, y, 3)))


if __name__ == "__main__":
    main()
