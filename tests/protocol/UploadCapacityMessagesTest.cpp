/*
 * Checks the server messages about upload capacity, and with them the required elements of the
 * upload inquiry and coupon messages. The first test fills a reply with nested capacity limits,
 * passes the whole message through ExpectGolden and walks the result down to single values. The
 * second is a table of factories, each making one message with just enough nested objects for the
 * element under test to exist. The nested parts are held by pointers and may be absent, so every
 * level has to be created before its fields are set.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/UploadCapacityMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(ServerMessages, UploadCapacityMatchesGoldenBytes)
{
    // MessageWith chooses the message kind from the pointer's type and sets the pointer to the
    // body inside the new message. Until that call it is null; afterwards, writes through reply
    // change msg, which has to stay alive while reply is used.
    csm::GetUploadCapacityResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    reply->PrivateAlbumsUsed = 2;
    reply->PrivateAlbumsRemaining = 8;
    reply->PublicAlbumsUsed = 1;
    reply->PublicAlbumsRemaining = 4;
    reply->AllowedMediaPerAlbum = 100;
    reply->NumDaysHosted = 30;
    // Returns a new Size on each call because every preview owns its own through a unique_ptr; one
    // object could not be shared between them.
    const auto size = [](std::int32_t x, std::int32_t y) {
        auto s = std::make_unique<csm::Size>();
        s->x = x;
        s->y = y;
        return s;
    };
    // Assigning to a unique_ptr yields the pointer itself, so the new object can be dereferenced
    // in the same expression. The reference stays valid only until ImageUploadCapacity is reset or
    // assigned again.
    auto& image = *(reply->ImageUploadCapacity = std::make_unique<csm::ImageUploadCapacity>());
    (image.ImageThumb = std::make_unique<csm::ImageThumb>())->Size = size(96, 72);
    (image.ImageSmallPreview = std::make_unique<csm::ImageSmallPreview>())->Size = size(320, 240);
    (image.ImageLargePreview = std::make_unique<csm::ImageLargePreview>())->Size = size(800, 600);
    auto& video = *(reply->VideoUploadCapacity = std::make_unique<csm::VideoUploadCapacity>());
    (video.VideoThumb = std::make_unique<csm::VideoThumb>())->Size = size(96, 72);
    // This preview is deliberately given no Size, unlike the thumbs, to cover an element that is
    // present while its optional child is not; the null check on the object read back relies on
    // it.
    video.VideoMultiFramePreview = std::make_unique<csm::VideoMultiFramePreview>();
    video.VideoClip = std::make_unique<csm::VideoClip>();
    video.VideoClip->Bitrate = 256000;
    video.VideoClip->MaxRunningTime = 60;
    auto& audio = *(reply->AudioUploadCapacity = std::make_unique<csm::AudioUploadCapacity>());
    (audio.AudioThumb = std::make_unique<csm::AudioThumb>())->Size = size(64, 64);
    audio.AudioClip = std::make_unique<csm::AudioClip>();
    audio.AudioClip->Bitrate = 64000;
    audio.AudioClip->MaxRunningTime = 30;
    // Has to come before ExpectGolden, since whatever it adds to the message is part of what gets
    // compared.
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetUploadCapacityResponse.xml");
    const auto* read = back->response->Get<csm::GetUploadCapacityResponse>();
    // The ASSERT forms leave the test on failure, so the checks below never follow a null pointer;
    // an EXPECT here would carry on and dereference it.
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->ImageUploadCapacity && read->ImageUploadCapacity->ImageLargePreview);
    ASSERT_TRUE(read->ImageUploadCapacity->ImageLargePreview->Size);
    EXPECT_EQ(read->ImageUploadCapacity->ImageLargePreview->Size->x, 800);
    ASSERT_TRUE(read->VideoUploadCapacity && read->VideoUploadCapacity->VideoMultiFramePreview);
    EXPECT_FALSE(read->VideoUploadCapacity->VideoMultiFramePreview->Size);
    ASSERT_TRUE(read->AudioUploadCapacity && read->AudioUploadCapacity->AudioClip);
    EXPECT_EQ(read->AudioUploadCapacity->AudioClip->Bitrate, 64000);
}

TEST(ServerMessages, UploadCapacityKindsNameTheirMissingRequiredElements)
{
    // Each row holds a label, a function that makes the message, and the elements that reading
    // must demand. An empty list means that nothing is required. A label with a slash names the
    // nested element whose fields are listed.
    ExpectRequiredElementsNamed({
        {"GetUploadCapacity", [] { return Make<csm::GetUploadCapacity>(); }, {}},
        {"GetUploadCapacityResponse", [] { return Make<csm::GetUploadCapacityResponse>(); }, {"PrivateAlbumsUsed", "PrivateAlbumsRemaining", "PublicAlbumsUsed", "PublicAlbumsRemaining", "AllowedMediaPerAlbum", "NumDaysHosted"}},
        {"GetUploadCapacityResponse/Size", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             // Size sits three levels down, so each parent must be created first; with any of them
             // null no Size would be written and x and y could not be tested.
             p.ImageUploadCapacity = std::make_unique<csm::ImageUploadCapacity>();
             p.ImageUploadCapacity->ImageThumb = std::make_unique<csm::ImageThumb>();
             p.ImageUploadCapacity->ImageThumb->Size = std::make_unique<csm::Size>();
         }); }, {"x", "y"}},
        {"GetUploadCapacityResponse/VideoClip", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             p.VideoUploadCapacity = std::make_unique<csm::VideoUploadCapacity>();
             p.VideoUploadCapacity->VideoClip = std::make_unique<csm::VideoClip>();
         }); }, {"Bitrate", "MaxRunningTime"}},
        {"GetUploadCapacityResponse/AudioClip", [] { return Make<csm::GetUploadCapacityResponse>([](auto& p) {
             p.AudioUploadCapacity = std::make_unique<csm::AudioUploadCapacity>();
             p.AudioUploadCapacity->AudioClip = std::make_unique<csm::AudioClip>();
         }); }, {"Bitrate", "MaxRunningTime"}},
        {"UploadInquiryRequest/UploadInquiryFile", [] {
             // Append adds one default entry; with an empty list there would be no file element
             // whose fields could be missing.
             return Make<csm::UploadInquiryRequest>([](auto& p) { Append(p.Files); });
         }, {"ID", "FileGUID", "PreviewDescriptor"}},
        {"UploadInquiryResponse", [] { return Make<csm::UploadInquiryResponse>([](auto& p) {
             p.RequiredFiles = std::make_unique<csm::RequiredFiles>();
         }); }, {}},
        {"ClaimCoupon", [] { return Make<csm::ClaimCoupon>(); }, {"Coupon"}},
        {"ClaimCouponResponse", [] { return Make<csm::ClaimCouponResponse>(); }, {}},
    });
}
