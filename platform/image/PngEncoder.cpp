/*
 * Turns a 32-bit bitmap into a PNG in memory and hands it back in a malloc block. Encode builds a
 * WriteState, EncodeWithLibrary drives libpng with it, and WriteToVector gathers the output in the
 * state's vector, which is copied to the block at the end. The state lives in Encode, outside the
 * function that calls setjmp, so its destructor still runs after a libpng error.
 */
#include "platform/image/PngEncoder.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* const out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp /*png*/)
{
}

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> row;

    WriteState()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png)
            info = png_create_info_struct(png);
    }
    ~WriteState() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    WriteState(const WriteState&) = delete;
    WriteState& operator=(const WriteState&) = delete;
};

bool EncodeWithLibrary(WriteState& state, const Bitmap32& bitmap, int compressionLevel)
{
    // A libpng error in the calls below jumps back here and becomes false.
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_write_fn(state.png, &state.out, WriteToVector, FlushNothing);
    if (compressionLevel >= 0)
        png_set_compression_level(state.png, compressionLevel > 9 ? 9 : compressionLevel);
    const bool alpha = bitmap.HasAlpha();
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(bitmap.Width()),
                 static_cast<png_uint_32>(bitmap.Height()), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Dots per inch become dots per metre, rounded: 96 / 0.0254 + 0.5 gives 3780.
    if (bitmap.ResolutionX() > 0 && bitmap.ResolutionY() > 0)
        png_set_pHYs(state.png, state.info, static_cast<png_uint_32>(bitmap.ResolutionX() / 0.0254 + 0.5),
                     static_cast<png_uint_32>(bitmap.ResolutionY() / 0.0254 + 0.5), PNG_RESOLUTION_METER);
    png_write_info(state.png, state.info);
    // Row transforms must follow png_write_info, which sets the row layout from IHDR.
    png_set_bgr(state.png);
    // An opaque bitmap still has four bytes a pixel, so libpng must drop the fourth to write RGB.
    if (!alpha)
        png_set_filler(state.png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < bitmap.Height(); ++y) {
        // libpng reads the row only; its row type is not const.
        png_write_row(state.png, const_cast<png_bytep>(bitmap.Row(y)));
    }
    png_write_end(state.png, nullptr);
    return true;
}

} // namespace

MallocBytes PngEncoder::Encode(const Bitmap32& bitmap, std::size_t& size, int compressionLevel) const
{
    size = 0;
    if (bitmap.IsEmpty())
        return nullptr;
    WriteState state;
    // info is created only when png is, so this test covers both.
    if (!state.info || !EncodeWithLibrary(state, bitmap, compressionLevel))
        return nullptr;
    MallocBytes block(static_cast<std::uint8_t*>(std::malloc(state.out.size())));
    if (!block)
        return nullptr;
    std::memcpy(block.get(), state.out.data(), state.out.size());
    size = state.out.size();
    return block;
}
