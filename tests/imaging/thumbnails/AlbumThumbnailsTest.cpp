#include "core/live/LiveImageDescriptor.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "tests/imaging/thumbnails/SolidPicture.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace tulk::test;

namespace {

const std::string kAlbum = "A0000000000000000000000000000001";
const Colour kGrey{100, 100, 100};
const Colour kRed{0, 0, 255};
const Colour kGreen{0, 255, 0};

// Near enough for colours that went through JPEG twice.
bool Near(const Bitmap32& bitmap, int x, int y, Colour colour)
{
    const std::uint8_t* const pixel = bitmap.Pixel(x, y);
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > 40)
            return false;
    return true;
}

// A profile with both dispatchers and the image cache, an album whose first
// two files have stored thumbnails (red, then green) and a third that has
// none and no folder to make one from.
class AlbumThumbnailsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_TRUE(StartImageDispatch());
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumName.SetValue("Beach");
        album.AlbumTypeFlag.SetValue("0002");
        ASSERT_TRUE(tulk::test::AddAlbumRow(&album, ""));
        ASSERT_TRUE(WaitForDatabaseIdle()); // the queued command reads the record
        AddFile("F0000000000000000000000000000001", &kRed);
        AddFile("F0000000000000000000000000000002", &kGreen);
        AddFile("F0000000000000000000000000000003", nullptr);
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    void TearDown() override
    {
        DispatchStop(GetImageDispatch());
        DispatchFixture::TearDown();
    }

    static void AddFile(const std::string& guid, const Colour* thumbnail)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.Name.SetValue(guid + ".jpg");
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        if (!thumbnail)
            return;
        std::size_t length = 0;
        const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(Solid(96, 72, *thumbnail), length, 90);
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(guid);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, jpeg.get(), static_cast<int>(length)));
    }

    // Solid resources: the strip background grey, each mark its own colour.
    BitmapResourceLoader Resources()
    {
        return [this](int resource, Bitmap32& bitmap) {
            ++m_loaded[resource];
            if (resource == kStripBackgroundResource || resource == 7000)
                bitmap = Solid(resource == 7000 ? 96 : kStripWidth, resource == 7000 ? 96 : kStripHeight, kGrey);
            else
                bitmap = Solid(16, 16, Colour{static_cast<std::uint8_t>(resource % 256), 10, 10});
            return true;
        };
    }

    ImageDispatch m_images;
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent{m_images};
    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    std::map<int, int> m_loaded;
};

} // namespace

TEST_F(AlbumThumbnailsTest, StripShowsTheStoredThumbnailsAndTheAlbumsMarks)
{
    CT_AlbumInfo album;
    ASSERT_TRUE(tulk::test::ReadAlbumRow(kAlbum, &album));
    ASSERT_TRUE(WaitForDatabaseIdle());
    ComposedImage composed;
    ASSERT_TRUE(MakeAlbumStripImage(album, Resources(), &composed));
    CLiveImageObject* const image = composed.image.get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), kStripWidth);
    const Bitmap32* const strip = image->GetBitmap();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(Near(*strip, 36, 58, kRed));
    EXPECT_TRUE(Near(*strip, 105, 58, kGreen));
    EXPECT_TRUE(Near(*strip, 174, 58, kGrey)); // the third file has no thumbnail
    EXPECT_TRUE(Near(*strip, 243, 58, kGrey));
    // A public album that is online and not rated general.
    EXPECT_EQ(m_loaded, (std::map<int, int>{{3161, 1}, {14026, 1}, {14028, 1}, {14029, 1}}));

    // Composed once: the variant is in the cache under the album, at the
    // strip's own size.
    CLiveImageDescriptor stripVariant;
    stripVariant.SetFileGuidText(kAlbum);
    stripVariant.SetRequestedSize(kStripWidth, kStripHeight);
    ASSERT_NE(m_cache.Lookup(stripVariant), nullptr);
    EXPECT_EQ(m_cache.Lookup(stripVariant)->GetWidth(), kStripWidth);
    ComposedImage again;
    EXPECT_FALSE(MakeAlbumStripImage(album, Resources(), &again)) << "a second strip is not stored";
    ASSERT_NE(again.image, nullptr);

    // A cover of the same album at 96 x 96 is a variant of its own: the
    // cache takes it beside the strip.
    const std::array<CoverTile, 4> tiles{{{40, 6, 6}, {40, 50, 6}, {40, 6, 50}, {40, 50, 50}}};
    ComposedImage cover;
    EXPECT_TRUE(MakeAlbumCover(kAlbum, 96, 7000, 7001, tiles, Resources(), &cover));
    ASSERT_NE(cover.image, nullptr);
    EXPECT_EQ(cover.image->GetWidth(), 96);
    CLiveImageDescriptor coverVariant;
    coverVariant.SetFileGuidText(kAlbum);
    coverVariant.SetRequestedSize(96, 96);
    ASSERT_NE(m_cache.Lookup(coverVariant), nullptr);
    EXPECT_EQ(m_cache.Lookup(coverVariant)->GetWidth(), 96);
    EXPECT_EQ(m_cache.Lookup(stripVariant)->GetWidth(), kStripWidth);
}

