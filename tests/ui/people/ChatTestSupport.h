#pragma once

#include "core/crypto/Base64.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"
#include "protocol/PeerChatMessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tulk::test {

// A black JPEG of the given size as an invitation carries it: standard Base64 text.
inline std::string ChatPictureData(int width = 96, int height = 96)
{
    Bitmap32 bitmap;
    if (!bitmap.Create(width, height))
        return {};
    std::size_t size = 0;
    const MallocBytes jpeg = CLiveJpegEncoder().Encode(bitmap, size);
    std::string text;
    if (!jpeg || !Base64EncodeToString(jpeg.get(), size, text))
        return {};
    return text;
}

inline ccm::SendChatInvite ChatInvite(const std::string& type, const std::string& rating = "0001",
                                      std::string data = ChatPictureData())
{
    ccm::SendChatInvite invite;
    invite.ContentType = type;
    invite.ContentName = "Beach.jpg";
    invite.ContentGUID = std::string(32, 'F');
    invite.ContentData = std::move(data);
    invite.ContentRating = rating;
    if (type != "0009")
        invite.ContentContainerGUID = std::string(32, 'A');
    return invite;
}

// An invitation's picture decoded in place, as hosts without a window
// decode it; null when it does not decode.
inline std::shared_ptr<const Bitmap32> DecodeChatPicture(const std::string& jpeg, std::uint64_t maxPixels)
{
    auto picture = std::make_shared<Bitmap32>();
    if (!DecodeJpegToBitmap(jpeg.data(), static_cast<int>(jpeg.size()), *picture, maxPixels))
        return nullptr;
    return picture;
}

} // namespace tulk::test
