#!/usr/bin/env python3
"""Draws the album windows' pictures (our own art) as PNG files:
make_album_art.py <output folder>. The two 16 x 16 marks beside the lines
that sum up an album's private access, in the manner of the rating marks
(a white figure on a square of its own colour): the contacts (14214), one
person, and the groups (14213), two people side by side. The 16 x 16 album
icons of the album trees: a top-level album (6102), one rated adult (14187),
a sub-album (14223), a sub-album below an adult album (14224) and an album of
the network's content (6123); the people of the private-access trees: a
contact on line (6128) and off line (6127) and a group (6120). The banners
of the album dialogs (16045, a stack of pictures) and of the private-access
dialogs (16046, two people and a key), the picture of the dialog that
suggests adding an album (14381, 32 x 32) and the page of a file (14078,
the album file browser's icon and the chat window's "Send File..."). Icons
lie on the transparent key colour magenta; the people windows draw their own
album icons with shared_album and person."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
from make_art import MAGENTA, mix, write_png  # noqa: E402

WHITE = (255, 255, 255)
EDGE = (90, 110, 140)
MARK = (210, 40, 40)
PAPER = (250, 250, 246)
ALBUM = (110, 150, 220)
NETWORK = (60, 160, 150)


def on_tile(face, figure):
    """A white figure on a square that darkens a little downwards."""
    def pixel(x, y):
        return WHITE if figure(x, y) else mix(face, (0, 0, 0), y / 40)
    return pixel


def person_at(cx, x, y, half=4):
    """A head round (cx, 5) and shoulders below it, half as wide as given."""
    return (x - cx) ** 2 + (y - 5) ** 2 <= 5 or (abs(x - cx) <= half and 9 <= y <= 13 and abs(x - cx) <= y - 7)


def person(colour):
    """A person's head and shoulders in the colour, on magenta."""
    def pixel(x, y):
        if (x - 8) ** 2 + (y - 5) ** 2 <= 9 or (4 <= x <= 12 and 10 <= y <= 14):
            return colour
        return MAGENTA
    return pixel


def shared_album(colour, marked):
    """A folder of the colour; marked albums carry a red dot at the lower right."""
    def pixel(x, y):
        if marked and (x - 12) ** 2 + (y - 11) ** 2 <= 8:
            return MARK
        if (1 <= x <= 6 and 3 <= y <= 4) or (1 <= x <= 14 and 5 <= y <= 13):
            return EDGE if x in (1, 14) or y == 13 else colour
        return MAGENTA
    return pixel


def sub_album(marked):
    """A smaller folder set in and down, with the stub of the line to its parent."""
    def pixel(x, y):
        if x == 2 and 1 <= y <= 9 or y == 9 and 2 <= x <= 4:
            return EDGE
        if marked and (x - 13) ** 2 + (y - 12) ** 2 <= 6:
            return MARK
        if (5 <= x <= 9 and 5 <= y <= 6) or (5 <= x <= 15 and 7 <= y <= 14):
            return EDGE if x in (5, 15) or y == 14 else ALBUM
        return MAGENTA
    return pixel


def page(x, y):
    """A sheet with a folded corner and lines of text: a file."""
    if not (3 <= x <= 12 and 1 <= y <= 14) or x - y > 8:
        return MAGENTA
    if x in (3, 12) or y in (1, 14) or x - y == 8:
        return (60, 40, 10)
    return (150, 150, 160) if y in (5, 8, 11) and 5 <= x <= 10 else PAPER


def network_album(x, y):
    """A globe: the network's content."""
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d > 50:
        return MAGENTA
    if d > 40 or x in (7, 8) or y in (7, 8) or abs(d - 14) < 3:
        return EDGE
    return NETWORK


def album_banner(x, y):
    """Three pictures fanned out over a white field."""
    for left, top, face in ((22, 9, (180, 196, 220)), (30, 6, (150, 180, 225)), (38, 3, ALBUM)):
        if left <= x <= left + 18 and top <= y <= top + 20:
            if x in (left, left + 18) or y in (top, top + 20):
                return EDGE
            if face == ALBUM and y >= top + 13 and abs(x - (left + 9)) <= y - (top + 13):
                return (70, 140, 80)  # a hill in the front picture
            return face
    return WHITE


def access_banner(x, y):
    """Two people and a key over a white field."""
    for cx in (24, 36):
        shoulders = abs(x - cx) <= 7 and 15 <= y <= 26 and abs(x - cx) <= y - 12
        if (x - cx) ** 2 + (y - 9) ** 2 <= 16 or shoulders:
            return EDGE if cx == 24 else ALBUM
    if (x - 50) ** 2 + (y - 14) ** 2 <= 16 and (x - 50) ** 2 + (y - 14) ** 2 >= 5:
        return (200, 160, 40)
    if 53 <= x <= 64 and 13 <= y <= 15 or x in (60, 63) and 16 <= y <= 18:
        return (200, 160, 40)
    return WHITE


def suggest_picture(x, y):
    """A 32 x 32 album with a green plus: add an album to share."""
    if (x - 24) ** 2 + (y - 24) ** 2 <= 49:
        if abs(x - 24) <= 1 and abs(y - 24) <= 4 or abs(y - 24) <= 1 and abs(x - 24) <= 4:
            return WHITE
        return (40, 150, 60)
    if (2 <= x <= 12 and 5 <= y <= 7) or (2 <= x <= 27 and 8 <= y <= 25):
        return EDGE if x in (2, 27) or y == 25 else ALBUM
    return MAGENTA


def main():
    out = pathlib.Path(sys.argv[1])
    bitmaps = out / "bitmaps"
    icons = out / "icons"
    for folder in (bitmaps, icons):
        folder.mkdir(parents=True, exist_ok=True)
        # Pictures of an earlier drawing that this one no longer makes go.
        for old in folder.glob("*.png"):
            old.unlink()
    write_png(bitmaps / "14214.png", 16, 16, on_tile((50, 100, 180), lambda x, y: person_at(7.5, x, y)))
    write_png(bitmaps / "14213.png", 16, 16,
              on_tile((40, 140, 130), lambda x, y: person_at(4, x, y, 3) or person_at(11, x, y, 3)))
    write_png(bitmaps / "16045.png", 77, 30, album_banner)
    write_png(bitmaps / "16046.png", 77, 30, access_banner)
    for name, pixel in (("6102", shared_album(ALBUM, False)), ("14187", shared_album(ALBUM, True)),
                        ("14223", sub_album(False)), ("14224", sub_album(True)), ("6123", network_album),
                        ("6128", person((40, 160, 60))), ("6127", person((150, 150, 150))),
                        ("6120", person(EDGE)), ("14078", page)):
        write_png(icons / f"{name}.png", 16, 16, pixel)
    write_png(icons / "14381.png", 32, 32, suggest_picture)


if __name__ == "__main__":
    main()
