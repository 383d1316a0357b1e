/*
 * Checks how HostedMediaPreparer turns a file and the variants an upload offers into cached
 * pictures, with their paths and descriptors. Most tests write a real JPEG with its record, offer
 * variants by size and call PrepareFile, which fills the entry and returns 0, or 3 when the file
 * cannot be prepared. The cached results are then decoded and compared by size or by pixel. The
 * choice of profiles and the metadata text are tested directly, without files.
 */
#include "core/crypto/Crypto.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "platform/image/Bitmap32.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedMediaPreparer.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

using namespace tulk::test;

namespace {

// Held as red, green, blue, whereas bitmap pixels start with blue, so the helpers below swap the
// order.
struct Rgb {
    int r;
    int g;
    int b;
};
constexpr Rgb kGreen{40, 160, 40};
// The strip's right copy is a pixel narrower.
constexpr int kRightStrip = 11;

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Exact equality would fail after JPEG compression and scaling, so each channel may differ by the
// tolerance: for a red of 40, values from 0 to 80 pass.
bool Near(const std::uint8_t* pixel, Rgb colour, int tolerance = 40)
{
    return std::abs(pixel[2] - colour.r) <= tolerance && std::abs(pixel[1] - colour.g) <= tolerance
           && std::abs(pixel[0] - colour.b) <= tolerance;
}

Rgb ColourOf(const std::uint8_t* pixel)
{
    return {pixel[2], pixel[1], pixel[0]};
}

// Files are flat green JPEGs made here; an image cache holds the stored
// thumbnails.
class HostedMediaPreparerTest : public HostedPrepFixture {
protected:
    // A picture file of the size and its record; returns the GUID.
    std::string AddFile(const std::string& name, const std::string& contentType, int width, int height,
                        int rotation = 0)
    {
        Bitmap32 bitmap;
        // EXPECT is used because ASSERT returns from the function without a value, which a
        // function returning a string cannot do.
        EXPECT_TRUE(bitmap.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = bitmap.Pixel(x, y);
                p[0] = kGreen.b;
                p[1] = kGreen.g;
                p[2] = kGreen.r;
            }
        std::size_t length = 0;
        const MallocBytes bytes = CLiveImageEncoder().EncodeBaselineJpeg(bitmap, length, 95);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its record is added.
        std::ofstream(m_home.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(length));
        return AddFileRecord(name, contentType, rotation);
    }

    static void SetDate(const std::string& guid, const std::string& date)
    {
        CT_FileInfo info;
        // The whole record is loaded and written back, so the date is the one field that changes.
        ASSERT_TRUE(DB_GetFileInfo(guid, &info));
        info.Date.SetValue(date);
        ASSERT_EQ(DB_UpdateRecordByFirstColumn(&info), 1);
    }

    static Bitmap32 Decoded(const std::string& path)
    {
        int width = 0;
        int height = 0;
        auto bitmap = CLiveImageDecoder().DecodeFileToBitmap(path, width, height);
        // A failed decoding gives an empty bitmap, so the size checks fail instead of a null
        // pointer being read.
        return bitmap ? *bitmap : Bitmap32();
    }

