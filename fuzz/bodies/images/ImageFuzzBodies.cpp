/*
 * Runs bytes through the picture decoders, the JPEG stream decoder and the EXIF reader and
 * compares what they answer. Each check returns an empty string when the answers agree, otherwise
 * a sentence naming the fault; input that a decoder refuses is no fault, provided no bitmap is
 * left behind. For the two picture checks byte 0 is a selector and the rest is the file, while the
 * EXIF check takes all the bytes. Bitmaps from the whole-file and the stream decoders end in the
 * same CheckBitmap.
 */
#include "fuzz/bodies/images/ImageFuzzBodies.h"

#include "platform/image/ExifReader.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageType.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

namespace {

// The program's own cap: the readers take memory as the data fills it, so
// a header that claims the largest picture allowed costs what its data does.
constexpr std::uint64_t kMaxPixels = Bitmap32::kMaxPixels;

// The order is part of the input format: low bits of 1 pick Bmp and 14 pick Iff. Moving an entry
// makes the same input test another reader.
constexpr std::array<ImageType, 14> kTypes = {
    ImageType::Bmp, ImageType::Pict, ImageType::Tga, ImageType::Tiff, ImageType::Jpeg,
    ImageType::Png, ImageType::Wmf,  ImageType::Emf, ImageType::Pcx,  ImageType::Pgm,
    ImageType::Ppm, ImageType::Psd,  ImageType::Sgi, ImageType::Iff,
};

// With `reduced` the bitmap may be smaller than the header's size but not larger; without it both
// sides must match exactly.
std::string CheckBitmap(const Bitmap32& bitmap, const ImageInfo& header, bool reduced)
{
    if (bitmap.IsEmpty())
        return "a decode answered true with an empty bitmap";
    // Widened before multiplying: in 32 bits 65536 x 65536 would wrap to 0 and pass the cap.
    const std::uint64_t pixels = std::uint64_t(unsigned(bitmap.Width())) * unsigned(bitmap.Height());
    if (pixels > kMaxPixels)
        return "a bitmap beyond the limits";
    // Four elements to a pixel and no padding between rows, so 10 x 3 pixels need exactly 120.
    if (bitmap.Bits().size() != pixels * 4)
        return "a bitmap whose pixels do not fill it";
    if (reduced ? bitmap.Width() > header.width || bitmap.Height() > header.height
                : bitmap.Width() != header.width || bitmap.Height() != header.height)
        return "a bitmap of another size than its header: " + std::to_string(bitmap.Width()) + "x"
               + std::to_string(bitmap.Height()) + " against " + std::to_string(header.width) + "x"
               + std::to_string(header.height);
    return {};
}

// Hands out at most m_piece bytes a call, however many are asked for, and keeps the largest
// request for DecodeStream to check. It only views the bytes, so they must outlive it.
class PieceSource : public JpegStreamSource {
public:
    PieceSource(std::span<const std::uint8_t> bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        largestAsk = std::max(largestAsk, size);
        // Asked for 2048 with a piece of 200 and 10 bytes left, this gives 10; at the end it gives
        // 0.
        const std::size_t count = std::min({size, m_piece, m_bytes.size() - m_at});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), count, buffer);
        m_at += count;
        return count;
    }
    std::uint64_t Length() const override { return m_bytes.size(); }

    std::size_t largestAsk = 0;

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

std::string DecodeStream(std::span<const std::uint8_t> jpeg, std::size_t piece, bool stop)
{
    PieceSource source(jpeg, piece);
    CLiveJpegStreamDecoder decoder;
    // The callback answers -1 as soon as it is told of 8 rows or more, which asks the decoder to
    // stop partway.
    if (stop)
        decoder.SetProgressCallback([](int rows, int) { return rows >= 8 ? -1 : 0; });
    ImageInfo info;
    if (!decoder.Open(source, info, kMaxPixels))
        return {};
    if (std::uint64_t(unsigned(info.width)) * unsigned(info.height) > kMaxPixels)
        return "the stream decoder opened a picture beyond its limits";
    Bitmap32 bitmap;
    const CLiveJpegStreamDecoder::Result result = decoder.GetImage(bitmap);
    // Tested ahead of the result, so a decode that fails is held to the chunk size too.
    if (source.largestAsk > 2048)
        return "the stream decoder asked for more than a chunk";
    if (result == CLiveJpegStreamDecoder::Result::Failed)
        return bitmap.IsEmpty() ? std::string() : "a failed stream decode left a bitmap";
    // Any result but Failed must come with a bitmap of the full size, in the stopped run as well.
    return CheckBitmap(bitmap, info, false);
}

