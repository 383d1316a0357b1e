#!/usr/bin/env python3
"""Writes hand-made hostile files: pictures, songs, a movie and RAW files of a
few hundred bytes to a few megabytes whose headers claim far more than their
data holds (pictures of a gigabyte, a million samples, a cover inflated a
thousand times), each of a kind that once cost a gigabyte or seconds on one
of the program's decoding roads.

Usage:
  tests/support/write_hostile_files.py [CORPUS]   the seeds, into fuzz/corpus
                                                  (or CORPUS); each lands in
                                                  the folder of a fuzzer that
                                                  reads it, small kin of the
                                                  full files
  tests/support/write_hostile_files.py --files DIR
                                                  every hostile file at full
                                                  size, for the budget test
                                                  and the benchmark
  tests/support/write_hostile_files.py --raw-files DIR
                                                  only the RAW files of them

Needs cjpeg (libjpeg-turbo-progs) for the JPEG tables some files borrow.
"""

import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

import write_xbase


# JPEG ------------------------------------------------------------------------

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


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", 2 + len(payload)) + payload


def flat_quantisation():
    return segment(0xDB, b"\x00" + b"\x01" * 64)


def start_of_frame(marker, width, height, components):
    """A frame of `components` components, each sampled 1 x 1 with table 0."""
    payload = struct.pack(">BHHB", 8, height, width, components)
    for index in range(components):
        payload += bytes([index + 1, 0x11, 0])
    return segment(marker, payload)


def start_of_scan(components, first, last, approximation=0):
    """A scan header over component ids `components`, each with tables 0."""
    payload = bytes([len(components)])
    for component in components:
        payload += bytes([component, 0x00])
    return segment(0xDA, payload + bytes([first, last, approximation]))


class BitWriter:
    """Huffman-coded bits, most significant first, with 0xFF stuffed."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        for shift in range(bits - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = 0
                self.count = 0

    def bytes(self):
        while self.count:
            self.put(1, 1)
        return bytes(self.out)


# An AC table whose 4-bit codes 0 to 14 stand for the end-of-band runs EOB0 to
# EOB14 (symbols 0x00 to 0xE0): any number of blocks costs a few bits.
END_OF_BANDS = segment(0xC4, b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(n << 4 for n in range(15)))
# A DC table whose only code, "0", stands for a difference of nothing.
NO_DIFFERENCE = segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")


def end_of_band_runs(blocks):
    """An AC-first scan's data that ends the bands of `blocks` blocks in runs."""
    bits = BitWriter()
    while blocks:
        run = min(blocks, 32767)
        size = run.bit_length() - 1
        bits.put(size, 4)
        bits.put(run - (1 << size), size)
        blocks -= run
    return bits.bytes()


def jpeg_arithmetic_no_data(side, components, progressive=False):
    """An arithmetic-coded frame (SOF9, or SOF10 progressive) and one scan
    header without entropy data: the arithmetic decoder reads zeros at a
    marker without the warning the Huffman decoder gives."""
    out = b"\xff\xd8" + flat_quantisation() + start_of_frame(0xCA if progressive else 0xC9, side, side, components)
    ids = list(range(1, components + 1))
    out += start_of_scan(ids, 0, 0) if progressive else start_of_scan(ids, 0, 63)
    return out + b"\xff\xd9"