    CLiveImageCache m_imageCache;
    // Makes the cache above the current one for the length of a test. Declared after it, the scope
    // ends before the cache is destroyed.
    CurrentInstance<IThumbnailImageCache>::Scope m_imageCacheCurrent{m_imageCache};
};

TEST(HostedProfileChoice, TakesTheLargestProfileThatFitsAndTheSmallestWhenNoneDoes)
{
    // The two choices climb at different rates: 100000 already gives audio profile 3 while video
    // stays at 0 until 348000. A bitrate of 0 fits nothing and falls back to profile 0, and the
    // largest int must still give the last one.
    const struct {
        int bitrate;
        int video;
        int audio;
    } cases[] = {
        {0, 0, 0},
        {20000, 0, 0},
        {30000, 0, 0},
        {100000, 0, 3},
        {154000, 0, 3},
        {348000, 1, 3},
        {505000, 2, 3},
        {746000, 3, 3},
        {1073741823, 3, 4},
        {std::numeric_limits<int>::max(), 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseVideoProfile(c.bitrate), c.video) << c.bitrate;
        EXPECT_EQ(ChooseAudioProfile(c.bitrate), c.audio) << c.bitrate;
    }
}

// The content type decides which parts appear: size for a picture, rate and length for a sound,
// and all three for a video.
TEST_F(HostedMediaPreparerTest, MetadataDescribesPicturesVideosAndSounds)
{
    CT_FileInfo picture;
    picture.ContentTypeFlag.SetValue("0001");
    picture.ResX.SetValue(640);
    picture.ResY.SetValue(480);
    EXPECT_EQ(MakeMetadataText(&picture), "Info=\"640 by 480\"");
    CT_FileInfo sound;
    sound.ContentTypeFlag.SetValue("0002");
    sound.MediaBitrate.SetValue(128000);
    // Durations are in milliseconds: 180000 shows as 3:00, and the 61000 below as 1:01 with the
    // seconds padded to two digits.
    sound.MediaDuration.SetValue(180000);
    EXPECT_EQ(MakeMetadataText(&sound), "Info=\"128 kbps - 3:00\"");
    CT_FileInfo video;
    video.ContentTypeFlag.SetValue("0003");
    video.ResX.SetValue(640);
    video.ResY.SetValue(480);
    video.MediaBitrate.SetValue(348000);
    video.MediaDuration.SetValue(61000);
    EXPECT_EQ(MakeMetadataText(&video), "Info=\"640 by 480 - @ 348 kbps - 1:01\"");
    CT_FileInfo other;
    other.ContentTypeFlag.SetValue("0000");
    // An unknown type still gives the Info attribute with nothing in it, whereas a null record
    // gives no text at all.
    EXPECT_EQ(MakeMetadataText(&other), "Info=\"\"");
    EXPECT_EQ(MakeMetadataText(nullptr), "");
}

// The quarter turn makes 640 x 480 into 480 x 640, which is then fitted into each offered box: for
// 96 x 96 the height becomes 96 and the width 480 * 96 / 640 = 72.
TEST_F(HostedMediaPreparerTest, PicturesAreStoredUnderTheirKeysWithDigestDescriptors)
{
    const std::string guid = AddFile("turned.jpg", "0001", 640, 480, 90);
    UploadCapacity capacity;
    OfferVariant(capacity, HV_IT, 96, 96);
    OfferVariant(capacity, HV_IS, 320, 320);
    OfferVariant(capacity, HV_IL, 600, 600);
    // A stored thumbnail is there, but a turned picture never uses it.
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue(guid);
    thumb.ThumbUpdateDate.SetValue(kDate);
    // The stored thumbnail is the unturned file itself, so using it by mistake would show in the
    // size of the result.
    const std::string storedBytes = ReadFile((m_home.path() / "turned.jpg").string());
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&thumb, storedBytes.data(), static_cast<int>(storedBytes.size())));

    HostedUploadFileEntry entry = HostedEntry(guid);
    ASSERT_EQ(m_preparer.PrepareFile(entry, capacity), 0);
    EXPECT_EQ(entry[kEntryContentType], "0001");
    // A key starts with the offered width and height in five digits each and the rotation in
    // three: 00096, 00096, 090. It contains the box offered, not the 72 x 96 that results.
    const struct {
        int variant;
        const char* key;
        int width;
        int height;
    } expected[] = {
        {HV_IT, "0009600096090", 72, 96},
        {HV_IS, "0032000320090", 240, 320},
        {HV_IL, "0060000600090", 450, 600},
    };
    for (const auto& e : expected) {
        // Paths, descriptors and item ids lie in separate runs of the entry, so the variant number
        // is added to the start of each run.
        const auto v = static_cast<std::size_t>(e.variant);
        const std::string key = e.key + std::string(32, '0');
        std::string cached;
        ASSERT_EQ(MediaFileCache_FindCachedFile(guid, kDate, key, cached), 1) << key;
        EXPECT_EQ(entry[kEntryPath + v], cached);
        std::string digest;
        // The descriptor is the MD5 of the GUID, date and key joined together. It does not depend
        // on the bytes of the picture.
        const std::string text = guid + kDate + key;
        ASSERT_TRUE(ComputeMD5Hex(text.data(), text.size(), digest));
        EXPECT_EQ(entry[kEntryDescriptor + v], digest);
        const Bitmap32 bitmap = Decoded(cached);
        EXPECT_EQ(bitmap.Width(), e.width) << key;
        EXPECT_EQ(bitmap.Height(), e.height) << key;
        EXPECT_TRUE(entry[kEntryItemId + v].empty());
    }
    // Variants that were not offered must leave both fields empty.
    for (std::size_t v = HV_VT; v < kHostedVariantCount; ++v)
        EXPECT_TRUE(entry[kEntryPath + v].empty() && entry[kEntryDescriptor + v].empty()) << v;
}

