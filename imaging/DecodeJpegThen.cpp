#include "imaging/DecodeJpegThen.h"

#include "core/threads/LiveCmd.h"
#include "imaging/ImageDispatch.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"

#include <span>
#include <utility>

namespace {

class DecodeJpegCmd final : public CLiveCmd {
public:
    DecodeJpegCmd(std::string bytes, std::uint64_t maxPixels, PictureCallPoster post,
                  std::function<void(std::shared_ptr<const Bitmap32>)> done)
        : CLiveCmd(kNoCullKey), m_bytes(std::move(bytes)), m_maxPixels(maxPixels), m_post(std::move(post)),
          m_done(std::make_shared<std::function<void(std::shared_ptr<const Bitmap32>)>>(std::move(done)))
    {
    }

    int Execute() override
    {
        auto picture = std::make_shared<Bitmap32>();
        std::shared_ptr<const Bitmap32> decoded;
        ImageInfo info;
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size());
        if (JpegDecoder().Decode(bytes, DecodeLimits{m_maxPixels, 1}, *picture, info))
            decoded = std::move(picture);
        // Shared, so that the posted call stays copyable.
        return m_post([done = m_done, decoded] { (*done)(decoded); }) ? 1 : 0;
    }

private:
    std::string m_bytes;
    std::uint64_t m_maxPixels;
    PictureCallPoster m_post;
    std::shared_ptr<std::function<void(std::shared_ptr<const Bitmap32>)>> m_done;
};

} // namespace

bool DecodeJpegThen(std::string bytes, std::uint64_t maxPixels, PictureCallPoster post,
                    std::function<void(std::shared_ptr<const Bitmap32>)> done)
{
    ImageDispatch* const dispatch = GetImageDispatch();
    if (!dispatch)
        return false;
    return !dispatch->PostTail(
        std::make_unique<DecodeJpegCmd>(std::move(bytes), maxPixels, std::move(post), std::move(done)));
}