def jpeg_progressive_ac_only(side, components):
    """A progressive frame of 4:4:4 components whose only scans end every
    band of every block: coefficient buffers of the whole frame, filled by
    a few hundred bytes."""
    out = b"\xff\xd8" + flat_quantisation() + start_of_frame(0xC2, side, side, components) + END_OF_BANDS
    runs = end_of_band_runs((side // 8) * (side // 8))
    for component in range(1, components + 1):
        out += start_of_scan([component], 1, 63) + runs
    return out + b"\xff\xd9"


def jpeg_progressive_many_scans(side, scans):
    """A grey progressive picture: a DC scan of no differences, then the same
    AC scan, ending every band, `scans` times: each scan is an output pass."""
    blocks = (side // 8) * (side // 8)
    out = b"\xff\xd8" + flat_quantisation() + start_of_frame(0xC2, side, side, 1) + NO_DIFFERENCE + END_OF_BANDS
    zeros = BitWriter()
    for _ in range(blocks):
        zeros.put(0, 1)
    out += start_of_scan([1], 0, 0) + zeros.bytes()
    out += (start_of_scan([1], 1, 63) + end_of_band_runs(blocks)) * scans
    return out + b"\xff\xd9"


def jpeg_huge_behind_markers(side):
    """Restart, TEM, DNL and DRI markers and stray bytes before a frame of
    side x side, then a second frame, which the library refuses."""
    out = b"\xff\xd8\xff\xd0\xff\xd7\xff\x01" + segment(0xDC, struct.pack(">H", 16)) + segment(0xDD, b"\x00\x01")
    out += b"\x00\x00\xff\x00" + flat_quantisation() + start_of_frame(0xC0, side, side, 1)
    return out + start_of_frame(0xC0, 16, 16, 1) + b"\xff\xd9"


# PNG -------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_header(width, height, depth, colour, interlace=0):
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                                   interlace))


def png_no_rows(side=16384):
    """An RGB PNG claiming side x side whose image data holds a few bytes of one row."""
    data = zlib.compressobj().compress(b"\x00" * 64)  # an unfinished stream
    return png_header(side, side, 8, 2) + png_chunk(b"IDAT", data + b"\x78") + png_chunk(b"IEND", b"")


def png_empty_data_chain(side, count):
    """A grey PNG of side x side whose data comes after `count` empty IDATs."""
    data = zlib.compressobj().compress(b"\x00" * 64)
    return (png_header(side, side, 8, 0) + png_chunk(b"IDAT", b"") * count + png_chunk(b"IDAT", data)
            + png_chunk(b"IEND", b""))


def adam7_passes(width, height):
    """The width and height of each of Adam7's seven passes."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    return [(max(0, (width - x + dx - 1) // dx), max(0, (height - y + dy - 1) // dy)) for x, y, dx, dy in passes]


def png_interlaced_first_passes(side, passes):
    """A grey Adam7 picture of side x side whose data holds the first
    `passes` passes (of zeros) and then ends: rows far apart, written sparsely."""
    deflate = zlib.compressobj(9)
    data = b""
    for width, height in adam7_passes(side, side)[:passes]:
        row = b"\x00" * (width + 1)
        data += b"".join(deflate.compress(row) for _ in range(height))
    data += deflate.flush(zlib.Z_SYNC_FLUSH)
    return png_header(side, side, 8, 0, 1) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def png_animated(frames, side=16384):
    """A 1 x 1 picture whose animation control then claims `frames` frames
    of side x side, each with a little data."""
    out = png_header(1, 1, 8, 0) + png_chunk(b"acTL", struct.pack(">II", frames + 1, 0))
    out += png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", 0, 1, 1, 0, 0, 1, 1, 0, 0))
    out += png_chunk(b"IDAT", zlib.compress(b"\x00\x00"))
    rows = zlib.compress(b"\x00" * (side + 1) * 4)
    for index in range(frames):
        out += png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", 2 * index + 1, side, side, 0, 0, 1, 1, 0, 0))
        out += png_chunk(b"fdAT", struct.pack(">I", 2 * index + 2) + rows)
    return out + png_chunk(b"IEND", b"")


# TIFF and DNG ----------------------------------------------------------------

def tiff(entries, data=b"", data_at=None):
    """A little-endian TIFF with one directory of (tag, type, values) entries;
    values that do not fit in four bytes follow the directory."""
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


def tiff_shared_strips(side, rows_per_strip):
    """A grey TIFF of side x side whose strips all point at one small Deflate
    stream of a strip of zeros: a few kilobytes fill the whole picture."""
    strips = (side + rows_per_strip - 1) // rows_per_strip
    data = zlib.compress(b"\x00" * side * rows_per_strip, 9)
    head = bytearray(tiff([(256, 4, [side]), (257, 4, [side]), (258, 3, [8]), (259, 3, [8]), (262, 3, [1]),
                           (273, 4, [0]), (277, 3, [1]), (278, 4, [rows_per_strip]), (279, 4, [0]),
                           (284, 3, [1])])[0])
    # The strip tables follow the head; their two entries are pointed at them.
    offsets_at = len(head)
    counts_at = offsets_at + 4 * strips
    for index in range(struct.unpack("<H", head[8:10])[0]):
        at = 10 + 12 * index
        tag = struct.unpack("<H", head[at:at + 2])[0]
        if tag in (273, 279):
            head[at + 4:at + 12] = struct.pack("<II", strips, offsets_at if tag == 273 else counts_at)
    data_at = counts_at + 4 * strips
    return bytes(head) + struct.pack("<I", data_at) * strips + struct.pack("<I", len(data)) * strips + data


def tiff_many_pages(pages):
    """A 1 x 1 grey picture, then `pages` directories chained after it."""
    def directory(next_at):
        entries = [(256, 4, 1), (257, 4, 1), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 8), (277, 3, 1),
                   (278, 4, 1), (279, 4, 1)]
        out = struct.pack("<H", len(entries))
        for tag, kind, value in entries:
            out += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3
                                                        else struct.pack("<I", value))
        return out + struct.pack("<I", next_at)
    size = len(directory(0))
    out = b"II*\x00" + struct.pack("<I", 10) + b"\x80\x00"
    for index in range(pages):
        out += directory(10 + (index + 1) * size if index + 1 < pages else 0)
    return out


def dng(width, height, rows, strip_rows=None, compression=1, data=None):
    """A DNG of an RGGB sensor, 16 bits a value, with `rows` rows of sensor
    data in the file whatever its height claims (or the given data)."""
    strip_rows = strip_rows or height
    if data is None:
        data = bytes((x * 7) & 0xFF for x in range(width * 2 * rows))
    count = width * 2 * height if compression == 1 else len(data)

    def build(offset):
        def text(value):
            return list(value.encode() + b"\x00")
        return tiff([(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [16]), (259, 3, [compression]),
                     (262, 3, [32803]), (271, 2, text("Tulk")), (272, 2, text("Synthetic")),
                     (273, 4, [offset]), (277, 3, [1]), (278, 4, [strip_rows]),
                     (279, 4, [count]), (284, 3, [1]), (33421, 3, [2, 2]),
                     (33422, 1, [0, 1, 1, 2]), (50706, 1, [1, 4, 0, 0]),
                     (50708, 2, text("Tulk Synthetic")),
                     (50721, 10, [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)]),
                     (50728, 5, [(1, 2), (1, 1), (7, 10)]), (50778, 3, [21])])[0]
    head = build(0)
    return build(len(head)) + data


def dng_lying(side, compression=1):
    """A DNG of side x side whose one strip claims all of the sensor and
    holds a kilobyte (uncompressed, or lossless JPEG with compression 7)."""
    return dng(side, side, 0, compression=compression, data=bytes((x * 7) & 0xFF for x in range(1024)))


def sony_arw(width, height, size=4096):
    """A Sony ARW of the first Sony coding (Huffman-coded differences, a
    column at a time) claiming width x height over `size` bytes of data."""
    data = bytes((x * 37 + 11) & 0xFF for x in range(size))

    def build(offset):
        def text(value):
            return list(value.encode() + b"\x00")
        return tiff([(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [12]), (259, 3, [32767]),
                     (262, 3, [32803]), (271, 2, text("SONY")), (272, 2, text("DSLR-A200")), (273, 4, [offset]),
                     (277, 3, [1]), (278, 4, [height]), (279, 4, [len(data)]), (284, 3, [1]), (33421, 3, [2, 2]),
                     (33422, 1, [0, 1, 1, 2])])[0]
    head = build(0)
    return build(len(head)) + data


def flat_jpeg(side):
    """A side x side grey baseline JPEG made by cjpeg."""
    with tempfile.TemporaryDirectory() as folder:
        ppm = os.path.join(folder, "in.ppm")
        with open(ppm, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (side, side) + b"\x80" * (side * side * 3))
        return subprocess.run(["cjpeg", "-baseline", "-quality", "75", ppm], check=True,
                              capture_output=True).stdout


def lossy_dng(width, height, tile):
    """A lossy DNG (JPEG tiles of a linear picture) of width x height whose
    tiles all point at one small JPEG tile."""
    jpeg = flat_jpeg(tile)
    tiles = ((width + tile - 1) // tile) * ((height + tile - 1) // tile)

    def build(offset):
        def text(value):
            return list(value.encode() + b"\x00")
        return tiff([(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [8, 8, 8]), (259, 3, [34892]),
                     (262, 3, [34892]), (271, 2, text("Tulk")), (272, 2, text("Synthetic")), (277, 3, [3]),
                     (284, 3, [1]), (322, 4, [tile]), (323, 4, [tile]), (324, 4, [offset] * tiles),
                     (325, 4, [len(jpeg)] * tiles), (50706, 1, [1, 4, 0, 0]), (50708, 2, text("Tulk Synthetic")),
                     (50721, 10, [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)]),
                     (50728, 5, [(1, 1), (1, 1), (1, 1)]), (50778, 3, [21])])[0]
    head = build(0)
    return build(len(head)) + jpeg


# Other pictures --------------------------------------------------------------

def bmp_short(side):
    """A 1-bit BMP of side x side with 64 bytes of rows."""
    header = b"BM" + struct.pack("<IHHI", 54 + 64, 0, 0, 54)
    return header + struct.pack("<IiiHHIIiiII", 40, side, side, 1, 1, 0, 0, 2835, 2835, 0, 0) + b"\x00" * 64


def gif_huge():
    """A GIF whose screen and picture claim 65535 x 65535 over one code."""
    return (b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b"\x2c"
            + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) + b"\x08\x02\x4c\x01\x00\x3b")


def tga_run_length_garbage(width, height):
    """A grey run-length TGA of width x height holding as many bytes as a
    size check wants (a byte for 128 pixels), all of them raw one-pixel
    packets: the rows run out after a few."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 11, 0, 0, 0, 0, 0, width, height, 8, 0x20)
    return header + b"\x00" * (width * height // 128)


def psd_packbits_garbage(width, height):
    """A grey PackBits PSD of width x height whose row counts fit and whose
    rows are no-op bytes."""
    header = b"8BPS" + struct.pack(">H", 1) + b"\x00" * 6 + struct.pack(">HIIHH", 1, height, width, 8, 1)
    header += struct.pack(">III", 0, 0, 0) + struct.pack(">H", 1)
    runs = (width + 127) // 128
    counts = struct.pack(">H", 2 * runs) * height
    return header + counts + b"\x80" * (2 * runs * height + 16)


def pict_frame_only(side):
    """A PICT whose frame is side x side and which draws nothing."""
    half = side // 2
    body = struct.pack(">H", 0) + struct.pack(">hhhh", -half, -half, half, half) + b"\x00\x11\x02\xff"
    return b"\x00" * 512 + body + b"\x0c\x00" + b"\x00" * 24 + b"\x00\xff"


def wmf_placeable(side):
    """A placeable WMF whose frame is side x side and which holds only its end."""
    head = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, side, side, 96, 0, 0)
    return head + struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0) + struct.pack("<IH", 3, 0)


