#include "platform/image/PngDecoder.h"

#include "platform/DecodeBudget.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

// The most a deflate stream expands: a 258-byte match coded in two bits.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// libpng's blocks (its rows, its inflate state and window) taken from the
// budget of the decode that made the read state, which libpng hands back
// as its memory pointer; each block carries its size for the give-back.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

png_voidp TakeBlock(png_structp png, png_alloc_size_t size)
{
    auto* const budget = static_cast<platform::DecodeBudget*>(png_get_mem_ptr(png));
    if (size > SIZE_MAX - kBlockHeader || (budget && !budget->Take(size + kBlockHeader)))
        return nullptr;
    auto* const block = static_cast<std::uint8_t*>(std::malloc(size + kBlockHeader));
    if (!block) {
        if (budget)
            budget->Give(size + kBlockHeader);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}

void GiveBlock(png_structp png, png_voidp pointer)
{
    if (!pointer)
        return;
    auto* const block = static_cast<std::uint8_t*>(pointer) - kBlockHeader;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (auto* const budget = static_cast<platform::DecodeBudget*>(png_get_mem_ptr(png)))
        budget->Give(size + kBlockHeader);
    std::free(block);
}

// The bytes of all image data chunks, walked over the chunk headers.
std::uint64_t ImageDataBytes(std::span<const std::uint8_t> bytes)
{
    std::uint64_t total = 0;
    for (std::size_t at = 8; at <= bytes.size() && bytes.size() - at >= 12;) {
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16
                                     | std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0)
            total += std::min<std::uint64_t>(length, bytes.size() - at - 12);
        if (length > bytes.size() - at - 12)
            break;
        at += std::size_t{12} + length;
    }
    return total;
}

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* const reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->bytes.size() - reader->at)
        png_error(png, "read past the end");
    std::memcpy(out, reader->bytes.data() + reader->at, length);
    reader->at += length;
}

void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/)
{
}

// libpng's read state of one call; destroyed on every way out, also after a
// jump from libpng's error handler back into the setjmp of the call.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader;
    std::vector<png_bytep> rows;

    explicit ReadState(std::span<const std::uint8_t> bytes)
    {
        reader.bytes = bytes;
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning,
                                       platform::DecodeBudget::Current(), TakeBlock, GiveBlock);
        if (png)
            info = png_create_info_struct(png);
    }
    ~ReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
};

void ReadHeader(ReadState& state, ImageInfo& info)
{
    png_set_read_fn(state.png, &state.reader, ReadFromMemory);
    // Refuse absurd sides before libpng allocates rows for them.
    png_set_user_limits(state.png, 0x7FFFFF, 0x7FFFFF);
    png_read_info(state.png, state.info);
    const png_byte colour = png_get_color_type(state.png, state.info);
    info = ImageInfo{};
    info.type = ImageType::Png;
    info.width = static_cast<int>(png_get_image_width(state.png, state.info));
    info.height = static_cast<int>(png_get_image_height(state.png, state.info));
    info.hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    info.grayscale = (colour & PNG_COLOR_MASK_COLOR) == 0;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(state.png, state.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        info.resolutionX = static_cast<int>(x * 0.0254 + 0.5);
        info.resolutionY = static_cast<int>(y * 0.0254 + 0.5);
    }
}

bool ReadInfoWithLibrary(ReadState& state, ImageInfo& info)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    ReadHeader(state, info);
    return true;
}

bool DecodeWithLibrary(ReadState& state, const DecodeLimits& limits, Bitmap32& bitmap, ImageInfo& info)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    ReadHeader(state, info);
    // Image data that cannot inflate to the rows the header claims is
    // refused before they are allocated.
    const std::uint64_t packed = std::uint64_t(png_get_rowbytes(state.png, state.info)) * unsigned(info.height);
    if (packed > ImageDataBytes(state.reader.bytes) * kMaxInflateRatio + 1024)
        return false;
    // The expansions below write all four bytes of every pixel, and data that
    // ends early fails the read: the rows cost memory as the data fills them.
    // The passes of an interlaced picture before the last write only some of
    // the pixels of some rows.
    const bool interlaced = png_get_interlace_type(state.png, state.info) != PNG_INTERLACE_NONE;
    if (!bitmap.CreateZeroed(info.width, info.height, limits.maxPixels,
                             interlaced ? Bitmap32::Writes::Scattered : Bitmap32::Writes::Rows))
        return false;
    png_set_expand(state.png);
    png_set_strip_16(state.png);
    png_set_gray_to_rgb(state.png);
    png_set_bgr(state.png);
    png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
    (void)png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != bitmap.Stride())
        return false;
    state.rows.resize(static_cast<std::size_t>(info.height));
    for (int y = 0; y < info.height; ++y)
        state.rows[static_cast<std::size_t>(y)] = bitmap.Row(y);
    png_read_image(state.png, state.rows.data());
    png_read_end(state.png, nullptr);
    bitmap.SetHasAlpha(info.hasAlpha);
    bitmap.SetResolution(info.resolutionX, info.resolutionY);
    return true;
}

} // namespace

bool PngDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    ReadState state(bytes);
    return state.info && ReadInfoWithLibrary(state, info);
}

bool PngDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                               ImageInfo& info)
{
    bitmap.Clear();
    ReadState state(bytes);
    if (state.info && DecodeWithLibrary(state, limits, bitmap, info))
        return true;
    bitmap.Clear();
    return false;
}
