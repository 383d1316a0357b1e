#include "imaging/LiveImageDecoder.h"

#include "core/ColourMath.h"
#include "core/GaussianResize.h"
#include "imaging/JpegCodec.h"
#include "imaging/LiveImageObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <utility>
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

// The raster turned clockwise by quarter turns (0 to 3).
Raster32 Turn(const Raster32& source, int quarters)
{
    if (quarters == 0)
        return source;
    const bool sideways = quarters % 2 == 1;
    Raster32 turned;
    turned.width = sideways ? source.height : source.width;
    turned.height = sideways ? source.width : source.height;
    turned.bits.resize(source.bits.size());
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            int tx = x;
            int ty = y;
            if (quarters == 1) {
                tx = source.height - 1 - y;
                ty = x;
            } else if (quarters == 2) {
                tx = source.width - 1 - x;
                ty = source.height - 1 - y;
            } else {
                tx = y;
                ty = source.width - 1 - x;
            }
            std::copy_n(source.bits.begin() + static_cast<std::ptrdiff_t>(source.Offset(x, y)), 4,
                        turned.bits.begin() + static_cast<std::ptrdiff_t>(turned.Offset(tx, ty)));
        }
    }
    return turned;
}

} // namespace

std::unique_ptr<CLiveImageObject> CLiveImageDecoder::DecodeToJpeg(const std::string& path,
                                                                  const std::string& transformation, int maxWidth,
                                                                  int maxHeight, int /*flags*/, int quality,
                                                                  int rotation, int /*extra*/) const
{
    if (!transformation.empty() && transformation != kNoTransformation)
        return nullptr;
    const int quarters = NormalizeAngle(rotation) / 90;
    // The box is the turned picture's: before turning, its sides swap.
    const bool sideways = quarters % 2 == 1;
    Raster32 decoded;
    PictureSize fitted;
    if (!DecodeJpegFile(path, sideways ? maxHeight : maxWidth, sideways ? maxWidth : maxHeight, decoded, fitted))
        return nullptr;
    if (decoded.width != fitted.width || decoded.height != fitted.height) {
        Raster32 reduced;
        reduced.bits = ResizeGaussian32(decoded.View(), fitted.width, fitted.height, 1.0);
        reduced.width = fitted.width;
        reduced.height = fitted.height;
        decoded = std::move(reduced);
    }
    const Raster32 turned = Turn(decoded, quarters);
    std::size_t size = 0;
    MallocBytes bytes = EncodeJpeg(turned, quality, size);
    if (!bytes || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto image = std::make_unique<CLiveImageObject>();
    image->SetData(bytes.release(), static_cast<std::uint32_t>(size));
    image->SetWidth(turned.width);
    image->SetHeight(turned.height);
    return image;
}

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