def emf_frame(side, stretched_pixel=False):
    """An EMF whose bounds are side x side: empty, or drawing one pixel
    stretched over the whole frame."""
    header = struct.pack("<II", 1, 108) + struct.pack("<iiii", 0, 0, side - 1, side - 1)
    header += struct.pack("<iiii", 0, 0, 1, 1) + b" EMF" + struct.pack("<IIIHH", 0x10000, 0, 3, 0, 0)
    header = header.ljust(108, b"\x00")
    records = b""
    if stretched_pixel:
        info = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 32, 0, 4, 0, 0, 0, 0)
        pixel = b"\x10\x20\x30\x00"
        fixed = 80
        record = struct.pack("<II", 81, fixed + len(info) + len(pixel))
        record += struct.pack("<iiii", 0, 0, side - 1, side - 1) + struct.pack("<ii", 0, 0)
        record += struct.pack("<iiii", 0, 0, 1, 1)
        record += struct.pack("<IIII", fixed, len(info), fixed + len(info), len(pixel))
        record += struct.pack("<II", 0, 0x00CC0020) + struct.pack("<ii", side, side)
        records += record + info + pixel
    return header + records + struct.pack("<IIIII", 14, 20, 0, 0, 20)


# MP3 -------------------------------------------------------------------------

def syncsafe(value):
    return bytes([(value >> 21) & 0x7F, (value >> 14) & 0x7F, (value >> 7) & 0x7F, value & 0x7F])


def silent_frames(count=8):
    """MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz, of silence."""
    return (b"\xff\xfb\x90\x00" + b"\x00" * 413) * count


def id3_tag(frames, version=3, flags=0):
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(frames)) + frames


def cover_frame(picture, version=3):
    body = b"\x00image/png\x00\x03\x00" + picture
    size = syncsafe(len(body)) if version == 4 else struct.pack(">I", len(body))
    return b"APIC" + size + b"\x00\x00" + body


def id3_cover_mp3(picture, frames):
    """An ID3v2.3 tag whose attached picture is `picture`, then MPEG frames."""
    return id3_tag(cover_frame(picture)) + frames


def mp3_cover(picture, version=3, frames=8):
    return id3_tag(cover_frame(picture, version), version) + silent_frames(frames)


def mp3_unsynchronised_cover(picture):
    """A cover in a tag flagged unsynchronised, its 0xFF bytes stuffed."""
    body = b"\x00image/png\x00\x03\x00" + picture
    frame_bytes = b"APIC" + struct.pack(">I", len(body)) + b"\x00\x00" + body.replace(b"\xff", b"\xff\x00")
    return id3_tag(frame_bytes, 3, 0x80) + silent_frames()


def mp3_nested(depth, picture, frames=8):
    """A song whose cover is a song whose cover ... is the picture."""
    inner = mp3_cover(picture, frames=frames)
    for _ in range(depth):
        inner = mp3_cover(inner, frames=frames)
    return inner


def mp3_oversized_cover():
    """A cover frame claiming 2 GiB with a few bytes behind it."""
    body = b"\x00image/png\x00\x03\x00\x89PNG"
    return id3_tag(b"APIC" + struct.pack(">I", 0x7FFFFFFF) + b"\x00\x00" + body) + silent_frames()


def mp3_compressed_claims(count):
    """Cover frames flagged compressed, each claiming 16 MiB inflated, whose
    zlib data is broken at once."""
    body = struct.pack(">I", 16 << 20) + b"\x78\x9c\x00"
    return id3_tag((b"APIC" + struct.pack(">I", len(body)) + b"\x00\x80" + body) * count) + silent_frames()


# Movie -----------------------------------------------------------------------

def atom(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_atom(kind, flags, payload):
    return atom(kind, struct.pack(">I", flags) + payload)


UNITY = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)


def movie_claiming_samples(samples, first=b"ftyp"):
    """A QuickTime movie of one 16 x 16 raw video track whose tables claim
    `samples` samples of a byte in one chunk, over 64 bytes of data: an index
    entry for each would be made. `first` names the first box, which the
    demultiplexer skips when it does not know it."""
    header = full_atom(b"mvhd", 0, struct.pack(">IIII", 0, 0, 1000, 1000) + b"\x00\x01\x00\x00\x01\x00"
                       + b"\x00" * 10 + UNITY + b"\x00" * 24 + struct.pack(">I", 2))
    track = full_atom(b"tkhd", 3, struct.pack(">IIIII", 0, 0, 1, 0, 1000) + b"\x00" * 16 + UNITY
                      + struct.pack(">II", 16 << 16, 16 << 16))
    media = full_atom(b"mdhd", 0, struct.pack(">IIII", 0, 0, 1000, 1000) + struct.pack(">HH", 0x55C4, 0))
    handler = full_atom(b"hdlr", 0, struct.pack(">I", 0) + b"vide" + b"\x00" * 12 + b"v\x00")
    entry = (b"\x00" * 6 + struct.pack(">H", 1) + b"\x00" * 16 + struct.pack(">HH", 16, 16)
             + struct.pack(">II", 0x480000, 0x480000) + struct.pack(">IH", 0, 1) + b"\x00" * 32
             + struct.pack(">Hh", 24, -1))
    tables = atom(b"stbl", full_atom(b"stsd", 0, struct.pack(">I", 1) + atom(b"raw ", entry))
                  + full_atom(b"stts", 0, struct.pack(">III", 1, samples, 1))
                  + full_atom(b"stsc", 0, struct.pack(">IIII", 1, 1, samples, 1))
                  + full_atom(b"stsz", 0, struct.pack(">II", 1, samples))
                  + full_atom(b"stco", 0, struct.pack(">II", 1, 0)))
    information = atom(b"minf", full_atom(b"vmhd", 1, b"\x00" * 8)
                       + atom(b"dinf", full_atom(b"dref", 0, struct.pack(">I", 1) + full_atom(b"url ", 1, b"")))
                       + tables)
    movie = atom(b"moov", header + atom(b"trak", track + atom(b"mdia", media + handler + information)))
    return atom(first, b"qt  " + struct.pack(">I", 0x200) + b"qt  ") + movie + atom(b"mdat", b"\x00" * 64)


class BitReader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def bit(self):
        value = (self.data[self.at >> 3] >> (7 - (self.at & 7))) & 1
        self.at += 1
        return value

    def bits(self, count):
        value = 0
        for _ in range(count):
            value = value << 1 | self.bit()
        return value

    def golomb(self):
        zeros = 0
        while self.bit() == 0:
            zeros += 1
        return (1 << zeros) - 1 + self.bits(zeros)


def golomb_bits(value):
    code = bin(value + 1)[2:]
    return "0" * (len(code) - 1) + code


def without_emulation_prevention(data):
    return data.replace(b"\x00\x00\x03", b"\x00\x00")


def with_emulation_prevention(data):
    out = bytearray()
    zeros = 0
    for byte in data:
        if zeros >= 2 and byte <= 3:
            out.append(3)
            zeros = 0
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


# A one-frame 16 x 16 grey H.264 baseline stream as x264 writes it, without
# its SEI: sequence and picture parameter sets and the IDR slice.
SMALL_SPS = bytes.fromhex("6742c00ada7b011000000300100000030020f1226a")
SMALL_PPS = bytes.fromhex("68ce0fc8")
SMALL_IDR = bytes.fromhex("6588843a26280e")


