#!/usr/bin/env python3
"""Draws the controls' pictures (our own art) as PNG files, named as the
program's resources: make_art.py <output folder>.

Button skins are strips of four pictures (normal, pressed, disabled, hot)
whose corners hold the transparent key colour magenta.
"""
import pathlib
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def button_strip(frame_width, height, corner, faces):
    """A strip of len(faces) rounded buttons, each a vertical gradient with a
    one-pixel outline; the pixels outside the rounded corners are magenta."""
    def pixel(x, y):
        frame, fx = divmod(x, frame_width)
        top, bottom, outline = faces[frame]
        # Distance into each corner decides the rounding.
        dx = max(corner - fx, fx - (frame_width - 1 - corner), 0)
        dy = max(corner - y, y - (height - 1 - corner), 0)
        if dx * dx + dy * dy > corner * corner:
            return MAGENTA
        if fx in (0, frame_width - 1) or y in (0, height - 1) or dx * dx + dy * dy > (corner - 1) ** 2:
            return outline
        return mix(top, bottom, y / max(height - 1, 1))
    return pixel


FACES = [
    ((250, 250, 252), (214, 221, 232), (112, 128, 156)),  # normal
    ((196, 206, 222), (232, 236, 242), (72, 88, 120)),    # pressed
    ((236, 236, 236), (226, 226, 226), (170, 170, 170)),  # disabled
    ((255, 255, 255), (200, 220, 250), (70, 110, 190)),   # hot
]


def banner(x, y):
    # A small emblem: three overlapping rings over a light field.
    for cx, colour in ((20, (86, 112, 151)), (38, (123, 164, 224)), (56, (46, 106, 197))):
        d = ((x - cx) ** 2 + (y - 15) ** 2) ** 0.5
        if 9 <= d <= 12:
            return colour
    return (255, 255, 255)


