#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

Layers, lowest first, follow the order in which the subsystems stand on each
other. A windows/ folder of a subsystem below ui/controls ranks above
ui/controls (and below app/services), in the order of its subsystem: it may
include ui/controls/ and lower windows/ folders besides its own layer and
those below, and ui/controls may include none of them. Code outside the
windows (window-free code) never includes ui/ or app/, nor Qt Widgets.
Production code never includes tests/, fuzz/ or bench/. The product-line
libraries (adbanner/, update/) include only platform/ of the main program's
layers. The network core's parts (netcore/<folder>/) reach the core through
the small interfaces it hands them, never through netcore/VadroNetCore.h.

tests/<x>/ counts as layer x. tests/support/, fuzz/ and bench/ have no place
in the order: each takes the layer of the highest layer it includes, and a
file may include one of them only when that layer is not above its own.
tests/support/ holds one helper per file pair, fuzz/bodies/ one check per
parser and bench/ one program or shared piece per file, so there each helper
(a file with the same name and any extension) has a layer of its own.
"""
import pathlib
import re
import sys

LAYERS = [
    "platform", "platform/qt", "core", "platform/dshow", "database", "protocol", "relay", "netcore",
    "media", "filters", "plugins", "imaging", "transfers", "ui/controls",
    "app/services", "app/packages", "ui/albums", "ui/people", "ui/account",
    "adbanner", "update", "app",
]
# The product-line libraries stand apart from the main program: their code
# includes nothing of it but platform/ (update/ also adbanner/, whose support
# library it shares).
STANDALONE = {"adbanner": {"platform", "adbanner"}, "update": {"platform", "adbanner", "update"}}
# Folders whose layer is the highest layer they include.
DERIVED = ["tests/support", "fuzz/bodies", "fuzz", "bench"]
# Derived folders whose helpers are ranked one by one, not as a whole.
PER_HELPER = {"tests/support", "fuzz/bodies", "bench"}
WINDOW_INCLUDES = "ui/controls"
# Layers above ui/controls whose code outside windows/ uses no Qt Widgets.
WIDGET_FREE_ABOVE_CONTROLS = ["ui/albums", "ui/people", "ui/account/search", "ui/account/viewers", "ui/account/player",
                              "ui/account/options"]
# The core's facade, which none of its parts includes.
CORE_FACADE = "netcore/VadroNetCore.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
WIDGETS = re.compile(r'^(QtWidgets/|Q(Widget|Dialog|Application|Label|PushButton|Menu|Action)\b)')
SOURCES = (".h", ".hpp", ".cpp")


def longest_prefix(path: str, names):
    best = None
    for name in names:
        if path == name or path.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def is_window_code(rel: str) -> bool:
    return "/windows/" in "/" + rel


def rank(layer: str, path: str):
    """The rank of a path of the layer: its index, or for a windows/ folder
    of a layer below ui/controls a rank between ui/controls and the layer
    after it, ordered as the subsystems are."""
    index = LAYERS.index(layer)
    controls = LAYERS.index(WINDOW_INCLUDES)
    if is_window_code(path) and index < controls:
        return controls + (index + 1) / (len(LAYERS) + 1)
    return index


def is_window_free(rel: str) -> bool:
    """Code that must not include ui/, app/ or Qt Widgets: everything but the
    windows/ folders and the layers that are windows by nature."""
    if is_window_code(rel):
        return False
    if rel.startswith("tests/"):
        rel = rel[len("tests/"):]
    own = longest_prefix(rel, LAYERS)
    if own is None:
        return True
    return LAYERS.index(own) < LAYERS.index(WINDOW_INCLUDES)


def may_use_widgets(rel: str) -> bool:
    """Whether the code may include Qt Widgets: the windows/ folders, tests,
    and the layers from ui/controls up but for the window-free logic of
    ui/albums, ui/people and ui/account/search."""
    if is_window_code(rel) or rel.startswith("tests/"):
        return not is_window_free(rel)
    return not is_window_free(rel) and longest_prefix(rel, WIDGET_FREE_ABOVE_CONTROLS) is None


def is_widget_free_logic(included: str) -> bool:
    """A header of the window-free logic of ui/albums, ui/people or
    ui/account/search: window-free
    code (bench/, tests/support/) may use it where the layer order allows."""
    return not is_window_code(included) and longest_prefix(included, WIDGET_FREE_ABOVE_CONTROLS) is not None


class Checker:
    def __init__(self, root: pathlib.Path):
        self.root = root
        self.files = {}
        for file in sorted(root.rglob("*")):
            if file.suffix not in SOURCES or not file.is_file():
                continue
            rel = file.relative_to(root).as_posix()
            if rel.split("/")[0].startswith("build") or rel.startswith("."):
                continue
            self.files[rel] = INCLUDE.findall(file.read_text(errors="replace"))
        self.derived = self._derive_layers()

    @staticmethod
    def derived_key(path: str):
        """What a derived layer is kept under: the folder, or for a folder of
        one-per-file helpers the helper (its path without extension)."""
        folder = longest_prefix(path, DERIVED)
        if folder in PER_HELPER:
            return path.rsplit(".", 1)[0]
        return folder

    def target_layer(self, included: str):
        """The layer index of an included path, or None for outside headers."""
        derived = self.derived_key(included)
        if derived is not None:
            return self.derived.get(derived, 0)
        if included.startswith("tests/"):
            layer = longest_prefix(included[len("tests/"):], LAYERS)
        else:
            layer = longest_prefix(included, LAYERS)
        return None if layer is None else rank(layer, included)

    def _derive_layers(self):
        # Derived folders may include each other (fuzz/ includes fuzz/bodies/),
        # so raise their layers until nothing changes.
        derived = {name: 0 for name in DERIVED}
        for rel in self.files:
            key = self.derived_key(rel)
            if key is not None:
                derived[key] = 0
        self.derived = derived
        changed = True
        while changed:
            changed = False
            for rel, includes in self.files.items():
                own = self.derived_key(rel)
                if own is None:
                    continue
                for included in includes:
                    if self.derived_key(included) == own:
                        continue
                    target = self.target_layer(included)
                    if target is not None and target > derived[own]:
                        derived[own] = target
                        changed = True
        return derived

    def is_window_free_helper(self, included: str) -> bool:
        """A derived helper outside windows/ folders (fuzz/bodies/people/...):
        its own includes are checked as window-free code, so its rank alone
        does not make it a window."""
        return self.derived_key(included) is not None and not is_window_code(included)

    def own_layer(self, rel: str):
        derived = self.derived_key(rel)
        if derived is not None:
            return derived, self.derived[derived]
        if rel.startswith("tests/"):
            layer = longest_prefix(rel[len("tests/"):], LAYERS)
        else:
            layer = longest_prefix(rel, LAYERS)
        return layer, None if layer is None else rank(layer, rel)

    def problems(self):
        found = []
        for rel, includes in self.files.items():
            name, own = self.own_layer(rel)
            if own is None:
                if rel.startswith("tests/"):
                    found.append(f"{rel}: test folder of no known layer")
                continue
            is_test_code = rel.startswith(("tests/", "fuzz/", "bench/"))
            window_free = is_window_free(rel)
            widgets = may_use_widgets(rel)
            for included in includes:
                if WIDGETS.match(included) and not widgets:
                    found.append(f"{rel}: includes Qt Widgets ({included}) outside a windows/ folder")
                    continue
                if not widgets and not window_free and included.startswith(WINDOW_INCLUDES + "/"):
                    found.append(f"{rel}: window-free code includes {included} outside a windows/ folder")
                    continue
                if included == CORE_FACADE and rel.startswith("netcore/") and "/" in rel[len("netcore/"):]:
                    found.append(f"{rel}: a part of the network core includes {CORE_FACADE}")
                    continue
                if not is_test_code and included.startswith(("tests/", "fuzz/", "bench/")):
                    found.append(f"{rel}: includes {included} of the tests")
                    continue
                target = self.target_layer(included)
                if target is None:
                    continue
                high = LAYERS[int(target)]
                if not is_test_code and name in STANDALONE and high not in STANDALONE[name]:
                    found.append(f"{rel}: {name}/ stands apart from the main program and includes {included}")
                elif window_free and (high.startswith("ui/") or high == "app" or high.startswith("app/")) \
                        and not is_widget_free_logic(included) and not self.is_window_free_helper(included):
                    found.append(f"{rel}: window-free code includes {included}")
                elif target <= own:
                    continue
                elif int(target) != target:
                    found.append(f"{rel}: {name}/ includes {included} of a windows/ folder, which ranks "
                                 f"above {WINDOW_INCLUDES}/")
                else:
                    found.append(f"{rel}: {name}/ includes {included} of the higher layer {high}/")
        return found


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = Checker(root).problems()
    for line in problems:
        print(line)
    print(f"{len(problems)} layering problems" if problems else "layering: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