def sps_with_size(sps, mb_columns, mb_rows):
    """The baseline sequence parameter set `sps` with its picture size in
    macroblocks replaced, the bits after it kept."""
    payload = without_emulation_prevention(sps[4:])
    reader = BitReader(payload)
    head = "".join(golomb_bits(reader.golomb()) for _ in range(2))  # set id, frame number bits
    order = reader.golomb()
    head += golomb_bits(order)
    if order == 0:
        head += golomb_bits(reader.golomb())
    assert order != 1, "x264 writes no order type 1"
    head += golomb_bits(reader.golomb()) + str(reader.bit())  # reference frames, gaps
    reader.golomb()
    reader.golomb()
    head += golomb_bits(mb_columns - 1) + golomb_bits(mb_rows - 1)
    tail = "".join(str(reader.bit()) for _ in range(len(payload) * 8 - reader.at))
    bits = head + tail.rstrip("0")  # the stop bit is tail's last 1
    bits += "0" * (-len(bits) % 8)
    body = int(bits, 2).to_bytes(len(bits) // 8, "big")
    return sps[:4] + with_emulation_prevention(body)


def movie_huge_frame(side=16000):
    """An MP4 of one H.264 frame whose parameter sets claim side x side
    pixels (a frame of 384 MB at 4:2:0) over the seven bytes of a 16 x 16
    frame's slice: a decoder takes the whole frame before it finds the data
    missing."""
    mbs = side // 16
    sps = sps_with_size(SMALL_SPS, mbs, mbs)
    config = (bytes([1, sps[1], sps[2], sps[3], 0xFF, 0xE1]) + struct.pack(">H", len(sps)) + sps
              + bytes([1]) + struct.pack(">H", len(SMALL_PPS)) + SMALL_PPS)
    sample = struct.pack(">I", len(SMALL_IDR)) + SMALL_IDR
    header = full_atom(b"mvhd", 0, struct.pack(">IIII", 0, 0, 1000, 1000) + b"\x00\x01\x00\x00\x01\x00"
                       + b"\x00" * 10 + UNITY + b"\x00" * 24 + struct.pack(">I", 2))
    track = full_atom(b"tkhd", 3, struct.pack(">IIIII", 0, 0, 1, 0, 1000) + b"\x00" * 16 + UNITY
                      + struct.pack(">II", side << 16, side << 16))
    media = full_atom(b"mdhd", 0, struct.pack(">IIII", 0, 0, 1000, 1000) + struct.pack(">HH", 0x55C4, 0))
    handler = full_atom(b"hdlr", 0, struct.pack(">I", 0) + b"vide" + b"\x00" * 12 + b"v\x00")
    entry = (b"\x00" * 6 + struct.pack(">H", 1) + b"\x00" * 16 + struct.pack(">HH", side, side)
             + struct.pack(">II", 0x480000, 0x480000) + struct.pack(">IH", 0, 1) + b"\x00" * 32
             + struct.pack(">Hh", 24, -1) + atom(b"avcC", config))
    first = b"ftyp"
    start = atom(first, b"isom" + struct.pack(">I", 0x200) + b"isomavc1")
    data = atom(b"mdat", sample)

    def build(offset):
        tables = atom(b"stbl", full_atom(b"stsd", 0, struct.pack(">I", 1) + atom(b"avc1", entry))
                      + full_atom(b"stts", 0, struct.pack(">III", 1, 1, 1000))
                      + full_atom(b"stsc", 0, struct.pack(">IIII", 1, 1, 1, 1))
                      + full_atom(b"stsz", 0, struct.pack(">III", 0, 1, len(sample)))
                      + full_atom(b"stco", 0, struct.pack(">II", 1, offset)))
        information = atom(b"minf", full_atom(b"vmhd", 1, b"\x00" * 8)
                           + atom(b"dinf", full_atom(b"dref", 0, struct.pack(">I", 1) + full_atom(b"url ", 1, b"")))
                           + tables)
        return atom(b"moov", header + atom(b"trak", track + atom(b"mdia", media + handler + information)))

    # The sample's bytes follow the movie box and the data box's header.
    offset = len(start) + len(build(0)) + 8
    return start + build(offset) + data


# The files -------------------------------------------------------------------

def jpeg_progressive_coefficient_scans(side, scans):
    """A grey progressive picture: a DC scan of no differences, then `scans`
    AC scans of one coefficient each, every band ended: each scan is an
    output pass over the whole frame for a few bytes."""
    blocks = (side // 8) * (side // 8)
    out = b"\xff\xd8" + flat_quantisation() + start_of_frame(0xC2, side, side, 1) + NO_DIFFERENCE + END_OF_BANDS
    zeros = BitWriter()
    for _ in range(blocks):
        zeros.put(0, 1)
    out += start_of_scan([1], 0, 0) + zeros.bytes()
    for index in range(scans):
        coefficient = 1 + index % 63
        out += start_of_scan([1], coefficient, coefficient) + end_of_band_runs(blocks)
    return out + b"\xff\xd9"


def png_narrow_tall(width, height):
    """A 1-bit grey PNG of width x height whose rows of zeros deflate a
    thousand times: a narrow picture of millions of rows in a few KB."""
    row = b"\x00" * (1 + (width + 7) // 8)
    deflate = zlib.compressobj(9)
    data = b"".join(deflate.compress(row * 65536) for _ in range(height // 65536))
    data += deflate.compress(row * (height % 65536)) + deflate.flush()
    return png_header(width, height, 1, 0) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def png_inflating_texts(chunks, megabytes):
    """A 1 x 1 grey PNG, then `chunks` compressed text chunks (zTXt and iTXt
    in turn) of `megabytes` each once inflated, which no picture needs."""
    text = zlib.compress(b" " * (megabytes << 20), 9)
    out = png_header(1, 1, 8, 0)
    for index in range(chunks):
        if index % 2:
            out += png_chunk(b"iTXt", b"Comment\x00\x01\x00\x00\x00" + text)
        else:
            out += png_chunk(b"zTXt", b"Comment\x00\x00" + text)
    return out + png_chunk(b"IDAT", zlib.compress(b"\x00\x00")) + png_chunk(b"IEND", b"")


def tiff_one_column(height):
    """A grey TIFF one pixel wide and `height` tall in one Deflate strip."""
    data = zlib.compress(b"\x00" * height, 9)
    def build(offset):
        return tiff([(256, 4, [1]), (257, 4, [height]), (258, 3, [8]), (259, 3, [8]), (262, 3, [1]),
                     (273, 4, [offset]), (277, 3, [1]), (278, 4, [height]), (279, 4, [len(data)]),
                     (284, 3, [1])])[0]
    head = build(0)
    return build(len(head)) + data


def tiff_g4_blank(side):
    """A bilevel TIFF of side x side in CCITT Group 4: every row white as the
    one above it, one bit a row, so that a kilobyte claims a page of tens of
    megapixels."""
    out = bytearray()
    value = 0
    count = 0
    # Vertical mode 0 ("1") for every row, then the end of the facsimile
    # block (two EOLs); no 0xFF stuffing in a fax stream.
    stream = [(1, 1)] * side + [(1, 12), (1, 12)]
    for code, length in stream:
        for shift in range(length - 1, -1, -1):
            value = (value << 1) | ((code >> shift) & 1)
            count += 1
            if count == 8:
                out.append(value)
                value = count = 0
    if count:
        out.append(value << (8 - count))
    data = bytes(out)
    def build(offset):
        return tiff([(256, 4, [side]), (257, 4, [side]), (258, 3, [1]), (259, 3, [4]), (262, 3, [0]),
                     (273, 4, [offset]), (277, 3, [1]), (278, 4, [side]), (279, 4, [len(data)]),
                     (284, 3, [1])])[0]
    head = build(0)
    return build(len(head)) + data


def tiff_jpeg_tiles_no_data(side, tile=256):
    """A grey TIFF of side x side in JPEG-compressed tiles that all point at
    one tile stream with a frame and a scan header and no data."""
    tiles = (side // tile) * (side // tile)
    stream = (b"\xff\xd8" + flat_quantisation() + start_of_frame(0xC0, tile, tile, 1) + NO_DIFFERENCE
              + END_OF_BANDS + start_of_scan([1], 0, 63) + b"\xff\xd9")
    head = bytearray(tiff([(256, 4, [side]), (257, 4, [side]), (258, 3, [8]), (259, 3, [7]), (262, 3, [1]),
                           (277, 3, [1]), (284, 3, [1]), (322, 4, [tile]), (323, 4, [tile]), (324, 4, [0]),
                           (325, 4, [0])])[0])
    offsets_at = len(head)
    counts_at = offsets_at + 4 * tiles
    for index in range(struct.unpack("<H", head[8:10])[0]):
        at = 10 + 12 * index
        tag = struct.unpack("<H", head[at:at + 2])[0]
        if tag in (324, 325):
            head[at + 4:at + 12] = struct.pack("<II", tiles, offsets_at if tag == 324 else counts_at)
    data_at = counts_at + 4 * tiles
    return bytes(head) + struct.pack("<I", data_at) * tiles + struct.pack("<I", len(stream)) * tiles + stream


def full_files():
    """Every hostile file at full size: (name, bytes). The names say the
    kind (their extension), what the header claims and what is there."""
    empty = jpeg_no_data()
    return [
        ("jpeg-arith-no-data-8192-3c.jpg", jpeg_arithmetic_no_data(8192, 3)),
        ("jpeg-arith-no-data-16384-3c.jpg", jpeg_arithmetic_no_data(16384, 3)),
        ("jpeg-arith-prog-no-data-8192-3c.jpg", jpeg_arithmetic_no_data(8192, 3, True)),
        ("jpeg-prog-ac-only-8192-444.jpg", jpeg_progressive_ac_only(8192, 3)),
        ("jpeg-prog-ac-only-16384-444.jpg", jpeg_progressive_ac_only(16384, 3)),
        ("jpeg-prog-many-scans-2048-5000.jpg", jpeg_progressive_many_scans(2048, 5000)),
        ("jpeg-prog-many-scans-2048-13000.jpg", jpeg_progressive_many_scans(2048, 13000)),
        ("jpeg-no-data-16000.jpg", empty),
        ("jpeg-tem-hides-frame-16000.jpg", jpeg_tem_hides_frame()),
        ("jpeg-huge-behind-markers-16000.jpg", jpeg_huge_behind_markers(16000)),
        ("png-adam7-1-pass-8192.png", png_interlaced_first_passes(8192, 1)),
        ("png-adam7-1-pass-16384.png", png_interlaced_first_passes(16384, 1)),
        ("png-adam7-5-passes-16384.png", png_interlaced_first_passes(16384, 5)),
        ("png-no-rows-16384.png", png_no_rows()),
        ("png-empty-data-chain-16384.png", png_empty_data_chain(16384, 20000)),
        ("png-animated-16384-frames.png", png_animated(20)),
        ("emf-16384-empty.emf", emf_frame(16384)),
        ("emf-16384-dib-stretched.emf", emf_frame(16384, True)),
        ("pict-frame-only-16384.pict", pict_frame_only(16384)),
        ("wmf-placeable-16384.wmf", wmf_placeable(16384)),
        ("tga-rle-garbage-16384.tga", tga_run_length_garbage(16384, 16384)),
        ("psd-packbits-garbage-16384.psd", psd_packbits_garbage(16384, 16384)),
        ("bmp-16384-short.bmp", bmp_short(16384)),
        ("gif-65535.gif", gif_huge()),
        ("tiff-shared-strips-16384.tif", tiff_shared_strips(16384, 16)),
        ("tiff-no-strip-16384.tif", tiff_no_strip()),
        ("tiff-deflate-cut-16384.tif", tiff_deflate_cut()),
        ("tiff-many-pages-20000.tif", tiff_many_pages(20000)),
        ("mp3-cover-emf-16384.mp3", mp3_cover(emf_frame(16384))),
        ("mp3-v24-cover-pict-16384.mp3", mp3_cover(pict_frame_only(16384), 4)),
        ("mp3-unsync-cover-wmf-16384.mp3", mp3_unsynchronised_cover(wmf_placeable(16384))),
        ("mp3-nested-3-wmf-16384.mp3", mp3_nested(3, wmf_placeable(16384))),
        ("mp3-cover-no-rows-16384.mp3", mp3_cover(png_no_rows())),
        ("mp3-oversized-cover.mp3", mp3_oversized_cover()),
        ("mp3-compressed-claims-10000.mp3", mp3_compressed_claims(10000)),
        ("mov-claims-2e24-samples.mov", movie_claiming_samples(1 << 24)),
        ("mov-claims-2e26-samples.mov", movie_claiming_samples(1 << 26)),
        ("mov-unknown-first-box-claims-2e24-samples.mov", movie_claiming_samples(1 << 24, b"ft\xf2p")),
        ("mp4-h264-frame-16000x16000.mp4", movie_huge_frame()),
        ("jpeg-prog-100-coefficient-scans-8192.jpg", jpeg_progressive_coefficient_scans(8192, 100)),
        ("png-9x8000000-1-bit.png", png_narrow_tall(9, 8000000)),
        ("png-12-texts-of-8-mb.png", png_inflating_texts(12, 8)),
        ("tiff-1x70000000.tif", tiff_one_column(70000000)),
        ("tiff-jpeg-tiles-no-data-16384.tif", tiff_jpeg_tiles_no_data(16384)),
        ("tiff-g4-blank-8600.tif", tiff_g4_blank(8600)),
    ] + raw_files()


def raw_files():
    """The RAW files among the full files: (name, bytes)."""
    return [
        ("dng-16000-lying-1k.dng", dng_lying(16000)),
        ("dng-16000-ljpeg-lying-1k.dng", dng_lying(16000, 7)),
        ("dng-20000-no-sensor-data.dng", dng(20000, 20000, 0)),
        ("arw-sony-6000x4000-8k.arw", sony_arw(6000, 4000, 8192)),
        # Named as a Canon file: the RAW decoder knows a picture by its bytes.
        ("cr2-lossy-dng-4800x3600-one-tile.cr2", lossy_dng(4800, 3600, 128)),
    ]


def write_seeds(corpus):
    def write(target, name, data):
        os.makedirs(os.path.join(corpus, target), exist_ok=True)
        with open(os.path.join(corpus, target, name), "wb") as out:
            out.write(data)

    tem = jpeg_tem_hides_frame()
    empty = jpeg_no_data()
    # The picture readers' fuzzer: byte 0 picks the reader (0: by sniffing).
    pictures = [
        ("hostile-jpeg-tem-hides-frame.jpg", tem),
        ("hostile-jpeg-no-data.jpg", empty),
        ("hostile-jpeg-arith-no-data-16384.jpg", jpeg_arithmetic_no_data(16384, 3)),
        ("hostile-jpeg-arith-prog-no-data-8192.jpg", jpeg_arithmetic_no_data(8192, 3, True)),
        ("hostile-jpeg-prog-ac-only-16384.jpg", jpeg_progressive_ac_only(16384, 3)),
        ("hostile-jpeg-prog-120-scans-1024.jpg", jpeg_progressive_many_scans(1024, 120)),
        ("hostile-png-no-rows.png", png_no_rows()),
        ("hostile-png-adam7-1-pass-16384.png", png_interlaced_first_passes(16384, 1)),
        ("hostile-tiff-no-strip.tif", tiff_no_strip()),
        ("hostile-tiff-deflate-cut.tif", tiff_deflate_cut()),
        ("hostile-tiff-shared-strips-16384.tif", tiff_shared_strips(16384, 64)),
        ("hostile-emf-16384-dib-stretched.emf", emf_frame(16384, True)),
        ("hostile-pict-frame-only-16384.pict", pict_frame_only(16384)),
        ("hostile-wmf-placeable-16384.wmf", wmf_placeable(16384)),
        ("hostile-tga-rle-garbage-16384x16.tga", tga_run_length_garbage(16384, 16)),
        ("hostile-psd-packbits-garbage-16384x8.psd", psd_packbits_garbage(16384, 8)),
        ("hostile-bmp-16384-short.bmp", bmp_short(16384)),
    ]
    for name, data in pictures:
        write("image_decoders", name, b"\x00" + data)
    # The stream decoder's: byte 0 is the piece size less one.
    write("jpeg_stream", "hostile-tem-hides-frame.jpg", b"\xff" + tem)
    write("jpeg_stream", "hostile-no-data.jpg", b"\xff" + empty)
    write("jpeg_stream", "hostile-arith-no-data-8192.jpg", b"\xff" + jpeg_arithmetic_no_data(8192, 3))
    write("jpeg_stream", "hostile-prog-ac-only-8192.jpg", b"\xff" + jpeg_progressive_ac_only(8192, 3))
    write("jpeg_stream", "hostile-prog-120-scans-1024.jpg", b"\xff" + jpeg_progressive_many_scans(1024, 120))
    # The MP3 source's, whose cover the media plug-in decodes.
    with open(os.path.join(corpus, "mp3_source", "frames-only.mp3"), "rb") as source:
        frames = source.read()[:1024]
    write("mp3_source", "hostile-cover-no-rows.mp3", id3_cover_mp3(png_no_rows(), frames))
    write("mp3_source", "hostile-cover-emf-16384.mp3", mp3_cover(emf_frame(16384)))
    write("mp3_source", "hostile-v24-cover-pict-16384.mp3", mp3_cover(pict_frame_only(16384), 4))
    write("mp3_source", "hostile-unsync-cover-wmf-16384.mp3", mp3_unsynchronised_cover(wmf_placeable(16384)))
    write("mp3_source", "hostile-nested-3-wmf-16384.mp3", mp3_nested(3, wmf_placeable(16384), 1))
    write("mp3_source", "hostile-oversized-cover.mp3", mp3_oversized_cover())
    write("mp3_source", "hostile-compressed-claims-200.mp3", mp3_compressed_claims(200))
    # The movie source's.
    write("movie_source", "hostile-mov-claims-2e24-samples.mov", movie_claiming_samples(1 << 24))
    # The RAW decoder's.
    write("raw_decoder", "hostile-dng-no-sensor-data.dng", dng(20000, 20000, 0))
    # The same at 6000 x 6000, which the tests decode through the host.
    write("raw_decoder", "hostile-dng-6000-no-sensor-data.dng", dng(6000, 6000, 0))
    write("raw_decoder", "hostile-dng-16000-lying-1k.dng", dng_lying(16000))
    write("raw_decoder", "hostile-dng-16000-ljpeg-lying-1k.dng", dng_lying(16000, 7))
    write("raw_decoder", "hostile-arw-sony-2000x1000-1k.arw", sony_arw(2000, 1000, 1024))
    write("raw_decoder", "hostile-cr2-lossy-dng-1024-one-tile.cr2", lossy_dng(1024, 1024, 128))
    write("raw_decoder", "dng-32x32.dng", dng(32, 32, 32, 16))
    write("raw_decoder", "dng-odd-34x18.dng", dng(34, 18, 18, 18))
    write("raw_decoder", "dng-cut.dng", dng(64, 64, 40, 16))
    plain, _ = tiff([(256, 4, [4]), (257, 4, [4]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (273, 4, [0]),
                     (277, 3, [1]), (278, 4, [4]), (279, 4, [16])])
    write("raw_decoder", "plain-tiff.tif", plain + b"\x40" * 16)
    write_road_seeds(corpus, write)


def http_reply(status, headers=(), body=b""):
    head = "HTTP/1.1 %s\r\n" % status + "".join("%s: %s\r\n" % header for header in headers) + "\r\n"
    return head.encode("ascii") + body


def old_table(index, fields, rows, fmt="dbase3", with_memo=False, records=None):
    """The old database fuzzer's input: the conversion step, the memo layout,
    the table's length, the table and its memo, written by the xBase fixture
    writer. `records` overrides the row count the header claims."""
    with tempfile.TemporaryDirectory() as folder:
        table = {"file": "t.dbf", "format": fmt, "fields": fields, "rows": [{"values": row} for row in rows]}
        if with_memo:
            table["memo"] = "t.memo"
        write_xbase.write_table(pathlib.Path(folder), table)
        dbf = bytearray(pathlib.Path(folder, "t.dbf").read_bytes())
        memo = pathlib.Path(folder, "t.memo").read_bytes() if with_memo else b""
    if records is not None:
        struct.pack_into("<I", dbf, 4, records)
    layout = 0 if not with_memo else (2 if fmt == "foxpro" else 1)
    return bytes([index, layout]) + struct.pack("<I", len(dbf)) + bytes(dbf) + memo


def write_road_seeds(corpus, write):
    """Seeds of the fuzzers of the roads that read files from outside: plain
    files of the corpus and the hostile files that each road can take."""
    def seed(target, name):
        with open(os.path.join(corpus, target, name), "rb") as source:
            return source.read()

    jpeg = seed("image_decoders", "jpeg.jpg")[1:]
    progressive = seed("image_decoders", "jpeg-progressive-eighth.jpg")[1:]
    png = seed("image_decoders", "png.png")[1:]
    tif = seed("image_decoders", "tiff.tif")[1:]
    wmf = seed("image_decoders", "wmf-placeable.wmf")[1:]
    arithmetic = jpeg_arithmetic_no_data(16384, 3)
    ac_only = jpeg_progressive_ac_only(16384, 3)
    many_scans = jpeg_progressive_many_scans(1024, 120)
    thumb_scans = jpeg_progressive_many_scans(256, 300)
    adam7 = png_interlaced_first_passes(16384, 1)
    # The picture road: byte 0 the box (bits 0-1) and the turn (bits 2-3).
    for name, first, data in [("jpeg-96-turned.jpg", 0x04, jpeg), ("png-640.png", 0x01, png),
                              ("tiff-2048-half-turn.tif", 0x0A, tif), ("wmf-unbounded.wmf", 0x03, wmf),
                              ("hostile-jpeg-arith-no-data-16384.jpg", 0x03, arithmetic),
                              ("hostile-jpeg-prog-ac-only-16384.jpg", 0x02, ac_only),
                              ("hostile-png-adam7-1-pass-16384.png", 0x03, adam7),
                              ("hostile-emf-16384-dib-stretched.emf", 0x00, emf_frame(16384, True)),
                              ("hostile-tiff-shared-strips-16384.tif", 0x07, tiff_shared_strips(16384, 64))]:
        write("picture_road", name, bytes([first]) + data)
    # The RAW host: byte 0 the box (bits 0-1) and the name (bit 2: .CR2).
    for name, first, data in [("dng-32x32.dng", 0x00, seed("raw_decoder", "dng-32x32.dng")),
                              ("dng-odd-34x18-unbounded.CR2", 0x07, seed("raw_decoder", "dng-odd-34x18.dng")),
                              ("hostile-dng-16000-lying-1k.dng", 0x03, dng_lying(16000)),
                              ("hostile-dng-16000-ljpeg-lying-1k.dng", 0x01, dng_lying(16000, 7)),
                              ("hostile-dng-20000-no-sensor-data.CR2", 0x06, dng(20000, 20000, 0))]:
        write("raw_host", name, bytes([first]) + data)
    # The media plug-in: byte 0 the extension (bits 0-2: mp3 mov mp4 avi wmv
    # m4a mpg wav) and the box (bits 3-4).
    for name, first, data in [("frames-only.mp3", 0x00, seed("mp3_source", "frames-only.mp3")),
                              ("v23-cover.mp3", 0x08, seed("mp3_source", "v23-cover-frames.mp3")),
                              ("mpeg4-16x16.mp4", 0x02, seed("movie_source", "mpeg4-16x16.mp4")),
                              ("rgb24-12x10.mov", 0x19, seed("movie_source", "rgb24-12x10.mov")),
                              ("rawvideo-8x8.avi", 0x03, seed("movie_source", "rawvideo-8x8.avi")),
                              ("hostile-cover-emf-16384.mp3", 0x18, mp3_cover(emf_frame(16384))),
                              ("hostile-compressed-claims-200.mp3", 0x00, mp3_compressed_claims(200)),
                              ("hostile-mov-claims-2e24-samples.mov", 0x01, movie_claiming_samples(1 << 24))]:
        write("media_plugin", name, bytes([first]) + data)
    # The demultiplexing filters: byte 0 bit 0 the reader with decoded pins.
    for name, first, data in [("mpeg4-16x16.mp4", 0, seed("movie_source", "mpeg4-16x16.mp4")),
                              ("mjpeg-pcm-16x16-decoded.mov", 1, seed("movie_source", "mjpeg-pcm-16x16.mov")),
                              ("mp3-audio.mp4", 0, seed("movie_source", "mp3-audio.mp4")),
                              ("avi-huge-frame-size-decoded.avi", 1, seed("movie_source", "avi-huge-frame-size.avi")),
                              ("hostile-mov-claims-2e24-samples.mov", 0, movie_claiming_samples(1 << 24)),
                              ("hostile-mov-unknown-first-box-2e24.mov", 0,
                               movie_claiming_samples(1 << 24, b"ft\xf2p"))]:
        write("demux_filter", name, bytes([first]) + data)
    # The media detector: byte 0 bit 0 an AVI name, bits 1-2 the picture size.
    for name, first, data in [("rawvideo-8x8.avi", 0x01, seed("movie_source", "rawvideo-8x8.avi")),
                              ("mpeg4-16x16.mp4", 0x02, seed("movie_source", "mpeg4-16x16.mp4")),
                              ("rgb24-12x10.mov", 0x06, seed("movie_source", "rgb24-12x10.mov")),
                              ("avi-huge-frame-size.avi", 0x01, seed("movie_source", "avi-huge-frame-size.avi")),
                              ("hostile-mov-claims-2e24-samples.mov", 0x00, movie_claiming_samples(1 << 24))]:
        write("media_det", name, bytes([first]) + data)
    # The transcoder: byte 0 the source's extension (bits 0-2: mov mp4 avi
    # wmv mpg mp3 m4a wav) and the profile (bits 3-4).
    for name, first, data in [("rgb24-12x10.mov", 0x00, seed("movie_source", "rgb24-12x10.mov")),
                              ("mpeg4-16x16.mp4", 0x09, seed("movie_source", "mpeg4-16x16.mp4")),
                              ("rawvideo-8x8.avi", 0x02, seed("movie_source", "rawvideo-8x8.avi")),
                              ("frames-only.mp3", 0x05, seed("mp3_source", "frames-only.mp3")),
                              ("hostile-mov-claims-2e24-samples.mov", 0x00, movie_claiming_samples(1 << 24))]:
        write("transcoder_movie", name, bytes([first]) + data)
    # The chat invitation: byte 0 incoming (bit 0), adult (bit 1), kind
    # (bits 2-3) and a picture sent as Base64 (bit 4) or the text as sent.
    small = small_jpeg()
    for name, first, data in [("jpeg-16-incoming.jpg", 0x11, small), ("jpeg-16-album-outgoing.jpg", 0x14, small),
                              ("jpeg-16-adult.jpg", 0x13, small),
                              ("jpeg-16-as-text.txt", 0x01, __import__("base64").b64encode(small)),
                              ("hostile-jpeg-prog-300-scans-256.jpg", 0x11, thumb_scans),
                              ("hostile-jpeg-arith-no-data-256.jpg", 0x11, jpeg_arithmetic_no_data(256, 1)),
                              ("hostile-jpeg-no-data-16000.jpg", 0x11, jpeg_no_data())]:
        write("chat_invite", name, bytes([first]) + data)
    # The viewer: byte 0 the size asked (bits 0-1) and the road (bits 2-3: a
    # file row by row, a file whole, a cached picture, a cached picture turned).
    for name, first, data in [("jpeg-rows.jpg", 0x01, jpeg), ("png-whole.png", 0x05, png),
                              ("progressive-cached.jpg", 0x0A, progressive), ("jpeg-cached-turned.jpg", 0x0E, jpeg),
                              ("hostile-jpeg-no-data-16000-rows.jpg", 0x01, jpeg_no_data()),
                              ("hostile-jpeg-arith-no-data-8192-rows.jpg", 0x02, jpeg_arithmetic_no_data(8192, 3)),
                              ("hostile-jpeg-prog-120-scans-1024-rows.jpg", 0x03, many_scans),
                              ("hostile-jpeg-prog-ac-only-8192-cached.jpg", 0x09, jpeg_progressive_ac_only(8192, 3)),
                              ("hostile-png-adam7-1-pass-16384-whole.png", 0x05, adam7)]:
        write("image_retrieval", name, bytes([first]) + data)
    # Avatars: the picture as the web server sends it.
    for name, data in [("jpeg.jpg", jpeg), ("png.png", png),
                       ("hostile-jpeg-prog-300-scans-256.jpg", thumb_scans),
                       ("hostile-jpeg-prog-ac-only-2048.jpg", jpeg_progressive_ac_only(2048, 3)),
                       ("hostile-jpeg-arith-no-data-2048.jpg", jpeg_arithmetic_no_data(2048, 3)),
                       ("hostile-png-adam7-1-pass-2048.png", png_interlaced_first_passes(2048, 1))]:
        write("avatar_download", name, data)
    # Pictures served to contacts: byte 0 the size asked.
    for name, first, data in [("jpeg-thumbnail.jpg", 0, jpeg), ("png-640.png", 1, png), ("tiff-2048.tif", 2, tif),
                              ("hostile-jpeg-arith-no-data-16384.jpg", 1, arithmetic),
                              ("hostile-tiff-shared-strips-16384.tif", 2, tiff_shared_strips(16384, 64)),
                              ("hostile-emf-16384-dib-stretched.emf", 3, emf_frame(16384, True))]:
        write("peer_image", name, bytes([first]) + data)
    # The find-alike signature: byte 0 bit 0 a contact's stored thumbnail.
    for name, first, data in [("jpeg-own.jpg", 0, jpeg), ("jpeg-contact.jpg", 1, jpeg), ("png-own.png", 0, png),
                              ("hostile-jpeg-prog-ac-only-16384-own.jpg", 0, ac_only),
                              ("hostile-jpeg-arith-no-data-8192-contact.jpg", 1, jpeg_arithmetic_no_data(8192, 3)),
                              ("hostile-jpeg-prog-120-scans-1024-contact.jpg", 1, many_scans)]:
        write("find_alike", name, bytes([first]) + data)
    # The banner library's HTTP client: byte 0 the job (bits 0-1: GET,
    # conditional GET, size query, download to a file), then the reply.
    text = b"<feed>banner</feed>"
    for name, first, data in [
            ("get-200", 0, http_reply("200 OK", [("Content-Length", len(text))], text)),
            ("conditional-304", 1, http_reply("304 Not Modified", [("Last-Modified", "Sat, 01 Jan 2000 00:00:00 GMT")])),
            ("head-sizes", 2, http_reply("200 OK", [("Content-Length", 123456)])),
            ("download-200", 3, http_reply("200 OK", [("Content-Length", len(text))], text)),
            ("get-chunked", 0, http_reply("200 OK", [("Transfer-Encoding", "chunked")], b"5\r\nhello\r\n0\r\n\r\n")),
            ("hostile-get-claims-16g", 0, http_reply("200 OK", [("Content-Length", 1 << 34)], text)),
            ("hostile-get-over-limit", 0, http_reply("200 OK", [], b"x" * 20000)),
            ("hostile-download-cut", 3, http_reply("200 OK", [("Content-Length", 100000)], text))]:
        write("http_transfer", name, bytes([first]) + data)
    # Licence texts: byte 0 bit 0 two offers, then the reply.
    licence = "Terms \u00e9t\u00e9\n".encode("utf-8")
    for name, first, data in [
            ("one-text", 0, http_reply("200 OK", [("Content-Length", len(licence))], licence)),
            ("two-texts-bom", 1, http_reply("200 OK", [], b"\xef\xbb\xbf" + licence)),
            ("not-found", 0, http_reply("404 Not Found", [("Content-Length", 0)])),
            ("not-utf8", 0, http_reply("200 OK", [], b"\xff\xfe\xfd")),
            ("not-modified", 1, http_reply("304 Not Modified")),
            ("empty", 0, http_reply("200 OK", [("Content-Length", 0)]))]:
        write("license_agreement", name, bytes([first]) + data)
    # Download replies, as sent.
    for name, data in [
            ("200", http_reply("200 OK", [("Content-Length", 5)], b"hello")),
            ("chunked", http_reply("200 OK", [("Transfer-Encoding", "chunked")], b"3\r\nabc\r\n0\r\n\r\n")),
            ("redirect-to-file", http_reply("302 Found", [("Location", "file:///etc/passwd")])),
            ("500", http_reply("500 Internal Server Error", [("Content-Length", 2)], b"no")),
            ("hostile-over-buffer", http_reply("200 OK", [], b"x" * 5000)),
            ("hostile-length-lies", http_reply("200 OK", [("Content-Length", 1 << 40)], b"short")),
            # A redirect in a circle, then one whose status line is folded
            # into a long relative address, on the handle the first left.
            ("hostile-redirect-1-loop", http_reply("302 Found", [("Location", "/avatar.png"), ("Content-Length", 0)])),
            ("hostile-redirect-2-folded", b"HTTP/1.1 302 Fo\x8b\x91\x9b\xf0\n " + b"D" * 39 + b"tc/pacswLocation: "
             + b"D" * 39 + b"tc/pacswd\r\n\r\n")]:
        write("download_reply", name, data)
    # Upload replies: byte 0 bit 0 the XML reply that opens the session,
    # else the reply to the item's PUT.
    start = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><response><UploadSessionStartResponse>"
             "<Endpoint>%s</Endpoint></UploadSessionStartResponse></response></message>")
    for name, first, data in [
            ("put-200", 0, http_reply("200 OK", [("Content-Length", 2)], b"ok")),
            ("put-500-long", 0, http_reply("500 Internal Server Error", [], b"e" * 3000)),
            ("put-continue", 0, b"HTTP/1.1 100 Continue\r\n\r\n" + http_reply("201 Created")),
            ("start-no-endpoint.xml", 1, (start % "").encode()),
            ("start-file-endpoint.xml", 1, (start % "file:///tmp/upload").encode()),
            ("start-closed-port.xml", 1, (start % "http://127.0.0.1:1/upload").encode())]:
        write("upload_reply", name, bytes([first]) + data)
    # The old database: the conversion step, then the table.
    paths = [["LP_PathNam", "C", 207], ["LP_PathGUI", "C", 32]]
    emails = [["EM_Guid", "C", 32], ["EM_Name", "C", 40], ["EM_Address", "C", 80]]
    messages = [["ME_Seq", "C", 4], ["ME_Txt", "M", 10]]
    write("old_database", "local-paths.dbf", old_table(10, paths, [["C:\\Pictures", "P" * 32], ["D:\\", "Q" * 32]]))
    write("old_database", "email-cp1252.dbf",
          old_table(12, emails, [["E" * 32, "M\u00fcller", "mueller@example.com"]]))
    write("old_database", "messages-dbt.dbf", old_table(13, messages, [["0001", "hello"], ["0002", None]], "dbase4", True))
    write("old_database", "messages-fpt.dbf", old_table(13, messages, [["0001", "bonjour"]], "foxpro", True))
    write("old_database", "watched.dbf",
          old_table(11, [["WF_Watched", "C", 32], ["WF_Reason", "C", 4], ["WF_LstDtTm", "C", 19]],
                    [["W" * 32, "0001", "2004-01-01 10:00:00"]]))
    write("old_database", "hostile-email-claims-a-million-rows.dbf",
          old_table(12, emails, [["E" * 32, "Ann", "ann@example.com"]], records=1000000))
    # Package payloads: the folder, the name and the payload.
    for name, data in [("plain", b"Skins\0skin.xml\0<skin/>"), ("root", b"\0readme.txt\0hello"),
                       ("nested-backslashes", b"a\\b\\c\0file.bin\0\x00\x01\x02"),
                       ("hostile-dot-dot", b"..\\..\0escape.txt\0out"),
                       ("hostile-absolute", b"/etc\0passwd\0root"),
                       ("hostile-through-link", b"link\0planted.txt\0out")]:
        write("package_extract", name, data)
    # Package INI files.
    for name, data in [("plain.ini", b"[Package]\nName=Skin\nVersion = '1.2'\n"),
                       ("case-and-quotes.ini", b"[package]\nNAME=\"A\"\n[PACKAGE]\nname=B\n"),
                       ("comments-and-crlf.ini", b"; comment\r\n[S]\r\nkey=value\r\n"),
                       ("no-section.ini", b"key=value\n"),
                       ("hostile-many-sections.ini", b"".join(b"[s%d]\nk=v\n" % i for i in range(300)))]:
        write("profile_file", name, data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] in ("--files", "--raw-files"):
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, data in full_files() if sys.argv[1] == "--files" else raw_files():
            with open(os.path.join(sys.argv[2], name), "wb") as out:
                out.write(data)
        return
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        sys.exit(__doc__)
    write_seeds(sys.argv[1] if len(sys.argv) == 2 else
                os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus"))


if __name__ == "__main__":
    main()
