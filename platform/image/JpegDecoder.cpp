#include "platform/image/JpegDecoder.h"

#include "platform/image/JpegLibrary.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Warnings (a truncated file, a corrupt stretch) are not faults of ours:
// the library goes on with what it has.
void IgnoreMessage(j_common_ptr /*info*/)
{
}

// The library's state of one call; the call creates it after its setjmp,
// since creating may fail too. Destroying one never created does nothing.
struct Decompressor {
    Decompressor()
    {
        UseJpegErrorManager(error);
        info.err = &error.base;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    JpegErrorManager error;
    jpeg_decompress_struct info{};
    // CMYK samples of one row, for pictures the library cannot turn to RGB.
    std::vector<std::uint8_t> row;
};

} // namespace

void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        const auto channel = [&](int ink) {
            const int c = inverted ? cmyk[ink] : 255 - cmyk[ink];
            return static_cast<std::uint8_t>(c * k / 255);
        };
        bgra[0] = channel(2);
        bgra[1] = channel(1);
        bgra[2] = channel(0);
        bgra[3] = 255;
    }
}

namespace {

bool IsExif(const jpeg_saved_marker_ptr marker)
{
    return marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

// Reads the header into info; the caller has set the jump.
void ReadHeader(jpeg_decompress_struct& jpeg, std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
    ReadJpegHeader(jpeg, info);
}

} // namespace

void ReadJpegHeader(jpeg_decompress_struct& jpeg, ImageInfo& info)
{
    jpeg_save_markers(&jpeg, JPEG_APP0 + 1, 0xFFFF);
    (void)jpeg_read_header(&jpeg, TRUE); // our sources never suspend
    info = ImageInfo{};
    info.type = ImageType::Jpeg;
    info.width = static_cast<int>(jpeg.image_width);
    info.height = static_cast<int>(jpeg.image_height);
    info.grayscale = jpeg.jpeg_color_space == JCS_GRAYSCALE;
    // A density of 1 is the writers' way of saying "unknown".
    if (jpeg.X_density > 1 && jpeg.Y_density > 1 && jpeg.density_unit != 0) {
        const double perInch = jpeg.density_unit == 2 ? 2.54 : 1.0;
        info.resolutionX = static_cast<int>(jpeg.X_density * perInch);
        info.resolutionY = static_cast<int>(jpeg.Y_density * perInch);
    }
    for (jpeg_saved_marker_ptr marker = jpeg.marker_list; marker; marker = marker->next) {
        if (IsExif(marker)) {
            info.exif.assign(marker->data, marker->data + marker->data_length);
            break;
        }
    }
}

namespace {

bool ReadInfoWithLibrary(Decompressor& decoder, std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    if (setjmp(decoder.error.jump))
        return false;
    ReadHeader(decoder.info, bytes, info);
    return true;
}

bool DecodeWithLibrary(Decompressor& decoder, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       Bitmap32& bitmap, ImageInfo& info)
{
    jpeg_decompress_struct& jpeg = decoder.info;
    if (setjmp(decoder.error.jump))
        return false;
    ReadHeader(jpeg, bytes, info);
    std::size_t ignored = 0;
    if (!Bitmap32::ByteSize(info.width, info.height, ignored, limits.maxPixels))
        return false;
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg.scale_num = 1;
    jpeg.scale_denom = static_cast<unsigned int>(std::clamp(limits.scaleDenominator, 1, 8));
    jpeg.dct_method = JDCT_ISLOW;
    (void)jpeg_start_decompress(&jpeg);
    if (!bitmap.Create(static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height), limits.maxPixels))
        return false;
    bitmap.SetResolution(info.resolutionX, info.resolutionY);
    decoder.row.resize(cmyk ? bitmap.Stride() : 0);
    while (jpeg.output_scanline < jpeg.output_height) {
        std::uint8_t* const target = bitmap.Row(static_cast<int>(jpeg.output_scanline));
        JSAMPROW row = cmyk ? decoder.row.data() : target;
        if (jpeg_read_scanlines(&jpeg, &row, 1) != 1)
            return false;
        if (cmyk)
            CmykRowToBgra(decoder.row.data(), target, jpeg.output_width, jpeg.saw_Adobe_marker);
    }
    (void)jpeg_finish_decompress(&jpeg);
    return true;
}

} // namespace

bool ReadJpegFrameSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height)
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

void UseJpegErrorManager(JpegErrorManager& error)
{
    jpeg_std_error(&error.base);
    error.base.error_exit = JumpOnError;
    error.base.output_message = IgnoreMessage;
}

bool JpegDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    if (bytes.empty())
        return false;
    Decompressor decoder;
    return ReadInfoWithLibrary(decoder, bytes, info) && info.width > 0 && info.height > 0;
}

bool JpegDecoder::Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                         ImageInfo& info)
{
    bitmap.Clear();
    if (bytes.empty())
        return false;
    Decompressor decoder;
    if (DecodeWithLibrary(decoder, bytes, limits, bitmap, info))
        return true;
    bitmap.Clear();
    return false;
}
