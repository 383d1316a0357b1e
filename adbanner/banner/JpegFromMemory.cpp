#include "adbanner/banner/JpegFromMemory.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    void (*emitMessage)(j_common_ptr info, int level);
    std::jmp_buf jump;
};

// libjpeg's errors say their text and come back to the decode's jump point.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    info->err->output_message(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Image data that ends before the picture does is an error here, not the
// warning libjpeg makes of it (it would fill the rest with gray).
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        ErrorExit(info);
    reinterpret_cast<ErrorManager*>(info->err)->emitMessage(info, level);
}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// All the bytes are there from the start; past them the decoder finds an end
// marker. A file whose data ends after the last row (without its own end
// marker) is then whole, and one cut inside the data meets the marker early.
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

boolean FillInputBuffer(j_decompress_ptr info)
{
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        source->next_input_byte = nullptr;
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// The decode itself, between setjmp and the jumps of ErrorExit: only plain
// C objects live here, so that the jump skips no destructor.
unsigned char* Decode(const unsigned char* bytes, std::size_t length, std::size_t* byteCount, std::int32_t* width,
                      std::int32_t* height)
{
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_source_mgr source;
    unsigned char* volatile pixels = nullptr;

    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.emitMessage = error.base.emit_message;
    error.base.emit_message = EmitMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    source.next_input_byte = bytes;
    source.bytes_in_buffer = length;
    info.src = &source;

    bool decoded = false;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
        std::uint64_t{info.image_width} * info.image_height <= kMaxBannerPixels) {
        // libjpeg-turbo writes blue-green-red itself and widens grayscale to it.
        info.out_color_space = JCS_EXT_BGR;
        if (jpeg_start_decompress(&info)) {
            const std::size_t rowSize = std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
            const std::size_t size = rowSize * info.output_height;
            pixels = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
            decoded = pixels != nullptr;
            while (decoded && info.output_scanline < info.output_height) {
                JSAMPROW row = pixels + std::size_t{info.output_scanline} * rowSize;
                decoded = jpeg_read_scanlines(&info, &row, 1) == 1;
            }
            if (decoded) {
                // With all the data in memory the decoder never suspends.
                (void)jpeg_finish_decompress(&info);
                *byteCount = size;
                *width = static_cast<std::int32_t>(info.output_width);
                *height = static_cast<std::int32_t>(info.output_height);
            }
        }
    }
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        std::free(pixels);
        return nullptr;
    }
    return pixels;
}

} // namespace

MallocPtr<unsigned char> decodeJpegFromMemory(const unsigned char* bytes, std::size_t length, std::size_t& byteCount,
                                              std::int32_t& width, std::int32_t& height)
{
    if (!bytes || length == 0)
        return nullptr;
    return MallocPtr<unsigned char>(Decode(bytes, length, &byteCount, &width, &height));
}
