#include "imaging/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// The library reports a fatal error through error_exit, which must not
// return; this one jumps back to the setjmp of the call that met it. Every
// object that lives across that jump is kept outside the function that
// calls setjmp, so that the jump skips no destructor and reads no local
// that the library changed.
struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (a truncated file, a corrupt stretch) are not faults of ours:
// the library goes on with what it has.
void IgnoreMessage(j_common_ptr /*info*/)
{
}

void UseErrorManager(ErrorManager& error)
{
    jpeg_std_error(&error.base);
    error.base.error_exit = JumpOnError;
    error.base.output_message = IgnoreMessage;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The library's state of one call; the call creates it after its setjmp,
// since creating may fail too. Destroying one never created does nothing.
struct Decompressor {
    Decompressor()
    {
        UseErrorManager(error);
        info.err = &error.base;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    ErrorManager error;
    jpeg_decompress_struct info{};
    // CMYK samples of one row, for pictures the library cannot turn to RGB.
    std::vector<std::uint8_t> row;
};

// A malloc block that grows as the encoder fills it; realloc failing is an
// error of the library's kind, so no exception crosses the library's frames.
struct GrowingDestination {
    jpeg_destination_mgr base{};
    std::uint8_t* block = nullptr;
    std::size_t capacity = 0;
};

// Larger pictures are refused rather than decoded (a gigabyte at full size);
// the largest camera pictures have about half as many pixels.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

constexpr std::size_t kFirstBlock = 16 * 1024;

void StartBlock(j_compress_ptr info)
{
    auto* const destination = reinterpret_cast<GrowingDestination*>(info->dest);
    destination->block = static_cast<std::uint8_t*>(std::malloc(kFirstBlock));
    if (!destination->block)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    destination->capacity = kFirstBlock;
    destination->base.next_output_byte = destination->block;
    destination->base.free_in_buffer = destination->capacity;
}

boolean GrowBlock(j_compress_ptr info)
{
    auto* const destination = reinterpret_cast<GrowingDestination*>(info->dest);
    // The library calls this only when the block is full.
    const std::size_t used = destination->capacity;
    void* const grown = std::realloc(destination->block, used * 2);
    if (!grown)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
    destination->block = static_cast<std::uint8_t*>(grown);
    destination->capacity = used * 2;
    destination->base.next_output_byte = destination->block + used;
    destination->base.free_in_buffer = destination->capacity - used;
    return TRUE;
}

void EndBlock(j_compress_ptr /*info*/)
{
}

// As Decompressor.
struct Compressor {
    Compressor()
    {
        UseErrorManager(error);
        info.err = &error.base;
        destination.base.init_destination = StartBlock;
        destination.base.empty_output_buffer = GrowBlock;
        destination.base.term_destination = EndBlock;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&info);
        std::free(destination.block);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    ErrorManager error;
    jpeg_compress_struct info{};
    GrowingDestination destination;
};

// Adobe writes CMYK JPEGs with inverted samples; other writers do not.
void CmykRowToBgrx(const std::uint8_t* cmyk, std::uint8_t* bgrx, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgrx += 4) {
        const auto channel = [&](int ink) {
            const int c = inverted ? cmyk[ink] : 255 - cmyk[ink];
            const int k = inverted ? cmyk[3] : 255 - cmyk[3];
            return static_cast<std::uint8_t>(c * k / 255);
        };
        bgrx[0] = channel(2);
        bgrx[1] = channel(1);
        bgrx[2] = channel(0);
        bgrx[3] = 255;
    }
}

// The library's part of DecodeJpegFile; see ErrorManager for the jump.
bool DecodeWithLibrary(Decompressor& decoder, std::FILE* file, int maxWidth, int maxHeight, Raster32& raster,
                       PictureSize& fitted)
{
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.error.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
        || std::uint64_t{info.image_width} * info.image_height > kMaxPixels)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    fitted = FitWithin(static_cast<int>(info.image_width), static_cast<int>(info.image_height), maxWidth,
                       maxHeight);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(
        ChooseScaleDenominator(static_cast<int>(info.image_width), static_cast<int>(info.image_height), fitted));
    if (!jpeg_start_decompress(&info))
        return false;
    const std::size_t rowBytes = std::size_t{info.output_width} * 4;
    raster.width = static_cast<int>(info.output_width);
    raster.height = static_cast<int>(info.output_height);
    raster.bits.resize(rowBytes * info.output_height);
    decoder.row.resize(cmyk ? rowBytes : 0);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* const target = raster.bits.data() + rowBytes * info.output_scanline;
        JSAMPROW row = cmyk ? decoder.row.data() : target;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
        if (cmyk)
            CmykRowToBgrx(decoder.row.data(), target, info.output_width, info.saw_Adobe_marker);
    }
    (void)jpeg_finish_decompress(&info); // a suspending source is never used: always true
    return true;
}

bool EncodeWithLibrary(Compressor& encoder, const Raster32& raster, int quality)
{
    jpeg_compress_struct& info = encoder.info;
    if (setjmp(encoder.error.jump))
        return false;
    jpeg_create_compress(&info); // clears every field but the error manager
    info.dest = &encoder.destination.base;
    info.image_width = static_cast<JDIMENSION>(raster.width);
    info.image_height = static_cast<JDIMENSION>(raster.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(raster.width) * 4;
    while (info.next_scanline < info.image_height) {
        // The library reads the samples only; its row type is not const.
        JSAMPROW row = const_cast<std::uint8_t*>(raster.bits.data() + rowBytes * info.next_scanline);
        (void)jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

Bitmap32View Raster32::View() const
{
    return Bitmap32View{bits.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4};
}

PictureSize FitWithin(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0)
        return {};
    double scale = 1.0;
    if (maxWidth > 0)
        scale = std::min(scale, static_cast<double>(maxWidth) / width);
    if (maxHeight > 0)
        scale = std::min(scale, static_cast<double>(maxHeight) / height);
    const auto fit = [scale](int side) { return std::max(1, static_cast<int>(side * scale + 0.5)); };
    return PictureSize{fit(width), fit(height)};
}

int ChooseScaleDenominator(int width, int height, PictureSize wanted)
{
    // The library rounds a reduced side up.
    const auto reduced = [](int side, int denominator) { return (side + denominator - 1) / denominator; };
    for (const int denominator : {8, 4, 2}) {
        if (reduced(width, denominator) >= wanted.width && reduced(height, denominator) >= wanted.height)
            return denominator;
    }
    return 1;
}

bool DecodeJpegFile(const std::string& path, int maxWidth, int maxHeight, Raster32& raster, PictureSize& fitted)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    Decompressor decoder;
    return DecodeWithLibrary(decoder, file.get(), maxWidth, maxHeight, raster, fitted);
}

MallocBytes EncodeJpeg(const Raster32& raster, int quality, std::size_t& size)
{
    size = 0;
    if (raster.width <= 0 || raster.height <= 0
        || raster.bits.size() < static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height) * 4)
        return nullptr;
    Compressor encoder;
    if (!EncodeWithLibrary(encoder, raster, quality))
        return nullptr;
    size = encoder.destination.capacity - encoder.destination.base.free_in_buffer;
    return MallocBytes(std::exchange(encoder.destination.block, nullptr));
}
