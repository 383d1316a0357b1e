#!/usr/bin/env python3
"""Draws the small icons of the services' windows (our own art) as PNG
files on the transparent key colour magenta: make_icon_art.py <output folder>.
The activity pane's collapse button, 12 x 12: the expanded pane's icon
(14088) points down, to fold it away, the collapsed pane's (14090) up, to
open it again. The album preview's page buttons, 16 x 16: "previous"
(14220) points left, "next" (14219) right."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "ui" / "controls" / "art"))
from make_art import MAGENTA, write_png  # noqa: E402

INK = (60, 60, 70)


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


def main():
    out = pathlib.Path(sys.argv[1]) / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for name, size, direction in (("14088", 12, "down"), ("14090", 12, "up"), ("14220", 16, "left"),
                                  ("14219", 16, "right")):
        write_png(out / (name + ".png"), size, size, arrow(size, direction))


if __name__ == "__main__":
    main()
