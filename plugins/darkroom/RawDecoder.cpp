#include "plugins/darkroom/RawDecoder.h"

#include <libraw/libraw.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// LibRaw's state is large; keep it off the stack.
std::unique_ptr<LibRaw> Open(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return nullptr;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // A broken picture fails the decode; the decoder prints nothing to the program's console.
    raw->set_dataerror_handler([](void*, const char*, const int) {}, nullptr);
    raw->set_memerror_handler([](void*, const char*, const char*) {}, nullptr);
    // open_buffer only reads the buffer; its signature is older than const.
    if (raw->open_buffer(const_cast<std::uint8_t*>(data), size) != LIBRAW_SUCCESS)
        return nullptr;
    return raw;
}

RawSizes SizesOf(LibRaw& raw)
{
    const auto& sizes = raw.imgdata.sizes;
    RawSizes result;
    result.width = sizes.width;
    result.height = sizes.height;
    result.lineRepeat = sizes.pixel_aspect > 0 && sizes.pixel_aspect < 1
        ? static_cast<std::uint32_t>(std::lround(1.0 / sizes.pixel_aspect))
        : 1u;
    result.fujiWidth = static_cast<std::uint32_t>(raw.is_fuji_rotated());
    result.flip = sizes.flip;
    result.hasCfa = raw.imgdata.idata.filters != 0;
    return result;
}

} // namespace

bool ComputeRawGeometry(const RawSizes& sizes, RawGeometry& geometry)
{
    RawGeometry result;
    result.border = sizes.trim ? sizes.trim : (sizes.hasCfa && !sizes.documentMode ? 1u : 0u);
    const std::uint32_t b = result.border;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    const std::uint32_t fuji = sizes.fujiWidth;
    if (fuji) {
        if (sizes.height < fuji)
            return false;
        width = static_cast<std::uint64_t>(fuji * M_SQRT2);
        height = static_cast<std::uint64_t>((sizes.height - fuji) * M_SQRT2);
    } else {
        width = sizes.width;
        height = std::uint64_t{sizes.height} * sizes.lineRepeat;
    }
    if ((sizes.flip & 4) || sizes.flip == 90 || sizes.flip == 270)
        std::swap(width, height);
    if (width <= 2u * b || height <= 2u * b || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu)
        return false;
    result.fullWidth = static_cast<std::uint32_t>(width - 2u * b);
    result.fullHeight = static_cast<std::uint32_t>(height - 2u * b);
    result.halfPossible = sizes.hasCfa;
    if (result.halfPossible) {
        if (fuji) {
            const std::uint32_t halfFuji = (fuji + 1) / 2;
            const std::uint32_t halfRows = (sizes.height + 1) / 2;
            result.halfWidth = static_cast<std::uint32_t>(halfFuji * M_SQRT2);
            result.halfHeight = halfRows > halfFuji ? static_cast<std::uint32_t>((halfRows - halfFuji) * M_SQRT2) : 0;
        } else {
            result.halfWidth = (result.fullWidth + 1) / 2 + b;
            result.halfHeight = (result.fullHeight + 1) / 2 + b;
        }
    }
    geometry = result;
    return true;
}

bool IdentifyRaw(const std::uint8_t* data, std::size_t size, RawSizes& sizes)
{
    const auto raw = Open(data, size);
    if (!raw)
        return false;
    sizes = SizesOf(*raw);
    return true;
}

bool IdentifyFromMemory(const std::uint8_t* data, std::size_t size)
{
    return Open(data, size) != nullptr;
}

bool RunRawDecoder(const std::uint8_t* data, std::size_t size, unsigned flags, std::uint8_t* output,
                   std::uint32_t width, std::uint32_t height)
{
    if (!output || width == 0 || height == 0)
        return false;
    const auto raw = Open(data, size);
    if (!raw)
        return false;
    auto& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.half_size = (flags & kRawHalf) ? 1 : 0;
    if (flags & kRawQuick)
        params.user_qual = 0;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int decodedWidth = 0, decodedHeight = 0, colors = 0, bps = 0;
    raw->get_mem_image_format(&decodedWidth, &decodedHeight, &colors, &bps);
    if (bps != 8 || (colors != 3 && colors != 1) || decodedWidth < static_cast<int>(width)
        || decodedHeight < static_cast<int>(height))
        return false;
    const std::size_t stride = static_cast<std::size_t>(decodedWidth) * static_cast<std::size_t>(colors);
    // Left uninitialised: the decoder writes every byte.
    const std::unique_ptr<std::uint8_t[]> decoded(new std::uint8_t[stride * static_cast<std::size_t>(decodedHeight)]);
    if (raw->copy_mem_image(decoded.get(), static_cast<int>(stride), 1) != LIBRAW_SUCCESS)
        return false;
    // Release the decoder's working memory before the last pass.
    raw->recycle();
    const auto left = static_cast<std::size_t>(decodedWidth - static_cast<int>(width)) / 2;
    const auto top = static_cast<std::size_t>(decodedHeight - static_cast<int>(height)) / 2;
    const auto pixelBytes = static_cast<std::size_t>(colors);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = decoded.get() + (top + y) * stride + left * pixelBytes;
        std::uint8_t* to = output + y * std::size_t{width} * 4;
        if (colors == 3) {
            for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 0xFF; // no alpha: opaque, as the host would set it
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, ++from, to += 4) {
                to[0] = to[1] = to[2] = *from;
                to[3] = 0xFF;
            }
        }
    }
    return true;
}