TEST_F(AlbumThumbnailsTest, CoverMarksChildAlbumsAfterThePlacedThumbnails)
{
    for (const char* child : {"C0000000000000000000000000000001", "C0000000000000000000000000000002",
                              "C0000000000000000000000000000003"}) {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(child);
        album.AlbumName.SetValue(child);
        ASSERT_TRUE(tulk::test::AddAlbumRow(&album, kAlbum));
        ASSERT_TRUE(WaitForDatabaseIdle()); // the queued command reads the record
    }
    const std::array<CoverTile, 4> tiles{{{40, 6, 6}, {40, 50, 6}, {40, 6, 50}, {40, 50, 50}}};
    ComposedImage composed;
    ASSERT_TRUE(MakeAlbumCover(kAlbum, 96, 7000, 7001, tiles, Resources(), &composed));
    ASSERT_NE(composed.image, nullptr);
    const Bitmap32* const cover = composed.image->GetBitmap();
    ASSERT_NE(cover, nullptr);
    const Colour mark{7001 % 256, 10, 10};
    EXPECT_TRUE(Near(*cover, 26, 26, kRed));
    EXPECT_TRUE(Near(*cover, 70, 26, kGreen));
    EXPECT_TRUE(Near(*cover, 26, 70, mark)); // two thumbnails placed: marks in tiles 2 and 3
    EXPECT_TRUE(Near(*cover, 70, 70, mark));
    EXPECT_TRUE(Near(*cover, 2, 2, kGrey));

    EXPECT_FALSE(MakeAlbumCover("A00000000000000000000000000000FF", 96, 7000, 7001, tiles, Resources(), &composed));
}

// A thumbnail a cover is made of may be on show in a window meanwhile: the
// composition, which runs on the picture dispatcher, reads its bytes and
// leaves its bitmap to the window thread, which alone lets bitmaps go.
TEST_F(AlbumThumbnailsTest, ACoverLeavesTheThumbnailsItReadsDrawable)
{
    const std::string third = "F0000000000000000000000000000003"; // no stored thumbnail
    std::size_t length = 0;
    MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(Solid(96, 72, kRed), length, 90);
    auto image = std::make_unique<CLiveImageObject>();
    image->SetData(jpeg.release(), static_cast<std::uint32_t>(length));
    image->SetWidth(96);
    image->SetHeight(72);
    CLiveImageDescriptor thumbnail;
    thumbnail.SetFileGuidText(third);
    thumbnail.SetRequestedSize(96, 96);
    CLiveImageObject* const shown = m_cache.Add(thumbnail, std::move(image));
    ASSERT_NE(shown, nullptr);
    const Bitmap32* const drawn = shown->GetBitmap(); // as a view's lookup decodes it
    ASSERT_NE(drawn, nullptr);

    const std::array<CoverTile, 4> tiles{{{40, 6, 6}, {40, 50, 6}, {40, 6, 50}, {40, 50, 50}}};
    ComposedImage composed;
    ASSERT_TRUE(MakeAlbumCover(kAlbum, 96, 7000, 7001, tiles, Resources(), &composed));
    ASSERT_NE(composed.image, nullptr);
    const Bitmap32* const cover = composed.image->GetBitmap();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(Near(*cover, 26, 70, kRed)); // the third tile, from the cached thumbnail
    ASSERT_EQ(shown->GetDecodedBitmap(), drawn);
    EXPECT_EQ(drawn->Width(), 96);
}

// A file without a stored thumbnail has one made from the file on the local
// picture dispatcher, whose one command the caller waits for, never on the
// database's thread: while the picture dispatcher is held, the call waits.
// The thumbnail made is stored and served from then on.
TEST_F(AlbumThumbnailsTest, AMissingThumbnailIsMadeOnThePictureDispatcher)
{
    const std::string sand = "F0000000000000000000000000000004";
    const std::string folderGuid = "9A7B0000000000000000000000000001";
    const std::filesystem::path folder = m_home.path() / "pictures";
    std::filesystem::create_directories(folder);
    std::size_t length = 0;
    const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(Solid(400, 300, kGreen), length, 90);
    std::ofstream(folder / "sand.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.get()),
                                                              static_cast<std::streamsize>(length));
    CT_LocalPaths path;
    path.PathGUID.SetValue(folderGuid);
    path.PathName.SetValue(folder.string() + "/");
    ASSERT_EQ(DB_AddRecord(&path), 1);
    CT_FileInfo file;
    file.FileGUID.SetValue(sand);
    file.PathGUID.SetValue(folderGuid);
    file.Name.SetValue("sand.jpg");
    AddLocalFile(file);
    ASSERT_TRUE(WaitForDatabaseIdle());

    HoldCmd hold;
    ASSERT_TRUE(m_images.PostTail(hold));
    ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    std::atomic<bool> done{false};
    bool made = false;
    std::vector<std::uint8_t> bytes;
    std::thread asker([&] {
        made = GetFileThumbnail(sand, bytes);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "made elsewhere than on the picture dispatcher";
    (void)hold.release->Set();
    asker.join();
    ASSERT_TRUE(made);
    EXPECT_FALSE(bytes.empty());
    ASSERT_TRUE(WaitForDatabaseIdle()); // the new thumbnail's row is stored by a queued command
    std::vector<std::uint8_t> stored;
    EXPECT_TRUE(DB_GetDBThumbFromFileGuid(sand, stored));
    EXPECT_FALSE(stored.empty());
}
