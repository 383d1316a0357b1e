#!/usr/bin/env python3
"""Writes scripted package files (.zrp) and script token streams.

Written from the public file layout alone, apart from the C++ reader, so that
a layout mistake is not made the same way on both sides. The build uses it
too, to make the shipped packages from their INI sources.

Usage:
  write_package.py SPEC.json            one package, or tokens, per SPEC (or a list of them)
  write_package.py --ini SOURCE.ini OUT a package from an INI source

SPEC: {"out": path,
       "tokens_only": bool (write the script's token stream alone),
       "uuid": 32 hex characters, "major": n, "minor": n,
       "package_type": n, "name": text, "payload_type": n,
       "dispatcher": text, "script_needs_payload": n, "display_order": n,
       "placements": [texts], "prerequisites": [[uuid, major, minor], ...],
       "payload": text | {"hex": ...} | {"fill": [byte, count]},
       "icon": null | {"bmp": [w, h]} | {"ico": [w, h]} | {"hex": ...},
       "script": INI text compiled here | {"tokens": raw token text},
       hostile variants (each optional):
       "magic": 4 characters, "format_version": n, "header_size": n,
       "icon_length": n, "script_length": n, "trailer": n,
       "header_patch": [[offset, hex], ...], "truncate": bytes cut off the end,
       "pad": bytes between the script and the trailer}

INI sources: a [Package] section (uuid, version "major.minor", name,
package_type, payload_type, display_order, script_needs_payload,
placement0.., prerequisite0 = "uuid major.minor", payload = a file beside
the source, icon = a file beside the source) and the script's Action.*
sections.
"""

import json
import struct
import sys
from pathlib import Path

FIXED_HEADER = 440


# The script compiler, as the profile-string functions read the INI.
def read_profile(text):
    sections = []
    by_name = {}
    current = None
    for raw in text.splitlines():
        line = raw.strip(" \t\r")
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            end = line.find("]")
            name = (line[1:end] if end >= 0 else line[1:]).strip(" \t\r")
            key = name.lower()
            if key not in by_name:
                by_name[key] = (name, {})
                sections.append(key)
            current = by_name[key][1]
            continue
        if current is None or "=" not in line:
            continue
        key, value = line.split("=", 1)
        value = value.strip(" \t\r")
        if len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0]:
            value = value[1:-1]
        current.setdefault(key.strip(" \t\r").lower(), value)
    names = []
    used = 1
    for key in sections:
        name = by_name[key][0]
        used += len(name.encode()) + 1
        if used > 1024:
            break
        names.append(name)
    return names, {key: values for key, (name, values) in by_name.items()}


def parse_value(source):
    if source.startswith('"'):
        return (2, source[1:-1] if len(source) >= 2 else "")
    words = {"payload_data": 5, "payload_len": 6, "payload_type": 7, "package_file": 8}
    if source in words:
        return (words[source], None)
    if "." in source:
        return (3, atof(source))
    if source[:1].isdigit():
        return (1, atoi(source))
    raise ValueError("parameter of no known form: %r" % source)


def atoi(text):
    digits = ""
    for c in text.lstrip():
        if not c.isdigit():
            break
        digits += c
    return max(-2**31, min(2**31 - 1, int(digits or "0")))


def atof(text):
    text = text.lstrip()
    for end in range(len(text), 0, -1):
        try:
            return float(text[:end])
        except ValueError:
            continue
    return 0.0


def gcvt(value):
    """_gcvt with 6 digits: the point always written, exponents of 3 digits."""
    text = "%.6g" % value
    mantissa, _, exponent = text.partition("e")
    if "." not in mantissa:
        mantissa += "."
    if not exponent:
        return mantissa
    sign = "-" if exponent.startswith("-") else "+"
    return mantissa + "e" + sign + exponent.lstrip("+-").rjust(3, "0")


def compile_ini(text):
    names, sections = read_profile(text)
    actions = []
    for name in names:
        if not name.lower().startswith("action."):
            continue
        values = sections[name.lower()]
        action = name[len("action."):][:31]
        extract = action.lower() == "extract"
        host = "" if extract else values.get("host", "")[:259]
        function = "" if extract else values.get("function", "")[:63]
        if not extract and (not host or not function):
            raise ValueError("action %s needs host and function" % action)
        parameters = []
        index = 0
        while values.get("parameter%d" % index, ""):
            parameters.append(parse_value(values["parameter%d" % index][:1023]))
            index += 1
        if extract and (len(parameters) != 2 or any(t != 2 for t, _ in parameters)):
            raise ValueError("extract takes two texts")
        actions.append((action, host, function, parameters))
    return actions


def token(text):
    return text.replace("|", "||") + "|*"


