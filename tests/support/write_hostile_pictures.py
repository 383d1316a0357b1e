#!/usr/bin/env python3
"""Writes the hand-made hostile pictures of the fuzz corpus: files of a few
hundred bytes whose headers claim pictures of a gigabyte or more, with little
or no data behind them. Each lands in the seed folder of the fuzzer that
reads it; the tests replay every seed through the fuzzers' checks.

Usage: tests/support/write_hostile_pictures.py [fuzz/corpus]
Needs cjpeg (libjpeg-turbo-progs) for the JPEG tables it borrows.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib


def jpeg_segments(data):
    """The segments of a baseline JPEG up to its scan: (marker, bytes) pairs,
    the bytes with marker and length; then the rest from the scan on."""
    assert data[:2] == b"\xff\xd8"
    at = 2
    segments = []
    while True:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segment = data[at:at + 2 + length]
        if marker == 0xDA:
            return segments, data[at:]
        segments.append((marker, segment))
        at += 2 + length


def small_jpeg():
    """A 16 x 16 baseline JPEG made by cjpeg: its tables and frame are reused."""
    with tempfile.TemporaryDirectory() as folder:
        ppm = os.path.join(folder, "in.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6 16 16 255\n" + bytes((x * 16) % 256 for x in range(16 * 16 * 3)))
        return subprocess.run(["cjpeg", "-baseline", "-quality", "75", ppm], check=True,
                              capture_output=True).stdout


def frame(marker_segment, width, height):
    """The frame segment with another width and height."""
    return marker_segment[:5] + struct.pack(">HH", height, width) + marker_segment[9:]


def jpeg_with_frame(width, height):
    """SOI, the small JPEG's tables with the frame's size replaced, then its scan."""
    segments, scan = jpeg_segments(small_jpeg())
    body = b"".join(frame(s, width, height) if m == 0xC0 else s for m, s in segments)
    return segments, scan, body


def jpeg_tem_hides_frame():
    """A TEM marker, which has no length, followed by two bytes that a reader
    taking a length after it skips by, landing inside a comment on a planted
    16 x 16 frame; the JPEG library skips the two bytes and the whole comment
    and reads the real frame of 16000 x 16000 (its scan data is that of 16 x 16)."""
    _, scan, body = jpeg_with_frame(16000, 16000)
    planted = b"\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01"
    payload = b"tulk" + planted
    comment = b"\xff\xfe" + struct.pack(">H", 2 + len(payload)) + payload
    # After TEM at 2, the bytes at 4 read as a length of 10 land at 4 + 10 = 14:
    # the comment starts at 6, its payload at 10, the planted frame at 14.
    return b"\xff\xd8\xff\x01\x00\x0a" + comment + body + scan


def jpeg_no_data():
    """A whole header of 16000 x 16000 and a scan header, then at once the end."""
    _, scan, body = jpeg_with_frame(16000, 16000)
    scan_header_length = struct.unpack(">H", scan[2:4])[0]
    return b"\xff\xd8" + body + scan[:2 + scan_header_length] + b"\xff\xd9"


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_no_rows(side=16384):
    """An RGB PNG claiming side x side whose image data holds a few bytes of one row."""
    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    data = zlib.compressobj().compress(b"\x00" * 64)  # an unfinished stream
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data + b"\x78")
            + png_chunk(b"IEND", b""))


def tiff(entries, data=b"", data_at=None):
    """A little-endian TIFF with one directory of (tag, type, values) entries;
    values that do not fit in four bytes follow the directory."""
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 10: 8, 11: 4}
    formats = {1: "B", 2: "B", 3: "H", 4: "I", 11: "f"}
    entries = sorted(entries)
    directory_at = 8
    extra_at = directory_at + 2 + 12 * len(entries) + 4
    directory = struct.pack("<H", len(entries))
    extra = b""
    for tag, kind, values in entries:
        if kind in (5, 10):
            packed = b"".join(struct.pack("<II" if kind == 5 else "<ii", *v) for v in values)
        else:
            packed = struct.pack("<%d%s" % (len(values), formats[kind]), *values)
        if len(packed) <= 4:
            field = packed.ljust(4, b"\x00")
        else:
            field = struct.pack("<I", extra_at + len(extra))
            extra += packed + (b"\x00" if len(packed) % 2 else b"")
        directory += struct.pack("<HHI", tag, kind, len(values)) + field
    head = b"II*\x00" + struct.pack("<I", directory_at) + directory + b"\x00\x00\x00\x00" + extra
    return head, data


def tiff_no_strip(side=16384):
    """An RGB TIFF claiming side x side in one strip of which 8 bytes are there."""
    def build(offset):
        return tiff([(256, 4, [side]), (257, 4, [side]), (258, 3, [8, 8, 8]), (259, 3, [1]), (262, 3, [2]),
                     (273, 4, [offset]), (277, 3, [3]), (278, 4, [side]), (279, 4, [side * side * 3]),
                     (284, 3, [1])])[0]
    head = build(0)
    return build(len(head)) + b"\x80" * 8


def tiff_deflate_cut(side=16384):
    """An RGB TIFF claiming side x side in one Deflate strip whose stream is cut
    after a few dozen bytes: libtiff would take and clear the strip's buffer
    of side x side x 3 bytes before finding out."""
    data = zlib.compress(b"\x80" * 100000)[:60]

    def build(offset):
        return tiff([(256, 4, [side]), (257, 4, [side]), (258, 3, [8, 8, 8]), (259, 3, [8]), (262, 3, [2]),
                     (273, 4, [offset]), (277, 3, [3]), (278, 4, [side]), (279, 4, [len(data)]),
                     (284, 3, [1])])[0]
    head = build(0)
    return build(len(head)) + data


def dng(width, height, rows, strip_rows=None):
    """A DNG of an RGGB sensor, 16 bits a value uncompressed, with `rows` rows of
    sensor data in the file whatever its height claims."""
    strip_rows = strip_rows or height
    data = bytes((x * 7) & 0xFF for x in range(width * 2 * rows))

    def build(offset):
        ascii_value = lambda text: list(text.encode() + b"\x00")
        return tiff([(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [16]), (259, 3, [1]),
                     (262, 3, [32803]), (271, 2, ascii_value("Tulk")), (272, 2, ascii_value("Synthetic")),
                     (273, 4, [offset]), (277, 3, [1]), (278, 4, [strip_rows]),
                     (279, 4, [width * 2 * height]), (284, 3, [1]), (33421, 3, [2, 2]),
                     (33422, 1, [0, 1, 1, 2]), (50706, 1, [1, 4, 0, 0]),
                     (50708, 2, ascii_value("Tulk Synthetic")),
                     (50721, 10, [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)]),
                     (50728, 5, [(1, 2), (1, 1), (7, 10)]), (50778, 3, [21])])[0]
    head = build(0)
    return build(len(head)) + data


def id3_cover_mp3(picture, frames):
    """An ID3v2.3 tag whose attached picture is `picture`, then MPEG frames."""
    body = b"\x00image/png\x00\x03\x00" + picture
    frame_bytes = b"APIC" + struct.pack(">I", len(body)) + b"\x00\x00" + body
    size = len(frame_bytes)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frame_bytes + frames


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "fuzz",
                                                                 "corpus")

    def write(target, name, data):
        with open(os.path.join(corpus, target, name), "wb") as out:
            out.write(data)

    tem = jpeg_tem_hides_frame()
    empty = jpeg_no_data()
    # The picture readers' fuzzer: byte 0 picks the reader (0: by sniffing).
    write("image_decoders", "hostile-jpeg-tem-hides-frame.jpg", b"\x00" + tem)
    write("image_decoders", "hostile-jpeg-no-data.jpg", b"\x00" + empty)
    write("image_decoders", "hostile-png-no-rows.png", b"\x00" + png_no_rows())
    write("image_decoders", "hostile-tiff-no-strip.tif", b"\x00" + tiff_no_strip())
    write("image_decoders", "hostile-tiff-deflate-cut.tif", b"\x00" + tiff_deflate_cut())
    # The stream decoder's: byte 0 is the piece size less one.
    write("jpeg_stream", "hostile-tem-hides-frame.jpg", b"\xff" + tem)
    write("jpeg_stream", "hostile-no-data.jpg", b"\xff" + empty)
    # The MP3 source's, whose cover the media plug-in decodes.
    with open(os.path.join(corpus, "mp3_source", "frames-only.mp3"), "rb") as source:
        frames = source.read()[:1024]
    write("mp3_source", "hostile-cover-no-rows.mp3", id3_cover_mp3(png_no_rows(), frames))
    # The RAW decoder's.
    os.makedirs(os.path.join(corpus, "raw_decoder"), exist_ok=True)
    write("raw_decoder", "hostile-dng-no-sensor-data.dng", dng(20000, 20000, 0))
    # The same at 6000 x 6000, which the tests decode through the host.
    write("raw_decoder", "hostile-dng-6000-no-sensor-data.dng", dng(6000, 6000, 0))
    write("raw_decoder", "dng-32x32.dng", dng(32, 32, 32, 16))
    write("raw_decoder", "dng-odd-34x18.dng", dng(34, 18, 18, 18))
    write("raw_decoder", "dng-cut.dng", dng(64, 64, 40, 16))
    plain, _ = tiff([(256, 4, [4]), (257, 4, [4]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (273, 4, [0]),
                     (277, 3, [1]), (278, 4, [4]), (279, 4, [16])])
    write("raw_decoder", "plain-tiff.tif", plain + b"\x40" * 16)


if __name__ == "__main__":
    main()
