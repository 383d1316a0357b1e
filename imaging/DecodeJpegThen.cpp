/*
 * Packs a JPEG decode into a call for PictureCallThen, which gets the poster and the receiver
 * along with it.
 */
#include "imaging/DecodeJpegThen.h"

#include "core/threads/LiveCmd.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"

#include <span>
#include <utility>

bool DecodeJpegThen(std::string bytes, std::uint64_t maxPixels, PictureCallPoster post,
                    std::function<void(std::shared_ptr<const Bitmap32>)> done)
{
    // The closure owns the bytes, because it may run after this function has returned; the span
    // inside looks into that copy. A failed decode gives null, not a partly filled bitmap.
    const auto decode = [bytes = std::move(bytes), maxPixels]() -> std::shared_ptr<const Bitmap32> {
        auto picture = std::make_shared<Bitmap32>();
        ImageInfo info;
        const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (!JpegDecoder().Decode(data, DecodeLimits{maxPixels, 1}, *picture, info))
            return nullptr;
        return picture;
    };
    return PictureCallThen(std::string(kNoCullKey), decode, std::move(post), std::move(done));
}
