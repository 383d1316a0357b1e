#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The check of stored watermarks, which stands on the picture layer.
//
// The input is a watermark record as the database may hold it: its texts
// (name, GUIDs, font text, text), each ended by a zero byte, then its
// numbers, four bytes for an integer and eight for a real (a real that is
// no number reads as 0, as the database stores it). The font text read,
// written and read again is a fixed point, and so is the record; the record
// draws at a small reference size and lays over a small picture without
// harm.
std::string FuzzWatermarkRecord(const std::uint8_t* data, std::size_t size);
