#!/usr/bin/env python3
"""Writes xBase tables (.dbf with .dbt or .fpt memos) for tests.

Written from the public file layout alone, apart from the C++ reader, so that
a layout mistake is not made the same way on both sides.

Usage: write_xbase.py TABLES.json
TABLES: {"folder": path,
       "files": [names of empty files to make, such as index files],
       "tables": [{"file": "NAME.dbf", "format": "dbase3" | "dbase4" | "foxpro",
                   "memo": "NAME.dbt" (optional), "truncate": bytes to cut off (optional),
                   "fields": [[name, type, width], ...]  (types C, N, I, M),
                   "rows": [{"deleted": bool (optional), "values": [...]}, ...]}]}
Values: C a text (written in code page 1252), N and I a number, M null (no
memo), a text (code page 1252), {"hex": "..."} or {"fill": [byte, count]}.
"""

import json
import struct
import sys
from pathlib import Path

VERSION = {"dbase3": 0x83, "dbase4": 0x8B, "foxpro": 0xF5}
DBT_BLOCK = 512
FPT_BLOCK = 64


def memo_bytes(value):
    if isinstance(value, str):
        return value.encode("cp1252")
    if "hex" in value:
        return bytes.fromhex(value["hex"])
    byte, count = value["fill"]
    return bytes([byte]) * count


class MemoWriter:
    """Appends memo values to a .dbt or .fpt image; answers block numbers."""

    def __init__(self, fmt):
        self.fmt = fmt
        if fmt == "foxpro":
            self.block = FPT_BLOCK
            self.data = bytearray(512)
        else:
            self.block = DBT_BLOCK
            self.data = bytearray(DBT_BLOCK)

    def add(self, payload):
        number = len(self.data) // self.block
        if self.fmt == "foxpro":
            chunk = struct.pack(">II", 1, len(payload)) + payload
        elif self.fmt == "dbase4":
            chunk = b"\xff\xff\x08\x00" + struct.pack("<I", len(payload) + 8) + payload
        else:
            if b"\x1a" in payload:
                raise ValueError("dBase III memos cannot hold byte 0x1A")
            chunk = payload + b"\x1a\x1a"
        chunk += bytes(-len(chunk) % self.block)
        self.data += chunk
        return number

    def image(self):
        next_free = len(self.data) // self.block
        if self.fmt == "foxpro":
            struct.pack_into(">I", self.data, 0, next_free)
            struct.pack_into(">H", self.data, 6, self.block)
        else:
            struct.pack_into("<I", self.data, 0, next_free)
            if self.fmt == "dbase4":
                struct.pack_into("<H", self.data, 20, self.block)
        return bytes(self.data)


def field_bytes(ftype, width, value, memo):
    if ftype == "C":
        raw = (value or "").encode("cp1252")
        if len(raw) > width:
            raise ValueError("text wider than its field")
        return raw + b" " * (width - len(raw))
    if ftype == "N":
        text = "" if value is None else str(value)
        if len(text) > width:
            raise ValueError("number wider than its field")
        return text.rjust(width).encode("ascii")
    if ftype == "I":
        return struct.pack("<i", value or 0)
    if ftype == "M":
        if value is None:
            return b" " * width
        number = memo.add(memo_bytes(value))
        if width == 4:
            return struct.pack("<I", number)
        return str(number).rjust(width).encode("ascii")
    raise ValueError("unknown field type " + ftype)


def write_table(folder, table):
    fmt = table.get("format", "dbase3")
    fields = table["fields"]
    memo = MemoWriter(fmt)
    record_length = 1 + sum(width for _, _, width in fields)
    header_length = 32 + 32 * len(fields) + 1
    rows = table.get("rows", [])
    header = bytearray(32)
    header[0] = VERSION[fmt]
    header[1:4] = bytes([126, 1, 1])
    struct.pack_into("<IHH", header, 4, len(rows), header_length, record_length)
    header[29] = 0x03  # code page 1252
    descriptors = bytearray()
    for name, ftype, width in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(ftype)
        d[16] = width & 0xFF
        d[17] = (width >> 8) if ftype == "C" else 0
        descriptors += d
    body = bytearray()
    for row in rows:
        body += b"*" if row.get("deleted") else b" "
        for (name, ftype, width), value in zip(fields, row["values"]):
            body += field_bytes(ftype, width, value, memo)
    image = bytes(header) + bytes(descriptors) + b"\x0d" + bytes(body) + b"\x1a"
    cut = table.get("truncate", 0)
    if cut:
        image = image[:-cut]
    (folder / table["file"]).write_bytes(image)
    if "memo" in table:
        (folder / table["memo"]).write_bytes(memo.image())


def main():
    tables = json.loads(Path(sys.argv[1]).read_text(encoding="utf-8"))
    folder = Path(tables["folder"])
    folder.mkdir(parents=True, exist_ok=True)
    for name in tables.get("files", []):
        (folder / name).write_bytes(b"")
    for table in tables.get("tables", []):
        write_table(folder, table)


if __name__ == "__main__":
    main()
