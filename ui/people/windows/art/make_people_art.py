#!/usr/bin/env python3
"""Draws the contact pane's pictures (our own art) as PNG files:
make_people_art.py <output folder>. The inbox header's two 32 x 32 icons, an
envelope with a red mark while items are unread (6106) and without it
(14127), on the transparent key colour magenta; the 16 x 16 row icons of the
history windows (beside the album windows' people 6128, 6127 and 6120): an
e-mail address (14112), a private (14128) and a public (14130) album, a row
without content (14144) and a file (14162); and the inbox window's: unread
items from a sender on line (14137) and off line (14148), network messages
(14147, 14138) and comments (14159, 14155), unread ones with the red mark
(read items from a sender use the contact icons 6128 and 6127); the arrows
of the e-mail dialog's buttons into the recipients (14222) and out of them
(14221); and the 96 x 96 picture a contact without an avatar shows in its
profile (14054), a grey head and shoulders. The contact tree's albums of a
contact, in the manner of the album windows' 6102 and 14187: opened private
(14007), never opened (6101) and adult-rated never opened (14188); the status
marks drawn over a contact, away (14142), busy (14122) and unavailable
(14124); and the user's own status in the pane's header: available (6145),
away (14080), busy (14081), unavailable (14140) and offline (6144). The banner
of the history windows and the comment (16047, a clock over a list)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "controls" / "art"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "albums" / "windows" / "art"))
from make_album_art import person, shared_album  # noqa: E402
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


GREY = (150, 150, 150)
GLOBE = (60, 120, 190)
BUBBLE = (240, 220, 120)


def row_picture(shape, colour, marked):
    def pixel(x, y):
        if marked and (x - 13) ** 2 + (y - 3) ** 2 <= 5:
            return MARK
        if shape == "envelope":
            if not (1 <= x <= 14 and 4 <= y <= 13):
                return MAGENTA
            if x in (1, 14) or y in (4, 13) or (y <= 9 and (y - 4 == (x - 1) // 2 or y - 4 == (14 - x) // 2)):
                return colour
            return PAPER
        if shape == "globe":
            d = (x - 7.5) ** 2 + (y - 8.5) ** 2
            if d > 42:
                return MAGENTA
            return colour if d > 30 or x in (7, 8) or y in (8, 9) else PAPER
        # A speech bubble with its tail at the lower left.
        if 1 <= x <= 14 and 3 <= y <= 11:
            return EDGE if x in (1, 14) or y in (3, 11) else colour
        if 3 <= x <= 5 and 12 <= y <= 14 and x - 3 <= 14 - y:
            return EDGE
        return MAGENTA
    return pixel


def dash(x, y):
    return EDGE if 4 <= x <= 11 and 7 <= y <= 8 else MAGENTA


def page(x, y):
    if not (3 <= x <= 12 and 1 <= y <= 14):
        return MAGENTA
    return EDGE if x in (3, 12) or y in (1, 14) else PAPER


def default_avatar(x, y):
    if (x - 48) ** 2 + (y - 36) ** 2 <= 18 ** 2:
        return (150, 158, 170)
    if y >= 62 and (x - 48) ** 2 + (y - 100) ** 2 <= 38 ** 2:
        return (150, 158, 170)
    return (226, 230, 236)


AWAY = (240, 190, 30)
BUSY = (210, 40, 40)


def status_mark(colour, bar):
    def pixel(x, y):
        if (x - 12) ** 2 + (y - 12) ** 2 > 10:
            return MAGENTA
        if bar and y == 12 and 10 <= x <= 14:
            return PAPER
        return colour
    return pixel


def own_status(colour, mark):
    figure = person(colour)

    def pixel(x, y):
        if mark and (x - 12) ** 2 + (y - 12) ** 2 <= 10:
            return mark
        return figure(x, y)
    return pixel


def recipient_arrow(towards_right):
    """A green arrow into the recipients (right) or a red one out of them (left)."""
    colour = (40, 150, 60) if towards_right else (190, 50, 40)

    def pixel(x, y):
        ax = x if towards_right else 15 - x
        if 2 <= ax <= 8 and 6 <= y <= 9 or 9 <= ax <= 13 and abs(y - 7.5) <= 13 - ax:
            return colour
        return MAGENTA
    return pixel


def history_banner(x, y):
    """A clock over a list of lines on a white field."""
    d = (x - 30) ** 2 + (y - 15) ** 2
    if 100 <= d <= 144:
        return EDGE
    if d < 100 and (x == 30 and 7 <= y <= 15 or y == 15 and 30 <= x <= 36):
        return EDGE
    if 45 <= x <= 66 and y in (8, 13, 18, 23):
        return GLOBE if x <= 48 else GREY
    return (255, 255, 255)


def main():
    root = pathlib.Path(sys.argv[1])
    bitmaps = root / "bitmaps"
    out = root / "icons"
    for folder in (bitmaps, out):
        folder.mkdir(parents=True, exist_ok=True)
        # Pictures of an earlier drawing that this one no longer makes go.
        for old in folder.glob("*.png"):
            old.unlink()
    write_png(bitmaps / "16047.png", 77, 30, history_banner)
    write_png(out / "14222.png", 16, 16, recipient_arrow(True))
    write_png(out / "14221.png", 16, 16, recipient_arrow(False))
    write_png(out / "6106.png", 32, 32, envelope(True))
    write_png(out / "14127.png", 32, 32, envelope(False))
    for name, pixel in (("14112", small_envelope), ("14128", album(True)),
                        ("14130", album(False)), ("14144", dash), ("14162", page)):
        write_png(out / f"{name}.png", 16, 16, pixel)
    rows = {14137: ("envelope", EDGE, True), 14148: ("envelope", GREY, True),
            14147: ("globe", GLOBE, False), 14138: ("globe", GLOBE, True),
            14159: ("bubble", BUBBLE, False), 14155: ("bubble", BUBBLE, True)}
    for number, (shape, colour, marked) in rows.items():
        write_png(out / f"{number}.png", 16, 16, row_picture(shape, colour, marked))
    write_png(out / "14054.png", 96, 96, default_avatar)
    albums = {14007: ((230, 190, 90), False), 6101: ((200, 200, 200), False), 14188: ((200, 200, 200), True)}
    for number, (colour, marked) in albums.items():
        write_png(out / f"{number}.png", 16, 16, shared_album(colour, marked))
    marks = {14142: (AWAY, False), 14122: (BUSY, False), 14124: (GREY, True)}
    for number, (colour, bar) in marks.items():
        write_png(out / f"{number}.png", 16, 16, status_mark(colour, bar))
    online = (40, 160, 60)
    own = {6145: (online, None), 14080: (online, AWAY), 14081: (online, BUSY), 14140: (online, GREY),
           6144: (GREY, None)}
    for number, (colour, mark) in own.items():
        write_png(out / f"{number}.png", 16, 16, own_status(colour, mark))


if __name__ == "__main__":
    main()
