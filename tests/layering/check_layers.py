#!/usr/bin/env python3
"""Fails when a lower layer includes a higher one, or when code outside the
window folders includes Qt Widgets. Layers, lowest first, follow the order in
which the subsystems stand on each other."""
import pathlib
import re
import sys

LAYERS = [
    "platform", "platform/qt", "core", "database", "protocol", "netcore", "relay", "transfers",
    "media", "filters", "plugins", "imaging", "ui/controls", "app",
    "ui/albums", "ui/people", "ui/account", "adbanner", "update",
]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
WIDGETS = re.compile(r'^(QtWidgets/|Q(Widget|Dialog|Application|Label|PushButton|Menu|Action)\b)')


def layer_of(path: str):
    best = None
    for name in LAYERS:
        if path == name or path.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def may_use_widgets(path: str) -> bool:
    return path.startswith(("ui/", "app/")) or "/windows/" in path


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        if rel.startswith(("build", "tests/", "bench/")):
            continue
        own = layer_of(rel)
        if own is None:
            continue
        for included in INCLUDE.findall(file.read_text(errors="replace")):
            target = layer_of(included)
            if target is not None and LAYERS.index(target) > LAYERS.index(own):
                problems.append(f"{rel}: includes {included} of the higher layer {target}/")
            if WIDGETS.match(included) and not may_use_widgets(rel):
                problems.append(f"{rel}: includes Qt Widgets ({included}) outside a windows/ folder")
    for line in problems:
        print(line)
    print(f"{len(problems)} layering problems" if problems else "layering: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
