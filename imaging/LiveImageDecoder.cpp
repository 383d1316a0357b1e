#include "imaging/LiveImageDecoder.h"

#include "imaging/LiveImageObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The height and width of the first start-of-frame segment; false when the
// bytes end before one, or are no JPEG.
bool ReadJpegSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height)
{
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF)
            return false;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const std::size_t segment = static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        if (segment < 2)
            return false;
        // SOF0 to SOF15, but not DHT (C4), JPG (C8) nor DAC (CC).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (segment < 7 || at + 9 > length)
                return false;
            height = bytes[at + 5] << 8 | bytes[at + 6];
            width = bytes[at + 7] << 8 | bytes[at + 8];
            return width > 0 && height > 0;
        }
        if (marker == 0xDA || marker == 0xD9) // scan data or end before any frame
            return false;
        at += 2 + segment;
    }
    return false;
}

} // namespace

std::unique_ptr<CLiveImageObject> CLiveImageDecoder::WrapJpeg(void* bytes, int length) const
{
    int width = 0;
    int height = 0;
    if (!bytes || length <= 0
        || !ReadJpegSize(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length), width, height)) {
        std::free(bytes);
        return nullptr;
    }
    auto image = std::make_unique<CLiveImageObject>();
    image->SetData(bytes, static_cast<std::uint32_t>(length));
    image->SetWidth(width);
    image->SetHeight(height);
    return image;
}

bool CLiveImageDecoder::ProbeJpegFile(const std::string& path, int& width, int& height) const
{
    // Metadata segments come before the frame header; a MiB holds them in
    // any picture a camera or editor writes.
    constexpr std::size_t kHeaderLimit = 1 << 20;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> head(kHeaderLimit);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto length = static_cast<std::size_t>(file.gcount());
    int probedWidth = 0;
    int probedHeight = 0;
    if (!ReadJpegSize(reinterpret_cast<const std::uint8_t*>(head.data()), length, probedWidth, probedHeight))
        return false;
    width = probedWidth;
    height = probedHeight;
    return true;
}
