/*
 * Picks the decoder for a picture's type and runs it in a worker process or here, within a memory
 * budget. MakeImageDecoder wraps each format's reader in a GuardedDecoder, which turns its
 * exceptions into a false answer. Decode hands the work to the current pool if there is one;
 * otherwise DecodeHere opens the budget, calls DecodePicture and fits the result to the requested
 * box. DecodeImage and ReadImageInfo add the sniffing of the type in front.
 */
#include "platform/image/ImageDecoder.h"

#include "platform/DecodeBudget.h"
#include "platform/image/BmpDecoder.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/EmfDecoder.h"
#include "platform/image/IffDecoder.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/PcxDecoder.h"
#include "platform/image/PictureBudget.h"
#include "platform/image/PictDecoder.h"
#include "platform/image/PictureInfoWork.h"
#include "platform/image/PngDecoder.h"
#include "platform/image/PnmDecoder.h"
#include "platform/image/PsdDecoder.h"
#include "platform/image/SgiDecoder.h"
#include "platform/image/TgaDecoder.h"
#include "platform/image/TiffDecoder.h"
#include "platform/image/WmfDecoder.h"

#include <exception>
#include <new>

namespace {

// Holds the decoders' promise never to throw where the program meets them:
// a fault a reader missed costs the picture, not the program. Running out
// of memory is no answer of a decoder and goes on to the caller.
class GuardedDecoder final : public ImageDecoder {
public:
    explicit GuardedDecoder(std::unique_ptr<ImageDecoder> decoder) : m_decoder(std::move(decoder)) {}

    ImageType Type() const override { return m_decoder->Type(); }

    bool ReadInfo(std::span<const std::uint8_t> bytes, ImageInfo& info) override
    {
        try {
            // bad_alloc derives from std::exception, so its handler has to stand first, or running
            // out of memory would be reported as a bad picture.
            return m_decoder->ReadInfo(bytes, info);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return false;
        }
    }

protected:
    bool DecodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                       ImageInfo& info) override
    {
        try {
            // DecodePicture is protected and cannot be called through a base pointer, so the
            // wrapped decoder is entered by DecodeHere. A local decode thus passes through
            // DecodeHere twice, with one budget inside the other; the outer fitting finds the
            // picture already within the box and leaves it alone.
            return m_decoder->DecodeHere(bytes, limits, bitmap, info);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // The reader may have thrown halfway through, so its partly written pixels are
            // dropped.
            bitmap.Clear();
            return false;
        }
    }

private:
    std::unique_ptr<ImageDecoder> m_decoder;
};

// A type without a case here gives null, which makes DecodeImage and ReadImageInfo answer false.
std::unique_ptr<ImageDecoder> MakeBareDecoder(ImageType type)
{
    switch (type) {
    case ImageType::Jpeg:
        return std::make_unique<JpegDecoder>();
    case ImageType::Png:
        return std::make_unique<PngDecoder>();
    case ImageType::Tiff:
        return std::make_unique<TiffDecoder>();
    case ImageType::Bmp:
        return std::make_unique<BmpDecoder>();
    case ImageType::Tga:
        return std::make_unique<TgaDecoder>();
    case ImageType::Pcx:
        return std::make_unique<PcxDecoder>();
    case ImageType::Pgm:
    case ImageType::Ppm:
        return std::make_unique<PnmDecoder>();
    case ImageType::Psd:
        return std::make_unique<PsdDecoder>();
    case ImageType::Sgi:
        return std::make_unique<SgiDecoder>();
    case ImageType::Iff:
        return std::make_unique<IffDecoder>();
    case ImageType::Pict:
        return std::make_unique<PictDecoder>();
    case ImageType::Wmf:
        return std::make_unique<WmfDecoder>();
    case ImageType::Emf:
        return std::make_unique<EmfDecoder>();
    default:
        return nullptr;
    }
}

} // namespace

bool ImageDecoder::Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                          ImageInfo& info, int file)
{
    // The pool gets only the type, not this object, so a decoder must hold no state that its
    // result depends on. Without a pool, file goes unused.
    if (DecodeWorkerPool* const pool = DecodeWorkerPool::Current())
        return pool->Decode(Type(), bytes, limits, bitmap, info, file);
    return DecodeHere(bytes, limits, bitmap, info);
}

bool ImageDecoder::DecodeHere(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap,
                              ImageInfo& info)
{
    platform::DecodeBudget budget(PictureBudget::ForBytes(Type(), bytes.size()));
    // Stays open to the end of the function, so the fitting below runs under the budget as well as
    // the decode.
    const platform::DecodeBudget::Scope scope(budget);
    if (!DecodePicture(bytes, limits, bitmap, info))
        return false;
    // One positive side is enough to ask for fitting. A picture that cannot be fitted is a failed
    // decode, and the caller gets no oversized one in its place.
    if ((limits.fitWidth > 0 || limits.fitHeight > 0) && !FitWithinBox(bitmap, limits.fitWidth, limits.fitHeight)) {
        bitmap.Clear();
        return false;
    }
    return true;
}

std::unique_ptr<ImageDecoder> MakeImageDecoder(ImageType type)
{
    std::unique_ptr<ImageDecoder> decoder = MakeBareDecoder(type);
    // Checked before wrapping, because GuardedDecoder uses its inner decoder without testing it
    // for null.
    if (!decoder)
        return nullptr;
    return std::make_unique<GuardedDecoder>(std::move(decoder));
}

bool DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Bitmap32& bitmap, ImageInfo& info)
{
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(SniffImageType(bytes));
    if (!decoder) {
        bitmap.Clear();
        return false;
    }
    return decoder->Decode(bytes, limits, bitmap, info);
}

bool ReadImageInfo(std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    const ImageType type = SniffImageType(bytes);
    // Made even if a worker will read the header, so that an unsupported type is refused before
    // the pool is asked.
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(type);
    if (!decoder)
        return false;
    // The other readers walk a header within its bytes, as the JPEG reader
    // walks its markers: cheap enough to read here.
    if (DecodeWorkerPool* const pool = DecodeWorkerPool::Current(); pool && HeaderReadNeedsWorker(type))
        return ReadInfoInWorker(*pool, type, bytes, info);
    return decoder->ReadInfo(bytes, info);
}
