#pragma once

#include <cstdint>
#include <span>

class Bitmap32;

// The largest picture of an icon file's bytes (a PNG, or a bitmap whose
// height the icon doubles for its mask); false for anything else. Every
// offset and size of the directory is checked against the bytes.
[[nodiscard]] bool DecodeIconBytes(std::span<const std::uint8_t> bytes, Bitmap32& picture);
