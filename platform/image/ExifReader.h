#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Reads tags of a JPEG's EXIF block over libexif (kept inside ExifReader.cpp).
class ExifReader {
public:
    ExifReader();
    ~ExifReader();
    ExifReader(const ExifReader&) = delete;
    ExifReader& operator=(const ExifReader&) = delete;

    // The block as ImageInfo::exif holds it; false when it does not parse.
    [[nodiscard]] bool Load(std::span<const std::uint8_t> block);
    // When the picture was digitised and taken ("YYYY:MM:DD HH:MM:SS");
    // empty when the block does not say.
    std::string DateTimeDigitized() const;
    std::string DateTimeOriginal() const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
