#include "plugins/darkroom/RawDecoder.h"

#include "plugins/darkroom/PrefaultingRaw.h"

#include "platform/DecodeBudget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The most sensor values a byte of the file yields in the coding of the
// decoders that spend at least a bit on each value: the uncompressed and
// packed layouts and the Huffman codings (lossless JPEG and its kin).
constexpr std::uint64_t kBitCodedValuesPerByte = 8;
constexpr const char* kBitCodedDecoders[] = {
    "packed_dng_load_raw()",   "lossless_dng_load_raw()", "lossless_jpeg_load_raw()", "unpacked_load_raw()",
    "packed_load_raw()",       "eight_bit_load_raw()",    "nikon_load_raw()",         "nikon_14bit_load_raw()",
    "canon_load_raw()",        "pentax_load_raw()",       "sony_arw_load_raw()",      "sony_arw2_load_raw()",
    "fuji_14bit_load_raw()",   "android_loose_load_raw()", "android_tight_load_raw()"};
// Other codings can be denser (deflate, lossy JPEG, runs): a bound no real
// picture comes near, which still refuses a sensor claimed over a few bytes.
constexpr std::uint64_t kDenseValuesPerByte = 4096;
// A decode's allowance: bytes of memory for each byte of its file, and the
// most any file gets.
constexpr std::uint32_t kMemoryPerFileByte = 32;
constexpr std::uint64_t kMostMemory = std::uint64_t{2} << 30;

// LibRaw's state is large; keep it off the stack.
std::unique_ptr<PrefaultingRaw> Open(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return nullptr;
    auto raw = std::make_unique<PrefaultingRaw>(data, size);
    // A broken picture fails the decode; the decoder prints nothing to the program's console.
    raw->set_dataerror_handler([](void*, const char*, const int) {}, nullptr);
    raw->set_memerror_handler([](void*, const char*, const char*) {}, nullptr);
    if (raw->Open() != LIBRAW_SUCCESS)
        return nullptr;
    return raw;
}

std::uint32_t ValuesPerByte(LibRaw& raw)
{
    libraw_decoder_info_t decoder{};
    if (raw.get_decoder_info(&decoder) == LIBRAW_SUCCESS && decoder.decoder_name
        && std::any_of(std::begin(kBitCodedDecoders), std::end(kBitCodedDecoders),
                       [&](const char* name) { return std::strcmp(name, decoder.decoder_name) == 0; }))
        return kBitCodedValuesPerByte;
    return kDenseValuesPerByte;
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
    result.rawWidth = sizes.raw_width;
    result.rawHeight = sizes.raw_height;
    result.valuesPerByte = ValuesPerByte(raw);
    return result;
}

// Whether the file's bytes can fill the sensor the picture claims, at the
// densest the decoder's coding goes; a sensor they cannot fill would be
// unpacked and processed from nothing.
bool DataCanFillSensor(const RawSizes& sizes, std::size_t size)
{
    return std::uint64_t{sizes.rawWidth} * sizes.rawHeight <= std::uint64_t{sizes.valuesPerByte} * size;
}

} // namespace

PackedLayout PlanPackedLayout(std::uint32_t width, std::uint32_t height, std::uint32_t decodedWidth,
                              std::uint32_t decodedHeight, std::uint32_t pixelBytes)
{
    PackedLayout layout;
    layout.pixelBytes = pixelBytes;
    layout.stride = std::size_t{decodedWidth} * pixelBytes;
    layout.left = (decodedWidth - width) / 2;
    layout.top = (decodedHeight - height) / 2;
    // Output pixel (x, y) ends at 4 (width y + x) + 4; the next packed pixel
    // to be read starts at offset + stride (top + y) + p (left + x + 1). The
    // offset must keep the first at or below the second for every pixel; the
    // difference is linear in x and y, so the corners decide.
    std::int64_t offset = 0;
    for (const std::uint32_t y : {0u, height - 1}) {
        for (const std::uint32_t x : {0u, width - 1}) {
            const auto written = 4 * (std::int64_t{width} * y + x) + 4;
            const auto unread = static_cast<std::int64_t>(layout.stride * (layout.top + y)
                                                          + pixelBytes * (layout.left + x + 1));
            offset = std::max(offset, written - unread);
        }
    }
    layout.offset = static_cast<std::size_t>(offset);
    layout.total = std::max(std::size_t{width} * height * 4, layout.offset + layout.stride * decodedHeight);
    return layout;
}