def token_stream(actions):
    out = token("1") + token(str(len(actions)))
    for name, host, function, parameters in actions:
        out += token("1") + token(name) + token(host) + token(function) + token(str(len(parameters)))
        for kind, value in parameters:
            out += token("1") + token(str(kind))
            if kind == 1:
                out += token(str(value))
            elif kind == 2:
                out += token(value)
            elif kind == 3:
                out += token(gcvt(value))
    return out.encode("utf-8")


# Pictures for the icon part.
def bmp_bytes(width, height):
    row = bytes([0, 0, 255, 255]) * width
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def ico_bytes(width, height):
    row = bytes([255, 0, 0, 255]) * width
    mask = bytes(((width + 31) // 32) * 4) * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = info + row * height + mask
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def blob(value):
    if value is None:
        return b""
    if isinstance(value, str):
        return value.encode("utf-8")
    if "hex" in value:
        return bytes.fromhex(value["hex"])
    if "fill" in value:
        byte, count = value["fill"]
        return bytes([byte]) * count
    if "bmp" in value:
        return bmp_bytes(*value["bmp"])
    if "ico" in value:
        return ico_bytes(*value["ico"])
    raise ValueError("unknown blob %r" % value)


def fixed_text(text, size):
    data = text.encode("utf-8")[: size - 1]
    return data + bytes(size - len(data))


def package_id(uuid, major, minor):
    return fixed_text(uuid, 33) + bytes([0, major, minor])


def header_bytes(spec):
    placements = spec.get("placements", [])
    prerequisites = spec.get("prerequisites", [])
    out = package_id(spec.get("uuid", "0" * 32), spec.get("major", 1), spec.get("minor", 0))
    out += struct.pack("<I", spec.get("package_type", 0))
    out += fixed_text(spec.get("name", ""), 128)
    out += struct.pack("<I", spec.get("payload_type", 0))
    out += fixed_text(spec.get("dispatcher", ""), 260)
    out += bytes([spec.get("script_needs_payload", 0), 0])
    out += struct.pack("<HHH", len(placements), len(prerequisites), spec.get("display_order", 0))
    for placement in placements:
        out += fixed_text(placement, 128)
    for uuid, major, minor in prerequisites:
        out += package_id(uuid, major, minor)
    out = bytearray(out)
    for offset, hex_text in spec.get("header_patch", []):
        patch = bytes.fromhex(hex_text)
        out[offset:offset + len(patch)] = patch
    return bytes(out)


def script_bytes(spec):
    script = spec.get("script")
    if script is None:
        return b""
    if isinstance(script, dict):
        return script["tokens"].encode("utf-8")
    return token_stream(compile_ini(script))


def package_bytes(spec):
    payload = blob(spec.get("payload"))
    icon = blob(spec.get("icon"))
    script = script_bytes(spec)
    header = header_bytes(spec)
    out = payload
    out += spec.get("magic", "TRSP").encode("latin-1")
    out += struct.pack("<II", spec.get("format_version", 2), spec.get("header_size", len(header)))
    out += header
    out += struct.pack("<I", spec.get("icon_length", len(icon))) + icon
    out += struct.pack("<I", spec.get("script_length", len(script))) + script
    out += bytes(spec.get("pad", 0))
    out += struct.pack("<I", spec.get("trailer", len(payload)))
    return out[: len(out) - spec.get("truncate", 0)]


def package_from_ini(source):
    text = source.read_text(encoding="utf-8")
    names, sections = read_profile(text)
    package = sections["package"]
    major, _, minor = package.get("version", "1.0").partition(".")
    spec = {
        "uuid": package["uuid"], "major": int(major), "minor": int(minor or 0),
        "name": package.get("name", ""),
        "package_type": int(package.get("package_type", "0")),
        "payload_type": int(package.get("payload_type", "0")),
        "display_order": int(package.get("display_order", "0")),
        "script_needs_payload": int(package.get("script_needs_payload", "0")),
        "placements": [], "prerequisites": [], "script": text,
    }
    index = 0
    while "placement%d" % index in package:
        spec["placements"].append(package["placement%d" % index])
        index += 1
    index = 0
    while "prerequisite%d" % index in package:
        uuid, version = package["prerequisite%d" % index].split()
        pmajor, _, pminor = version.partition(".")
        spec["prerequisites"].append([uuid, int(pmajor), int(pminor or 0)])
        index += 1
    if "payload" in package:
        spec["payload"] = {"hex": (source.parent / package["payload"]).read_bytes().hex()}
    if "icon" in package:
        spec["icon"] = {"hex": (source.parent / package["icon"]).read_bytes().hex()}
    return package_bytes(spec)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--ini":
        out = Path(sys.argv[3])
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(package_from_ini(Path(sys.argv[2])))
        return 0
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    specs = json.loads(Path(sys.argv[1]).read_text(encoding="utf-8"))
    # A list writes many files for the price of one start of Python.
    for spec in specs if isinstance(specs, list) else [specs]:
        data = script_bytes(spec) if spec.get("tokens_only") else package_bytes(spec)
        Path(spec["out"]).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
