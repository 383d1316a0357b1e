#include "platform/image/JpegDecoder.h"

#include "platform/image/JpegLibrary.h"

#include <jerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// The library's messages are not shown.
void IgnoreMessage(j_common_ptr /*info*/)
{
}

// Of the library's warnings, only data that ends before the picture does
// stops the decode: the rest (a missing end marker once every row is out,
// stray bytes between segments) cost nothing of the picture. The Huffman
// decoder tells of a scan cut short; the arithmetic decoder reads on in
// zeros, so the end of the bytes themselves counts too.
void StopAtEarlyEnd(j_common_ptr info, int level)
{
    if (level >= 0 || !info->is_decompressor)
        return;
    const auto* const jpeg = reinterpret_cast<j_decompress_ptr>(info);
    const int code = info->err->msg_code;
    const bool rowsLeft = jpeg->output_scanline < jpeg->output_height;
    if (code != JWRN_HIT_MARKER && (code != JWRN_JPEG_EOF || !rowsLeft))
        return;
    auto* const error = reinterpret_cast<JpegErrorManager*>(info->err);
    if (error->keepWholeScans && jpeg->progressive_mode && jpeg->input_scan_number >= 2)
        return;
    std::longjmp(error->jump, 1);
}

void LimitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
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
    platform::DecodeBudget::Charge coefficients;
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
    jpeg.progress = &reinterpret_cast<JpegErrorManager*>(jpeg.err)->progress;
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
    if (!PrepareJpegDecode(jpeg, jpeg.src->bytes_in_buffer, decoder.coefficients))
        return false;
    (void)jpeg_start_decompress(&jpeg);
    // Every row is written below, or the decode fails: the rows cost memory
    // as the data fills them.
    if (!bitmap.CreateZeroed(static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height),
                             limits.maxPixels))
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
    // The walk of the library's own marker reader, so that the size read here
    // is the size the library decodes: after the start marker, bytes other
    // than FF are skipped, so are fill bytes and FF 00 pairs; TEM and RST0-7
    // stand alone; the other known markers carry a length that counts itself
    // (below 2 skips nothing more); an unknown marker, a second start, a scan
    // or the end before any frame fail the library's header read.
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    std::size_t at = 2;
    for (;;) {
        std::uint8_t marker = 0;
        while (marker == 0) {
            while (at < length && bytes[at] != 0xFF)
                ++at;
            while (at < length && bytes[at] == 0xFF)
                ++at;
            if (at >= length)
                return false;
            marker = bytes[at++];
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const bool frame = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
        const bool segment = marker == 0xC4 || marker == 0xCC || (marker >= 0xDB && marker <= 0xDD)
                             || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (frame) {
            // Length, precision, height, width.
            if (at + 7 > length)
                return false;
            height = bytes[at + 3] << 8 | bytes[at + 4];
            width = bytes[at + 5] << 8 | bytes[at + 6];
            return width > 0 && height > 0;
        }
        if (!segment || at + 2 > length) // the frames the library cannot decode, scans, ends, unknown markers
            return false;
        const std::size_t size = static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
        at += std::max<std::size_t>(size, 2);
    }
}

void UseJpegErrorManager(JpegErrorManager& error)
{
    jpeg_std_error(&error.base);
    error.base.error_exit = JumpOnError;
    error.base.emit_message = StopAtEarlyEnd;
    error.base.output_message = IgnoreMessage;
    error.progress.progress_monitor = LimitScans;
}

bool JpegDataCanFill(const jpeg_decompress_struct& jpeg, std::uint64_t dataLeft)
{
    std::uint64_t blocks = 0;
    for (int c = 0; c < jpeg.num_components; ++c)
        blocks += std::uint64_t{jpeg.comp_info[c].width_in_blocks} * jpeg.comp_info[c].height_in_blocks;
    return blocks > 0 && dataLeft >= (blocks + 7) / 8;
}

bool PrepareJpegDecode(jpeg_decompress_struct& jpeg, std::uint64_t dataLeft,
                       platform::DecodeBudget::Charge& coefficients)
{
    if (!JpegDataCanFill(jpeg, dataLeft))
        return false;
    std::uint64_t buffered = 0;
    for (int c = 0; c < jpeg.num_components; ++c) {
        const jpeg_component_info& component = jpeg.comp_info[c];
        const auto rounded = [](std::uint64_t count, int factor) {
            const auto f = static_cast<std::uint64_t>(std::max(factor, 1));
            return (count + f - 1) / f * f;
        };
        buffered += rounded(component.width_in_blocks, component.h_samp_factor)
                    * rounded(component.height_in_blocks, component.v_samp_factor);
    }
    const bool wholeFrame = jpeg.buffered_image || jpeg_has_multiple_scans(&jpeg);
    const std::uint64_t bytes = wholeFrame ? buffered * sizeof(JBLOCK) : 0;
    if (bytes > SIZE_MAX || !coefficients.TakeFromCurrent(static_cast<std::size_t>(bytes)))
        return false;
    if (const platform::DecodeBudget* const budget = platform::DecodeBudget::Current())
        jpeg.mem->max_memory_to_use =
            static_cast<long>(std::min<std::uint64_t>(budget->Available() + bytes, LONG_MAX));
    return true;
}

bool JpegDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    if (bytes.empty())
        return false;
    Decompressor decoder;
    return ReadInfoWithLibrary(decoder, bytes, info) && info.width > 0 && info.height > 0;
}

bool JpegDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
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