// The quick size read that guards pictures from other members reads the
// size the JPEG library would decode.
std::string CheckJpegFrameSize(std::span<const std::uint8_t> file)
{
    ImageInfo header;
    // A file whose header the library cannot read is skipped, so the quick read may accept more
    // than the library does, but not less.
    if (!MakeImageDecoder(ImageType::Jpeg)->ReadInfo(file, header))
        return {};
    int width = 0;
    int height = 0;
    if (!ReadJpegFrameSize(file.data(), file.size(), width, height))
        return "the quick size read fails where the library reads the header";
    if (width != header.width || height != header.height)
        return "the quick size read gives " + std::to_string(width) + "x" + std::to_string(height)
               + " where the library reads " + std::to_string(header.width) + "x" + std::to_string(header.height);
    return {};
}

} // namespace

std::string FuzzImageDecoders(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return {};
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    // Done for each input whichever reader byte 0 picks, as it depends on the file alone.
    if (std::string fault = CheckJpegFrameSize(file); !fault.empty())
        return fault;
    const std::size_t pick = data[0] & 15U;
    // A byte 0 of 0x25 gives a pick of 5, so kTypes[4], which is Jpeg, and below it a scale
    // denominator of 1 << 2 = 4.
    const ImageType type = pick >= 1 && pick <= kTypes.size() ? kTypes[pick - 1] : SniffImageType(file);
    const DecodeLimits limits{kMaxPixels, 1 << ((data[0] >> 4) & 3)};
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(type);
    if (!decoder)
        return {};
    Bitmap32 bitmap;
    ImageInfo info;
    if (!decoder->Decode(file, limits, bitmap, info))
        return bitmap.IsEmpty() ? std::string() : "a failed decode left a bitmap";
    ImageInfo header;
    if (!decoder->ReadInfo(file, header))
        return "a picture decodes whose header does not read";
    if (header.type != info.type || header.width != info.width || header.height != info.height)
        return "the header read alone and the decode's differ";
    // Only a JPEG may come out reduced. The other readers must give the full size even when the
    // scale bits are set.
    return CheckBitmap(bitmap, header, type == ImageType::Jpeg && limits.scaleDenominator > 1);
}

std::string FuzzJpegStream(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return {};
    const std::span<const std::uint8_t> jpeg(data + 1, size - 1);
    // The added one rules out a piece of 0, with which Read would report the end of the data at
    // once.
    const std::size_t piece = std::size_t{data[0]} + 1;
    if (std::string fault = DecodeStream(jpeg, piece, false); !fault.empty())
        return fault;
    // DecodeStream builds a new source and decoder for each run, so the stopped run starts again
    // at the first byte.
    return DecodeStream(jpeg, piece, true);
}

std::string FuzzExifBlock(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> block(data, size);
    ExifReader first;
    ExifReader second;
    const bool loaded = first.Load(block);
    // Two separate readers take the same bytes, so answers that differ depend on something besides
    // the block.
    if (second.Load(block) != loaded)
        return "an EXIF block loads one time and not the other";
    // The dates are asked for even when the load failed, since they must then be empty.
    for (const auto& [one, other] : {std::pair{first.DateTimeDigitized(), second.DateTimeDigitized()},
                                     std::pair{first.DateTimeOriginal(), second.DateTimeOriginal()}}) {
        if (one != other)
            return "an EXIF date reads differently each time";
        if (!loaded && !one.empty())
            return "a block that did not load gives a date";
        if (one.size() > 255 || one.find('\0') != std::string::npos)
            return "an EXIF date is no text of at most 255 bytes";
    }
    return "";
}