def share_banner(x, y):
    """The sharing and inbox windows' banner: an envelope with an arrow
    leaving it, on a white field."""
    edge = (90, 110, 140)
    if 18 <= x <= 46 and 7 <= y <= 24:
        flap = y <= 17 and (y - 7 == (x - 18) * 10 // 14 or y - 7 == (46 - x) * 10 // 14)
        if x in (18, 46) or y in (7, 24) or flap:
            return edge
        return (250, 250, 246)
    if 50 <= x <= 60 and 14 <= y <= 16 or 61 <= x <= 66 and abs(y - 15) <= 66 - x:
        return (40, 150, 60)
    return (255, 255, 255)


def preparing_picture(x, y):
    """The notice of media being prepared (14261): a light-gray thumbnail,
    an arrow, and the same thumbnail in colour."""
    if 8 <= y <= 39:
        if 2 <= x <= 27:
            if x in (2, 27) or y in (8, 39):
                return (150, 150, 150)
            return (232, 232, 232) if y < 26 else (206, 206, 206)
        if 36 <= x <= 61:
            if x in (36, 61) or y in (8, 39):
                return (70, 90, 120)
            if ((x - 53) ** 2 + (y - 15) ** 2) ** 0.5 <= 3:
                return (250, 200, 40)
            return (120, 170, 230) if y < 26 else (70, 160, 80)
    if 29 <= x <= 31 and abs(y - 24) <= 1 or 32 <= x <= 34 and abs(y - 24) <= 35 - x:
        return (90, 110, 140)
    return (255, 255, 255)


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


def program_icon(x, y):
    """The program's icon (100): a downward and an upward arrow in a ring."""
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15:
        return MAGENTA
    if arrow(x, y, 5, 7, 12, True):
        return (46, 106, 197)
    if arrow(x, y, 15, 7, 12, False):
        return (52, 150, 84)
    return (217, 233, 253) if d <= 13.5 else (46, 106, 197)


def information_icon(x, y):
    """The notices' icon (25001): a lower-case "i" in a blue ring."""
    ink = (46, 106, 197)
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15:
        return (231, 235, 240)
    if d > 13.5:
        return ink
    if ((x - 15.5) ** 2 + (y - 8.5) ** 2) ** 0.5 <= 2.2:
        return ink  # the dot
    if 14 <= x <= 17 and 13 <= y <= 23:
        return ink  # the stem
    if 12 <= x <= 19 and 23 <= y <= 24:
        return ink  # its foot
    if 13 <= x <= 14 and y == 13:
        return ink  # its serif
    return (217, 233, 253)


def warning_icon(x, y):
    """The warning icon (6112): a black "!" in a yellow triangle with a dark
    edge; magenta around it."""
    edge = (120, 90, 0)
    ink = (20, 20, 20)
    # The triangle's apex at the top middle, its base along row 29.
    if not 2 <= y <= 29:
        return MAGENTA
    half = (y - 2) * 14.5 / 27
    inset = half - abs(x - 15.5)
    if inset < 0:
        return MAGENTA
    if inset < 1.5 or y >= 28:
        return edge
    if 15 <= x <= 16 and 11 <= y <= 21 or (x in (14, 17) and 12 <= y <= 17):
        return ink  # the stroke, wider at its top
    if 14 <= x <= 17 and 24 <= y <= 25 or 15 <= x <= 16 and y in (23, 26):
        return ink  # the dot
    return (255, 210, 40)


def expand_button(expanded, deep):
    """A 16 x 16 box with a minus (expanded) or plus (collapsed); deeper
    levels get a lighter box. Magenta outside the box is transparent."""
    edge = (120, 136, 160) if not deep else (150, 160, 180)
    fill = (240, 244, 250) if not deep else (250, 250, 252)

    def pixel(x, y):
        if not (3 <= x <= 12 and 3 <= y <= 12):
            return MAGENTA
        if x in (3, 12) or y in (3, 12):
            return edge
        if y == 8 and 5 <= x <= 10:
            return (40, 60, 90)
        if not expanded and x == 8 and 5 <= y <= 10:
            return (40, 60, 90)
        return fill
    return pixel


def sort_arrows(x, y):
    """Three 16 x 15 pictures: blank, an upward and a downward triangle."""
    frame, fx = divmod(x, 16)
    if frame == 0:
        return MAGENTA
    row = y - 5 if frame == 1 else 9 - y
    if 0 <= row <= 4 and abs(fx - 8) <= row:
        return (70, 80, 110)
    return MAGENTA


def tab(selected):
    """A 140 x 24 tab open at the bottom, rounded at the top corners."""
    top, bottom = ((255, 255, 255), (236, 240, 247)) if selected else ((226, 230, 238), (198, 205, 218))

    def pixel(x, y):
        corner = 5
        dx = max(corner - x, x - (139 - corner), 0)
        dy = max(corner - y, 0)
        if dx * dx + dy * dy > corner * corner:
            return MAGENTA
        if x in (0, 139) or y == 0 or dx * dx + dy * dy > (corner - 1) ** 2:
            return (96, 104, 120)
        return mix(top, bottom, y / 23)
    return pixel


def list_header_buttons(x, y):
    """Two 70 x 18 flat buttons: a plus ("New") and a cross ("Delete")."""
    button, bx = divmod(x, 70)
    if bx in (0, 69) or y in (0, 17):
        return (150, 160, 180)
    cx, cy = bx - 35, y - 9
    if button == 0 and ((abs(cx) <= 4 and abs(cy) <= 1) or (abs(cy) <= 4 and abs(cx) <= 1)):
        return (40, 120, 40)
    if button == 1 and abs(cy) <= 4 and (abs(cx - cy) <= 1 or abs(cx + cy) <= 1):
        return (170, 40, 40)
    return mix((252, 252, 252), (222, 226, 234), y / 17)


def pane_add(x, y):
    """The side panes' "Add" button: a green plus on magenta."""
    if abs(x - 7.5) <= 1.5 and 2 <= y <= 13 or abs(y - 7.5) <= 1.5 and 2 <= x <= 13:
        return (40, 140, 60)
    return MAGENTA


def pane_more(x, y):
    """The side panes' second button: a downward triangle on magenta."""
    row = y - 5
    return (70, 80, 110) if 0 <= row <= 5 and abs(x - 7.5) <= 5.5 - row else MAGENTA


GREEN = (0, 255, 0)


def truetype_mark(x, y):
    """Two small overlapping Ts on the transparent green."""
    for left, top in ((1, 1), (6, 4)):
        if (y == top and left <= x <= left + 6) or (x == left + 3 and top <= y <= top + 7):
            return (60, 60, 60) if left == 1 else (110, 110, 110)
    return GREEN


def signed_mark(x, y):
    """A ring, the mark of a signed font, on the transparent green."""
    d = (x - 7) ** 2 + (y - 6) ** 2
    return (40, 90, 200) if 12 <= d <= 30 else GREEN


LETTERS = {
    "R": ["1110", "1001", "1001", "1110", "1010", "1001", "1001"],
    "G": ["0111", "1000", "1000", "1011", "1001", "1001", "0111"],
}


def rating_mark(letter, face):
    """A rating: a white letter on a square of the rating's colour."""
    rows = LETTERS[letter]

    def pixel(x, y):
        col, row = x - 6, y - 4
        if 0 <= row < len(rows) and 0 <= col < len(rows[row]) and rows[row][col] == "1":
            return (255, 255, 255)
        return mix(face, (0, 0, 0), y / 40)
    return pixel


PLAYER_FACES = [(232, 235, 242), (250, 251, 255), (188, 195, 210)]  # normal, hover, pressed


def player_glyph(kind, x, y, w, h):
    """Whether (x, y) lies on the glyph of a player button of w x h."""
    cx, cy = (w - 1) / 2, (h - 1) / 2
    if kind == "play":
        return cx - 4 <= x <= cx + 5 and abs(y - cy) <= (cx + 5 - x) * 0.6
    if kind == "pause":
        return abs(y - cy) <= 5 and (cx - 4 <= x <= cx - 2 or cx + 2 <= x <= cx + 4)
    if kind == "stop":
        return abs(x - cx) <= 4 and abs(y - cy) <= 4
    speaker = (cx - 6 <= x <= cx - 4 and abs(y - cy) <= 1.5) or (cx - 4 <= x <= cx and abs(y - cy) <= 1.5 + (x - cx + 4))
    if kind == "muted":
        return speaker
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    return speaker or (x > cx + 1 and abs(y - cy) < x - cx and (2.5 <= d <= 3.5 or 5 <= d <= 6))


def player_button(kind, state, w, h):
    """A round face in the state's shade with a dark glyph, on the key colour."""
    def pixel(x, y):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        radius = min(w, h) / 2 - 0.5
        if d > radius:
            return MAGENTA
        if player_glyph(kind, x, y, w, h):
            return (40, 52, 75)
        if d > radius - 1:
            return (120, 128, 148)
        return PLAYER_FACES[state]
    return pixel


def player_art():
    """The control bar's buttons: each state a pair of faces (play and pause,
    stop alone, muted and sounding)."""
    ids = {
        "play": (28, 28, [14250, 15009, 15010]), "pause": (28, 28, [15011, 15012, 15013]),
        "stop": (24, 24, [15014, 15015, 15016]),
        "muted": (19, 18, [15017, 15018, 15019]), "sound": (19, 18, [15020, 15021, 15022]),
    }
    files = {}
    for kind, (w, h, states) in ids.items():
        for state, bitmap in enumerate(states):
            files["bitmaps/%d.png" % bitmap] = (w, h, player_button(kind, state, w, h))
    return files


def slider_thumb(face, w, h):
    """A round knob in the face colour with a darker rim, on the key colour."""
    def pixel(x, y):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        d = (((x - cx) / (w / 2)) ** 2 + ((y - cy) / (h / 2)) ** 2) ** 0.5
        if d > 1:
            return MAGENTA
        if d > 0.8:
            return (70, 86, 120)
        return mix(face, (255, 255, 255), max(0.0, (cy - y) / h))
    return pixel


def slider_track(fill, outline, w, h, left, right):
    """A piece of the groove: a band between key-coloured top and bottom rows,
    rounded at the left or right end when the piece is a cap."""
    def pixel(x, y):
        if y in (0, h - 1):
            return MAGENTA
        if (left and x == 0 or right and x == w - 1) and y in (1, h - 2):
            return MAGENTA
        if y in (1, h - 2) or left and x == 0 or right and x == w - 1:
            return outline
        return fill
    return pixel


def slider_art():
    """The sliders' pieces: thumb (normal, dragged), left cap (empty, filled),
    track (empty, filled) and right cap (empty, full)."""
    empty, filled, outline = (232, 235, 242), (70, 120, 200), (120, 128, 148)
    return {
        "bitmaps/25029.png": (11, 15, slider_thumb((214, 221, 232), 11, 15)),
        "bitmaps/25030.png": (11, 15, slider_thumb((160, 190, 240), 11, 15)),
        "bitmaps/25031.png": (4, 11, slider_track(empty, outline, 4, 11, True, False)),
        "bitmaps/25032.png": (4, 11, slider_track(filled, outline, 4, 11, True, False)),
        "bitmaps/25033.png": (8, 11, slider_track(empty, outline, 8, 11, False, False)),
        "bitmaps/25034.png": (8, 11, slider_track(filled, outline, 8, 11, False, False)),
        "bitmaps/25035.png": (4, 11, slider_track(empty, outline, 4, 11, False, True)),
        "bitmaps/25036.png": (4, 11, slider_track(filled, outline, 4, 11, False, True)),
    }


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    files = {
        "bitmaps/16049.png": (77, 30, banner),
        "bitmaps/16050.png": (77, 30, share_banner),
        "bitmaps/14261.png": (64, 48, preparing_picture),
        "bitmaps/25022.png": (280, 25, button_strip(70, 25, 4, FACES)),
        "bitmaps/25023.png": (280, 25, button_strip(70, 25, 4, FACES)),
        "bitmaps/25037.png": (280, 25, button_strip(70, 25, 4, FACES)),
        "bitmaps/25038.png": (280, 25, button_strip(70, 25, 4, FACES)),
        "bitmaps/25024.png": (36, 22, button_strip(9, 22, 1, FACES)),
        "icons/100.png": (32, 32, program_icon),
        "icons/25001.png": (32, 32, information_icon),
        "icons/6112.png": (32, 32, warning_icon),
        "icons/6100.png": (16, 16, pane_add),
        "icons/6125.png": (16, 16, pane_more),
        "icons/25018.png": (16, 16, expand_button(True, False)),
        "icons/25019.png": (16, 16, expand_button(False, False)),
        "icons/25020.png": (16, 16, expand_button(True, True)),
        "icons/25021.png": (16, 16, expand_button(False, True)),
        "bitmaps/26001.png": (48, 15, sort_arrows),
        "bitmaps/24002.png": (140, 24, tab(False)),
        "bitmaps/24004.png": (140, 24, tab(True)),
        "bitmaps/25017.png": (140, 18, list_header_buttons),
        "bitmaps/26002.png": (15, 13, signed_mark),
        "bitmaps/26003.png": (15, 13, truetype_mark),
        "bitmaps/14029.png": (16, 16, rating_mark("R", (200, 30, 30))),
        "bitmaps/14030.png": (16, 16, rating_mark("G", (30, 140, 60))),
    }
    files.update(player_art())
    files.update(slider_art())
    for name, (width, height, pixel) in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        write_png(path, width, height, pixel)


if __name__ == "__main__":
    main()