TEST_F(HostedMediaPreparerTest, StoredThumbnailServesOnlyAnUnturnedThumbnailOfNinetySixSquare)
{
    const std::string guid = AddFile("flat.jpg", "0001", 640, 480);
    // A stored thumbnail whose bytes differ from any decoding of the file.
    Bitmap32 marker;
    ASSERT_TRUE(marker.Create(96, 72));
    std::size_t length = 0;
    const MallocBytes bytes = CLiveImageEncoder().EncodeJpeg(marker, length, 50);
    const std::string stored(reinterpret_cast<const char*>(bytes.get()), length);
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue(guid);
    thumb.ThumbUpdateDate.SetValue(kDate);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&thumb, stored.data(), static_cast<int>(stored.size())));

    // At 96 x 96 the stored bytes are handed on unchanged; one row less and the picture has to be
    // made from the file.
    for (const int height : {96, 95}) {
        UploadCapacity capacity;
        OfferVariant(capacity, HV_IT, 96, height);
        HostedUploadFileEntry entry = HostedEntry(guid);
        ASSERT_EQ(m_preparer.PrepareFile(entry, capacity), 0);
        // One comparison covers both cases: equal bytes are required at 96 and forbidden at 95.
        // Indexing without a variant number relies on HV_IT being zero.
        EXPECT_EQ(ReadFile(entry[kEntryPath]) == stored, height == 96) << height;
    }
}

TEST_F(HostedMediaPreparerTest, SecondRunDecodesNothingAndANewDateMakesNewEntries)
{
    const std::string guid = AddFile("again.jpg", "0001", 800, 600);
    UploadCapacity capacity;
    OfferVariant(capacity, HV_IT, 100, 100);
    OfferVariant(capacity, HV_IS, 320, 240);
    OfferVariant(capacity, HV_IL, 640, 480);
    HostedUploadFileEntry first = HostedEntry(guid);
    ASSERT_EQ(m_preparer.PrepareFile(first, capacity), 0);

    // With the source gone only the cache can serve the second run.
    std::filesystem::remove(m_home.path() / "again.jpg");
    HostedUploadFileEntry second = HostedEntry(guid);
    ASSERT_EQ(m_preparer.PrepareFile(second, capacity), 0);
    // Compares the whole entry, so the cached run must repeat the paths and descriptors as well as
    // succeed.
    EXPECT_EQ(second, first);

    // The date is part of the cache lookup, so the old entries no longer match. With the source
    // removed there is nothing to make new ones from, hence the 3.
    SetDate(guid, "20250102 03:04:05");
    HostedUploadFileEntry changed = HostedEntry(guid);
    EXPECT_EQ(m_preparer.PrepareFile(changed, capacity), 3);
}

