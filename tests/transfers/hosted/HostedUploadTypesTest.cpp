/*
 * Checks how a server's capacity answer becomes an UploadCapacity and when a variant in it counts
 * as offered. FullAnswer builds an answer naming every variant, and the tests remove or spoil
 * parts of it before passing it to ReadUploadCapacity, where 0 is success and 1 failure. The last
 * test skips the answer and fills the structure directly through OfferVariant, which isolates the
 * bounds check.
 */
#include "protocol/UploadCapacityMessages.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedUploadTypes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tulk::test;

namespace {

// Works for any preview type whose Size is an owned csm::Size, so one helper serves the image,
// video and audio previews.
template <class Preview>
std::unique_ptr<Preview> SizeOf(int x, int y)
{
    auto preview = std::make_unique<Preview>();
    preview->Size = std::make_unique<csm::Size>();
    preview->Size->x = x;
    preview->Size->y = y;
    return preview;
}

template <class Clip>
std::unique_ptr<Clip> ClipOf(int bitrate, int maxRunningTime)
{
    auto clip = std::make_unique<Clip>();
    clip->Bitrate = bitrate;
    clip->MaxRunningTime = maxRunningTime;
    return clip;
}

// An answer that offers every variant.
csm::GetUploadCapacityResponse FullAnswer()
{
    // Built anew on each call, so a test can reset parts of its copy without affecting another
    // answer.
    csm::GetUploadCapacityResponse answer;
    answer.PrivateAlbumsUsed = 1;
    answer.PublicAlbumsRemaining = 8;
    answer.AllowedMediaPerAlbum = 100;
    answer.NumDaysHosted = 30;
    answer.ImageUploadCapacity = std::make_unique<csm::ImageUploadCapacity>();
    answer.ImageUploadCapacity->ImageThumb = SizeOf<csm::ImageThumb>(96, 96);
    answer.ImageUploadCapacity->ImageSmallPreview = SizeOf<csm::ImageSmallPreview>(320, 240);
    answer.ImageUploadCapacity->ImageLargePreview = SizeOf<csm::ImageLargePreview>(640, 480);
    answer.VideoUploadCapacity = std::make_unique<csm::VideoUploadCapacity>();
    answer.VideoUploadCapacity->VideoThumb = SizeOf<csm::VideoThumb>(96, 72);
    answer.VideoUploadCapacity->VideoMultiFramePreview = SizeOf<csm::VideoMultiFramePreview>(320, 240);
    answer.VideoUploadCapacity->VideoClip = ClipOf<csm::VideoClip>(348000, 30000);
    answer.AudioUploadCapacity = std::make_unique<csm::AudioUploadCapacity>();
    answer.AudioUploadCapacity->AudioThumb = SizeOf<csm::AudioThumb>(64, 64);
    answer.AudioUploadCapacity->AudioClip = ClipOf<csm::AudioClip>(128000, 20000);
    return answer;
}

TEST(HostedCapacity, AnswerFillsTheThirtyWordsAndOffersWhatItNames)
{
    UploadCapacity capacity;
    capacity.imageLargePreviewWidth = 77; // zeroed before reading
    ASSERT_EQ(ReadUploadCapacity(FullAnswer(), capacity), 0);
    EXPECT_EQ(capacity.privateAlbumsUsed, 1);
    EXPECT_EQ(capacity.publicAlbumsRemaining, 8);
    EXPECT_EQ(capacity.allowedMediaPerAlbum, 100);
    EXPECT_EQ(capacity.numDaysHosted, 30);
    for (int variant = 0; variant < kHostedVariantCount; ++variant)
        EXPECT_TRUE(IsHostedVariantOffered(capacity, variant)) << variant;
    EXPECT_EQ(capacity.imageLargePreviewWidth, 640);
    EXPECT_EQ(capacity.videoThumbHeight, 72);
    EXPECT_EQ(capacity.videoClipBitrate, 348000);
    EXPECT_EQ(capacity.videoClipMaxRunningTime, 30000);
    EXPECT_EQ(capacity.audioClipMaxRunningTime, 20000);
    EXPECT_EQ(capacity.audioClipBitrate, 128000);

    // The large preview and the video clip are optional.
    csm::GetUploadCapacityResponse optional = FullAnswer();
    optional.ImageUploadCapacity->ImageLargePreview.reset();
    optional.VideoUploadCapacity->VideoClip.reset();
    // The same capacity is used again on purpose: the width of 640 from the first reading has to
    // be gone, which shows that old values do not survive a new answer.
    ASSERT_EQ(ReadUploadCapacity(optional, capacity), 0);
    EXPECT_FALSE(IsHostedVariantOffered(capacity, HV_IL));
    EXPECT_FALSE(IsHostedVariantOffered(capacity, HV_VC));
    EXPECT_EQ(capacity.imageLargePreviewWidth, 0);

    // An optional variant out of bounds is left out; a required one fails.
    csm::GetUploadCapacityResponse huge = FullAnswer();
    huge.ImageUploadCapacity->ImageLargePreview->Size->x = 9000;
    ASSERT_EQ(ReadUploadCapacity(huge, capacity), 0);
    EXPECT_FALSE(IsHostedVariantOffered(capacity, HV_IL));
    // 4 * 3600 * 1000 is 14400000, above the accepted maximum of 3600000. The audio clip is
    // required, so this fails the whole answer, while the oversized large preview alone did not.
    huge.AudioUploadCapacity->AudioClip->MaxRunningTime = 4 * 3600 * 1000;
    EXPECT_EQ(ReadUploadCapacity(huge, capacity), 1);
}

// Each answer lacks one required part: the video kind, a usable audio clip, or the image kind.
TEST(HostedCapacity, AnswerWithoutARequiredKindFails)
{
    UploadCapacity capacity;
    csm::GetUploadCapacityResponse noVideo = FullAnswer();
    noVideo.VideoUploadCapacity.reset();
    EXPECT_EQ(ReadUploadCapacity(noVideo, capacity), 1);
    csm::GetUploadCapacityResponse noAudioClip = FullAnswer();
    // The clip is present here, but a running time of zero makes it count as not offered, which
    // for a required variant is the same as missing.
    noAudioClip.AudioUploadCapacity->AudioClip->MaxRunningTime = 0;
    EXPECT_EQ(ReadUploadCapacity(noAudioClip, capacity), 1);
    csm::GetUploadCapacityResponse noPictures = FullAnswer();
    noPictures.ImageUploadCapacity.reset();
    EXPECT_EQ(ReadUploadCapacity(noPictures, capacity), 1);
    // After a failure the capacity does not hold the answer's value of 100, so a caller finds no
    // allowance in it.
    EXPECT_EQ(capacity.allowedMediaPerAlbum, 0);
}

TEST(HostedCapacity, ServerNumbersOutsideTheBoundsCountAsNotOffered)
{
    // The cases sit on both sides of the limits: a width of 8192 passes and 8193 does not, a
    // running time of 3600000 passes and 3600001 does not. Zero and negative numbers are refused
    // in either position.
    const struct {
        int variant;
        int first;
        int second;
        bool offered;
    } cases[] = {
        {HV_IT, 96, 96, true},      {HV_IS, 8192, 8192, true},   {HV_IL, 8193, 600, false},
        {HV_VT, 0, 96, false},      {HV_VF, 320, -1, false},     {HV_AT, -96, 96, false},
        {HV_VC, 300000, 3600000, true}, {HV_VC, 300000, 3600001, false}, {HV_AC, 0, 30000, false},
        {HV_AC, 128000, 0, false},
    };
    for (const auto& c : cases) {
        UploadCapacity capacity;
        // OfferVariant raises the offered flag in every case, so the numbers alone decide this
        // first result.
        OfferVariant(capacity, c.variant, c.first, c.second);
        EXPECT_EQ(IsHostedVariantOffered(capacity, c.variant), c.offered) << c.variant << " " << c.first << " " << c.second;
        // With the flag cleared, even numbers within the bounds must not count; an offer needs
        // both the flag and valid numbers.
        capacity.offered[static_cast<std::size_t>(c.variant)] = 0;
        EXPECT_FALSE(IsHostedVariantOffered(capacity, c.variant));
    }
}

} // namespace
