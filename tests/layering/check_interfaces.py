#!/usr/bin/env python3
"""Fails when an interface of the product has no implementation in it.

An interface is a class of the product (outside tests/, bench/ and fuzz/)
whose member functions, besides its constructors, destructor and assignment,
are all pure virtual, and which holds no data. It is implemented when some
class of the product that is not itself an interface has it among its bases,
directly or through other classes. One that only tests, benchmarks or fuzzers
implement is a seam the program never fills: the check names it.
"""
import pathlib
import re
import sys

SOURCES = (".h", ".hpp", ".cpp")
NOT_PRODUCT = ("tests/", "bench/", "fuzz/")
CLASS = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{;()]*)?\{")
BASE = re.compile(r"(?:public|protected|private|virtual|\s)*\s*((?:\w+::)*\w+)\s*(?:<[^{]*?>)?\s*$")
PURE = re.compile(r"=\s*0\s*$")


def strip_comments_and_strings(text: str) -> str:
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def matching_brace(text: str, start: int) -> int:
    """The index just past the brace that closes the one at start - 1."""
    depth = 1
    i = start
    while depth and i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
        i += 1
    return i


def top_level(body: str) -> str:
    """The class body with nested braces (function bodies, nested types)
    reduced to an empty pair, so that declarations end at ';' or '{}'."""
    out = []
    depth = 0
    for ch in body:
        if ch == "{":
            if depth == 0:
                out.append("{")
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append("};")
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def split_bases(clause: str):
    names = []
    depth = 0
    part = ""
    for ch in clause:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        if ch == "," and depth == 0:
            names.append(part)
            part = ""
        else:
            part += ch
    names.append(part)
    bases = []
    for name in names:
        name = re.sub(r"<.*>", "", name.strip())
        found = BASE.match(name)
        if found and found.group(1):
            bases.append(found.group(1).split("::")[-1])
    return bases


def is_interface(name: str, body: str) -> bool:
    """Every member function pure virtual (constructors, destructor and
    assignment aside), no data, at least one pure function."""
    pure = 0
    flat = top_level(body)
    flat = re.sub(r"\b(public|protected|private)\s*:", ";", flat)
    for decl in flat.split(";"):
        decl = " ".join(decl.split())
        if not decl or decl in ("{}", "}"):
            continue
        if decl.startswith(("using ", "friend ", "static_assert", "enum ", "class ", "struct ", "typedef ",
                            "template")):
            continue
        if decl.startswith(("static constexpr", "static inline constexpr", "inline static constexpr",
                            "static const ")):
            continue
        if "(" not in decl:
            return False  # data
        head = decl.split("(", 1)[0]
        words = head.replace("virtual", " ").replace("explicit", " ").split()
        function = words[-1] if words else ""
        if function in (name, "~" + name) or head.strip().startswith("~") or "operator=" in head:
            continue
        if function.startswith("~"):
            continue
        body_free = decl[:-2].rstrip() if decl.endswith("{}") else decl
        if re.search(r"=\s*(default|delete)\s*$", body_free):
            continue
        if decl.endswith("{}") or not PURE.search(decl):
            return False
        pure += 1
    return pure > 0


TEMPLATE = re.compile(r"template\s*<([^<>]*(?:<[^<>]*>[^<>]*)*)>\s*$")


def template_parameters(text: str, class_start: int):
    """The parameter names of the template the class at class_start is, if any."""
    found = TEMPLATE.search(text[max(0, class_start - 300):class_start])
    if not found:
        return []
    return [part.split("=")[0].split()[-1] for part in found.group(1).split(",") if part.split()]


class Checker:
    def __init__(self, root: pathlib.Path):
        self.root = root
        self.bases = {}        # class name -> set of base names (product classes)
        self.interfaces = {}   # interface name -> file
        # Templates that derive from one of their parameters: name -> indexes.
        self.forwarding = {}
        self.texts = []
        for file in sorted(root.rglob("*")):
            if file.suffix not in SOURCES or not file.is_file():
                continue
            rel = file.relative_to(root).as_posix()
            if rel.split("/")[0].startswith("build") or rel.startswith(".") or rel.startswith(NOT_PRODUCT):
                continue
            text = strip_comments_and_strings(file.read_text(errors="replace"))
            self.texts.append(text)
            self._read(rel, text)
        self._instantiate()

    def _read(self, rel: str, text: str):
        for found in CLASS.finditer(text):
            name = found.group(1)
            end = matching_brace(text, found.end())
            body = text[found.end():end - 1]
            bases = split_bases((found.group(2) or ":")[1:])
            parameters = template_parameters(text, found.start())
            forwarded = [parameters.index(base) for base in bases if base in parameters]
            if forwarded:
                self.forwarding.setdefault(name, set()).update(forwarded)
            self.bases.setdefault(name, set()).update(base for base in bases if base not in parameters)
            if not parameters and is_interface(name, body):
                self.interfaces.setdefault(name, rel)

    def _instantiate(self):
        """A template deriving from its parameter implements what it is
        instantiated with: those classes become bases of the template."""
        for name, indexes in self.forwarding.items():
            use = re.compile(r"\b" + re.escape(name) + r"\s*<([^;{}()]*?)>")
            for text in self.texts:
                for found in use.finditer(text):
                    arguments = [argument.strip() for argument in found.group(1).split(",")]
                    for index in indexes:
                        if index < len(arguments) and re.fullmatch(r"(?:\w+::)*\w+", arguments[index]):
                            self.bases[name].add(arguments[index].split("::")[-1])

    def implemented(self):
        """Every class some non-interface class of the product derives from."""
        done = set()
        for name in self.bases:
            if name in self.interfaces:
                continue
            todo = list(self.bases[name])
            while todo:
                base = todo.pop()
                if base in done:
                    continue
                done.add(base)
                todo.extend(self.bases.get(base, ()))
        return done

    def problems(self):
        implemented = self.implemented()
        return [f"{rel}: interface {name} has no implementation in the product"
                for name, rel in sorted(self.interfaces.items(), key=lambda item: (item[1], item[0]))
                if name not in implemented]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = Checker(root).problems()
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