void SpreadPackedPixels(std::uint8_t* buffer, const PackedLayout& layout, std::uint32_t width, std::uint32_t height)
{
    const std::uint8_t* const packed = buffer + layout.offset;
    // Forward, pixel by pixel: each pixel is read before its 4 bytes are
    // written, and the layout keeps every write short of the packed pixels
    // still to be read.
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = packed + (layout.top + y) * layout.stride + layout.left * layout.pixelBytes;
        std::uint8_t* to = buffer + y * std::size_t{width} * 4;
        if (layout.pixelBytes == 3) {
            for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
                const std::uint8_t first = from[0];
                const std::uint8_t second = from[1];
                const std::uint8_t third = from[2];
                to[0] = first;
                to[1] = second;
                to[2] = third;
                to[3] = 0xFF; // no alpha: opaque, as the host would set it
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, ++from, to += 4) {
                const std::uint8_t grey = *from;
                to[0] = to[1] = to[2] = grey;
                to[3] = 0xFF;
            }
        }
    }
}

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

std::uint64_t RawWorkingBytes(const RawSizes& sizes, bool half)
{
    // Two bytes a value; a sensor without a colour pattern keeps up to four
    // values a pixel. The picture keeps four at every (half-size) pixel, and
    // its pixels come back in four bytes each.
    const std::uint64_t sensor = std::uint64_t{sizes.rawWidth} * sizes.rawHeight * 2 * (sizes.hasCfa ? 1 : 4);
    const std::uint64_t width = half && sizes.hasCfa ? (sizes.width + 1) / 2 : sizes.width;
    const std::uint64_t height = half && sizes.hasCfa ? (sizes.height + 1) / 2 : sizes.height;
    return sensor + width * height * (8 + 4);
}

std::uint64_t RawMemoryAllowance(std::uint64_t fileBytes)
{
    // The pictures' rule, with a RAW's own ratio and ceiling.
    return std::min<std::uint64_t>(platform::DecodeBudget::Justified(fileBytes, kMemoryPerFileByte), kMostMemory);
}

bool IdentifyRaw(const std::uint8_t* data, std::size_t size, RawSizes& sizes)
{
    const auto raw = Open(data, size);
    if (!raw)
        return false;
    sizes = SizesOf(*raw);
    return true;
}

bool RunRawDecoder(const std::uint8_t* data, std::size_t size, unsigned flags,
                   const std::function<std::uint8_t*(std::size_t bytes)>& allocate, std::uint32_t width,
                   std::uint32_t height)
{
    if (!allocate || width == 0 || height == 0)
        return false;
    const auto raw = Open(data, size);
    if (!raw)
        return false;
    // What the file's bytes allow, and where a caller decodes under a budget
    // of its own, what is left of that; LibRaw's own limit keeps its sensor
    // data within it too.
    const bool half = (flags & kRawHalf) != 0;
    const RawSizes sizes = SizesOf(*raw);
    const std::uint64_t working = RawWorkingBytes(sizes, half);
    const std::uint64_t allowance = RawMemoryAllowance(size);
    platform::DecodeBudget::Charge charge;
    if (!DataCanFillSensor(sizes, size) || working > allowance || !charge.TakeFromCurrent(working))
        return false;
    auto& params = raw->imgdata.params;
    params.max_raw_memory_mb = static_cast<unsigned>(allowance >> 20);
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.half_size = half ? 1 : 0;
    if (flags & kRawQuick)
        params.user_qual = 0;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int decodedWidth = 0, decodedHeight = 0, colors = 0, bps = 0;
    raw->get_mem_image_format(&decodedWidth, &decodedHeight, &colors, &bps);
    if (bps != 8 || (colors != 3 && colors != 1) || decodedWidth < static_cast<int>(width)
        || decodedHeight < static_cast<int>(height))
        return false;
    const PackedLayout layout = PlanPackedLayout(width, height, static_cast<std::uint32_t>(decodedWidth),
                                                 static_cast<std::uint32_t>(decodedHeight),
                                                 static_cast<std::uint32_t>(colors));
    std::uint8_t* const output = allocate(layout.total);
    if (!output)
        return false;
    // The decoder writes its 3 (or 1) byte pixels to the buffer's tail, so
    // that no second picture of that size is made.
    std::uint8_t* const packed = output + layout.offset;
    if (raw->copy_mem_image(packed, static_cast<int>(layout.stride), 1) != LIBRAW_SUCCESS)
        return false;
    // Release the decoder's working memory before the last pass.
    raw->recycle();
    SpreadPackedPixels(output, layout, width, height);
    return true;
}
