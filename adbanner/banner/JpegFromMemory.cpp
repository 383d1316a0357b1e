#include "adbanner/banner/JpegFromMemory.h"

#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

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

// The library's errors jump back to the caller's setjmp; its warnings go
// through EmitMessage.
void UseErrors(jpeg_decompress_struct& info, ErrorManager& error)
{
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.emitMessage = error.base.emit_message;
    error.base.emit_message = EmitMessage;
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

void UseBytes(jpeg_decompress_struct& info, jpeg_source_mgr& source, const unsigned char* bytes, std::size_t length)
{
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    source.next_input_byte = bytes;
    source.bytes_in_buffer = length;
    info.src = &source;
}

// Whether the header is one of a banner: a picture of at most
// kMaxBannerPixels pixels whose colours turn into blue-green-red (not CMYK).
// The header's markers only, read without a row; plain C objects only, as in
// Decode.
bool IsBannerHeader(const unsigned char* bytes, std::size_t length)
{
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_source_mgr source;

    UseErrors(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    UseBytes(info, source, bytes, length);
    const bool banner = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
                        std::uint64_t{info.image_width} * info.image_height <= kMaxBannerPixels &&
                        info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK;
    jpeg_destroy_decompress(&info);
    return banner;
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

    UseErrors(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    UseBytes(info, source, bytes, length);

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

// The rows in a decode worker of the program's pool, by the image layer's
// decoder, which refuses data that ends before the last row as Decode does;
// the header is read here first, so that what a banner may not be is
// refused as it is here.
MallocPtr<unsigned char> DecodeInWorker(const unsigned char* bytes, std::size_t length, std::size_t& byteCount,
                                        std::int32_t& width, std::int32_t& height)
{
    if (!IsBannerHeader(bytes, length))
        return nullptr;
    // Past the bytes the decoder finds an end marker, as in Decode.
    std::vector<std::uint8_t> marked(bytes, bytes + length);
    marked.insert(marked.end(), std::begin(kEndOfImage), std::end(kEndOfImage));
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(ImageType::Jpeg);
    DecodeLimits limits;
    limits.maxPixels = kMaxBannerPixels;
    Bitmap32 picture;
    ImageInfo info;
    if (!decoder || !decoder->Decode(marked, limits, picture, info) || picture.IsEmpty())
        return nullptr;
    const std::size_t rowSize = static_cast<std::size_t>(picture.Width()) * 3;
    const std::size_t size = rowSize * static_cast<std::size_t>(picture.Height());
    MallocPtr<unsigned char> pixels(static_cast<unsigned char*>(std::malloc(size)));
    if (!pixels)
        return nullptr;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* from = picture.Row(y);
        unsigned char* to = pixels.get() + rowSize * static_cast<std::size_t>(y);
        for (int x = 0; x < picture.Width(); ++x, from += 4, to += 3)
            std::memcpy(to, from, 3);
    }
    byteCount = size;
    width = picture.Width();
    height = picture.Height();
    return pixels;
}

} // namespace

MallocPtr<unsigned char> decodeJpegFromMemory(const unsigned char* bytes, std::size_t length, std::size_t& byteCount,
                                              std::int32_t& width, std::int32_t& height)
{
    if (!bytes || length == 0)
        return nullptr;
    // A banner is downloaded: where the program runs its decodes in worker
    // processes, its rows are decoded there too.
    if (DecodeWorkerPool::Current())
        return DecodeInWorker(bytes, length, byteCount, width, height);
    return MallocPtr<unsigned char>(Decode(bytes, length, &byteCount, &width, &height));
}
