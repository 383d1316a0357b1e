#include "platform/image/TiffDecoder.h"

#include "platform/DecodeBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <tiffio.h>

namespace {

struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    toff_t at = 0;
};

tsize_t ReadMemory(thandle_t handle, tdata_t out, tsize_t size)
{
    auto* const file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->at >= file->bytes.size())
        return 0;
    const auto count = std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->at);
    std::memcpy(out, file->bytes.data() + file->at, count);
    file->at += count;
    return static_cast<tsize_t>(count);
}

tsize_t WriteNothing(thandle_t /*handle*/, tdata_t /*data*/, tsize_t /*size*/)
{
    return 0;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* const file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->at;
    else if (whence == SEEK_END)
        base = file->bytes.size();
    file->at = base + offset;
    return file->at;
}

int CloseNothing(thandle_t /*handle*/)
{
    return 0;
}

toff_t SizeOfMemory(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

int MapNothing(thandle_t /*handle*/, tdata_t* /*base*/, toff_t* /*size*/)
{
    return 0;
}

void UnmapNothing(thandle_t /*handle*/, tdata_t /*base*/, toff_t /*size*/)
{
}

int Quiet(TIFF* /*tiff*/, void* /*data*/, const char* /*module*/, const char* /*format*/, va_list /*args*/)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The most one byte of a file can decompress to: LZW's longest runs reach
// some thirteen thousand bytes a byte, every other coding far less.
constexpr std::uint64_t kMaxExpansion = 16384;

TiffHandle OpenMemory(MemoryFile& file)
{
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             &TIFFOpenOptionsFree);
    if (!options)
        return nullptr;
    // libtiff takes (and clears) a strip's whole buffer before decoding it:
    // a strip that the file's bytes cannot fill, or the decode's budget
    // cannot hold, is refused before that.
    std::uint64_t fillable = std::max<std::uint64_t>(file.bytes.size(), 1024) * kMaxExpansion;
    if (const platform::DecodeBudget* const budget = platform::DecodeBudget::Current())
        fillable = std::min<std::uint64_t>(fillable, budget->Available());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                        static_cast<tmsize_t>(std::min<std::uint64_t>(fillable, INT64_MAX)));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    return TiffHandle(TIFFClientOpenExt("memory", "rm", &file, ReadMemory, WriteNothing, SeekMemory, CloseNothing,
                                        SizeOfMemory, MapNothing, UnmapNothing, options.get()));
}

bool ReadHeader(TIFF* tiff, ImageInfo& info)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    info = ImageInfo{};
    info.type = ImageType::Tiff;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    std::uint16_t samples = 1;
    std::uint16_t extra = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    info.hasAlpha = extra > 0;
    info.grayscale = samples - extra == 1;
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0
        && x < 100000 && y < 100000) {
        const float perInch = unit == RESUNIT_CENTIMETER ? 2.54F : 1.0F;
        info.resolutionX = static_cast<int>(x * perInch);
        info.resolutionY = static_cast<int>(y * perInch);
    }
    return true;
}

// The bytes of the file that the strips (or tiles) cover, each byte once:
// strips that share their data do not make more of it.
std::uint64_t StripDataBytes(TIFF* tiff, std::uint64_t fileSize)
{
    const std::uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
        const std::uint64_t length = TIFFGetStrileByteCount(tiff, i);
        if (offset < fileSize)
            ranges.emplace_back(offset, offset + std::min(length, fileSize - offset));
    }
    std::sort(ranges.begin(), ranges.end());
    std::uint64_t covered = 0;
    std::uint64_t end = 0;
    for (const auto& [first, last] : ranges) {
        const std::uint64_t from = std::max(first, end);
        if (last > from)
            covered += last - from;
        end = std::max(end, last);
    }
    return covered;
}

// Whether the strips' data can fill the picture the header claims, and the
// buffer libtiff reads each strip or tile into, taken from the decode's
// budget into the charge.
bool CanFill(TIFF* tiff, const ImageInfo& info, std::uint64_t fileSize, platform::DecodeBudget::Charge& buffer)
{
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t unpacked = TIFFIsTiled(tiff)
                                       ? TIFFTileSize64(tiff) * TIFFNumberOfTiles(tiff)
                                       : TIFFScanlineSize64(tiff) * std::uint64_t(unsigned(info.height)) * planes;
    const std::uint64_t data = StripDataBytes(tiff, fileSize);
    if (unpacked == 0 || unpacked > data * (compression == COMPRESSION_NONE ? 1 : kMaxExpansion))
        return false;
    const std::uint64_t strip = (TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)) * planes;
    return strip <= SIZE_MAX && buffer.TakeFromCurrent(static_cast<std::size_t>(strip));
}

} // namespace

bool TiffDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    MemoryFile file{bytes};
    const TiffHandle tiff = OpenMemory(file);
    return tiff && ReadHeader(tiff.get(), info);
}

bool TiffDecoder::DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                                ImageInfo& info)
{
    bitmap.Clear();
    MemoryFile file{bytes};
    const TiffHandle tiff = OpenMemory(file);
    platform::DecodeBudget::Charge stripBuffer;
    if (!tiff || !ReadHeader(tiff.get(), info) || !CanFill(tiff.get(), info, bytes.size(), stripBuffer)
        || !bitmap.CreateZeroed(info.width, info.height, limits.maxPixels))
        return false;
    // libtiff writes each pixel as a 32-bit word of R, G, B, A from the low
    // byte up, which on this little-endian machine is R, G, B, A in memory.
    // It stops at the first strip or tile it cannot read, so the rows cost
    // memory as the data fills them and a picture cut short is refused.
    auto* const words = reinterpret_cast<std::uint32_t*>(bitmap.Row(0));
    if (!TIFFReadRGBAImageOriented(tiff.get(), static_cast<std::uint32_t>(info.width),
                                   static_cast<std::uint32_t>(info.height), words, ORIENTATION_TOPLEFT, 1)) {
        bitmap.Clear();
        return false;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 4)
            std::swap(pixel[0], pixel[2]);
    }
    bitmap.SetHasAlpha(info.hasAlpha);
    bitmap.SetResolution(info.resolutionX, info.resolutionY);
    return true;
}