TEST_F(HostedMediaPreparerTest, FilesWithoutRecordOrMediaTypeAndVariantsNotOffered)
{
    UploadCapacity capacity;
    OfferVariant(capacity, HV_IT, 96, 96);
    OfferVariant(capacity, HV_IS, 9000, 240); // beyond the bounds: not offered
    // A GUID without a record is a failure, unlike the records below whose type is no medium:
    // those succeed with nothing prepared.
    HostedUploadFileEntry missing = HostedEntry("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(m_preparer.PrepareFile(missing, capacity), 3);
    for (const char* type : {"0000", ""}) {
        HostedUploadFileEntry entry = HostedEntry(AddFile(std::string("other") + type + ".jpg", type, 64, 64));
        EXPECT_EQ(m_preparer.PrepareFile(entry, capacity), 0) << type;
        // Compared with a fresh entry, which shows that PrepareFile wrote nothing into it.
        EXPECT_EQ(entry, HostedEntry(entry[kEntryFileGuid])) << type;
    }
    HostedUploadFileEntry picture = HostedEntry(AddFile("small.jpg", "0001", 64, 64));
    ASSERT_EQ(m_preparer.PrepareFile(picture, capacity), 0);
    EXPECT_FALSE(picture[kEntryPath + HV_IT].empty());
    EXPECT_TRUE(picture[kEntryPath + HV_IS].empty());
}

TEST_F(HostedMediaPreparerTest, OptionalClipIsSkippedAndRequiredVariantsFailTheFile)
{
    // A "video" and a "sound" whose pictures decode but which no transcoder
    // can turn into clips here.
    UploadCapacity capacity;
    OfferVariant(capacity, HV_VT, 96, 96);
    OfferVariant(capacity, HV_VF, 320, 240);
    OfferVariant(capacity, HV_VC, 348000, 30000);
    OfferVariant(capacity, HV_AT, 96, 96);
    OfferVariant(capacity, HV_AC, 128000, 30000);
    // The content type in the record makes this a video, whatever the name or the bytes say.
    HostedUploadFileEntry video = HostedEntry(AddFile("movie.jpg", "0003", 320, 240));
    ASSERT_EQ(m_preparer.PrepareFile(video, capacity), 0);
    EXPECT_EQ(video[kEntryContentType], "0003");
    EXPECT_FALSE(video[kEntryPath + HV_VT].empty());
    EXPECT_FALSE(video[kEntryPath + HV_VF].empty());
    // Path and descriptor are both left empty, so a skipped clip does not leave a half-filled
    // variant.
    EXPECT_TRUE(video[kEntryPath + HV_VC].empty() && video[kEntryDescriptor + HV_VC].empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_temp)); // the clip's temporary file is gone

    // For a sound the clip is required, so the same lack of a transcoder fails the file.
    HostedUploadFileEntry sound = HostedEntry(AddFile("song.jpg", "0002", 320, 240));
    EXPECT_EQ(m_preparer.PrepareFile(sound, capacity), 3);

    // Without the film strip's art the required video thumbnail fails.
    const HostedMediaPreparer noArt{BitmapResourceLoader()};
    // A new file is needed: the thumbnail of the first one is already cached with its film strip
    // and could be served without the art.
    HostedUploadFileEntry other = HostedEntry(AddFile("movie2.jpg", "0003", 320, 240));
    EXPECT_EQ(noArt.PrepareFile(other, capacity), 3);
}

