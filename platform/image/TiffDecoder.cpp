#include "platform/image/TiffDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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
    // a strip that the file's bytes cannot fill is refused before that.
    const std::uint64_t fillable = std::max<std::uint64_t>(file.bytes.size(), 1024) * kMaxExpansion;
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

} // namespace

bool TiffDecoder::ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    MemoryFile file{bytes};
    const TiffHandle tiff = OpenMemory(file);
    return tiff && ReadHeader(tiff.get(), info);
}

bool TiffDecoder::Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                         ImageInfo& info)
{
    bitmap.Clear();
    MemoryFile file{bytes};
    const TiffHandle tiff = OpenMemory(file);
    if (!tiff || !ReadHeader(tiff.get(), info) || !bitmap.CreateZeroed(info.width, info.height, limits.maxPixels))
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