TEST_F(HostedMediaPreparerTest, FilmStripEdgesRepeatDownATallPicture)
{
    Bitmap32 art;
    ASSERT_TRUE(LoadHostedArt(HostedMediaPreparer::kFilmStripResource, art));
    ASSERT_EQ(art.Width(), 12);
    ASSERT_EQ(art.Height(), 192);
    // 120 is shorter than the 192 rows of the art and shows just part of it; 400 needs two full
    // copies and 16 rows of a third.
    for (const int height : {120, 400}) {
        const std::string guid = AddFile("strip" + std::to_string(height) + ".jpg", "0003", 160, height);
        UploadCapacity capacity;
        // Offered at the picture's own size, so pixels can be checked without allowing for
        // scaling.
        OfferVariant(capacity, HV_VT, 160, height);
        HostedUploadFileEntry entry = HostedEntry(guid);
        ASSERT_EQ(m_preparer.PrepareFile(entry, capacity), 0);
        std::string key;
        // The film strip's id is part of the key, which keeps this thumbnail apart from a plain
        // one of the same size.
        MediaFileCache_MakeImageKey(key, 160, height, 0, HostedMediaPreparer::kFilmStripId);
        std::string cached;
        ASSERT_EQ(MediaFileCache_FindCachedFile(guid, kDate, key, cached), 1);
        EXPECT_EQ(entry[kEntryPath + HV_VT], cached);
        const Bitmap32 thumb = Decoded(cached);
        ASSERT_EQ(thumb.Width(), 160);
        ASSERT_EQ(thumb.Height(), height);
        const int w = thumb.Width();
        for (int y = 1; y < height - 1; y += 7) {
            // The art repeats downwards from the top: row 197 of the thumbnail shows row 5 of the
            // art.
            const int row = y % art.Height();
            // Hole or edge: the strip's own pixel, left 12 columns wide, right 11.
            for (const int x : {1, 5, 10})
                EXPECT_TRUE(Near(thumb.Pixel(x, y), ColourOf(art.Pixel(x, row)))) << x << "," << y;
            // The right copy squeezes 12 columns into 11 and starts at 160 - 11 = 149. The
            // division maps 1, 5 and 9 to the same columns of the art.
            for (const int x : {1, 5, 9})
                EXPECT_TRUE(Near(thumb.Pixel(w - kRightStrip + x, y), ColourOf(art.Pixel(x * 12 / 11, row))))
                    << w - kRightStrip + x << "," << y;
            // Columns 14 and 146 lie just inside the two strips, where the picture must be
            // untouched.
            EXPECT_TRUE(Near(thumb.Pixel(14, y), kGreen)) << y;
            EXPECT_TRUE(Near(thumb.Pixel(w - 14, y), kGreen)) << y;
        }
    }
}

TEST_F(HostedMediaPreparerTest, MusicBadgeIsScaledIntoTheBottomRightCorner)
{
    const std::string guid = AddFile("song.jpg", "0002", 120, 90);
    UploadCapacity capacity;
    OfferVariant(capacity, HV_AT, 120, 90);
    HostedUploadFileEntry entry = HostedEntry(guid);
    // The clip is not offered: the thumbnail alone decides.
    ASSERT_EQ(m_preparer.PrepareFile(entry, capacity), 0);
    const Bitmap32 thumb = Decoded(entry[kEntryPath + HV_AT]);
    ASSERT_EQ(thumb.Width(), 120);
    ASSERT_EQ(thumb.Height(), 90);
    Bitmap32 badge;
    ASSERT_TRUE(LoadHostedArt(HostedMediaPreparer::kMusicBadgeResource, badge));
    // The arithmetic below is written for a badge of 18 pixels.
    ASSERT_EQ(badge.Width(), 18);
    // The 18 x 18 badge fills (100, 70)-(120, 90): each of its pixels shows
    // 20/18 as large.
    for (const auto& [bx, by] : {std::pair{0, 0}, std::pair{5, 6}, std::pair{4, 10}, std::pair{8, 13}, std::pair{17, 17}}) {
        // Takes the middle of the badge pixel and scales it by 20/18. For (5, 6) that is 110 / 18
        // = 6 and 130 / 18 = 7, so the point checked is (106, 77).
        const int x = 100 + (bx * 20 + 10) / 18;
        const int y = 70 + (by * 20 + 10) / 18;
        EXPECT_TRUE(Near(thumb.Pixel(x, y), ColourOf(badge.Pixel(bx, by)))) << bx << "," << by;
    }
    // These three points lie outside the badge's corner, left edge and top edge, and must still
    // show the picture.
    EXPECT_TRUE(Near(thumb.Pixel(97, 67), kGreen));
    EXPECT_TRUE(Near(thumb.Pixel(97, 88), kGreen));
    EXPECT_TRUE(Near(thumb.Pixel(118, 67), kGreen));
}

} // namespace
