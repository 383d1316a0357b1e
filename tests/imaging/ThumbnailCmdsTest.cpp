#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveImageDescriptor.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailCmds.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace thumbnail_cmds_test {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
// The smallest byte run whose header gives a picture size: start of image,
// a baseline frame of 96 by 64, end of image.
const std::string kJpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x40\x00\x60\x03"
                        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                        23);

class ThumbnailCmdsTest : public DispatchFixture {
protected:
    static CLiveObjectPtr<CLiveThumbObject> ThumbWithFile()
    {
        CLiveObjectPtr<CLiveThumbObject> thumb(new CLiveThumbObject(kFile.c_str()));
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(kFile);
        file->Date.SetValue("20261212 18:30:00");
        file->ResX.SetValue(3000);
        file->ResY.SetValue(2000);
        thumb->SetFileRecord(file.release());
        return thumb;
    }

    static std::unique_ptr<CLiveImageObject> Jpeg(const std::string& encoded = kJpeg)
    {
        auto image = std::make_unique<CLiveImageObject>();
        void* bytes = std::malloc(encoded.size());
        std::memcpy(bytes, encoded.data(), encoded.size());
        image->SetData(bytes, static_cast<std::uint32_t>(encoded.size()));
        image->SetWidth(96);
        image->SetHeight(64);
        return image;
    }

    static CLiveImageDescriptor ThumbnailVariant()
    {
        CLiveImageDescriptor thumbnail;
        thumbnail.SetFileGuidText(kFile);
        thumbnail.SetRequestedSize(96, 96);
        return thumbnail;
    }

    void Reopen()
    {
        DispatchStop(GetDBDispatch());
        CloseDatabases();
        ASSERT_TRUE(OpenDatabases(m_home.path().string()));
        ASSERT_TRUE(StartDatabaseDispatch());
    }

    static int ThumbRows()
    {
        const CT_FileGUIDToThumbnail rows;
        return GetLiveThumbDB()->Count(rows, &rows.FileGUID, kFile);
    }

    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
};

TEST_F(ThumbnailCmdsTest, StoredThumbnailIsFoundAgainAfterTheProfileReopens)
{
    const auto thumb = ThumbWithFile();
    const auto image = Jpeg();
    {
        CAddThumbCmd add(thumb.get(), image.get());
        EXPECT_EQ(thumb->GetRefCount(), 2); // the command holds one
        EXPECT_EQ(RunForResult(add), 1);
    }
    EXPECT_EQ(thumb->GetRefCount(), 1);
    Reopen();

    CT_FileGUIDToThumbnail row;
    ASSERT_TRUE(GetLiveThumbDB()->SelectOne(row, &row.FileGUID, kFile));
    EXPECT_EQ(row.FileGUID.GetValue(), kFile);
    EXPECT_EQ(row.ThumbUpdateDate.GetValue(), "20261212 18:30:00");
    EXPECT_EQ(row.XThumbSize.GetValue(), 96);
    EXPECT_EQ(row.YThumbSize.GetValue(), 64);
    EXPECT_EQ(row.XFileSize.GetValue(), 3000);
    EXPECT_EQ(row.YFileSize.GetValue(), 2000);

    std::vector<std::uint8_t> bytes;
    CGetDBThumbFromFileGuidCmd get(kFile, &bytes);
    EXPECT_EQ(RunForResult(get), 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kJpeg);
    // The thumbnail is now cached as the file's 96 by 96 variant.
    const CLiveImageObject* const cached = m_cache.Lookup(ThumbnailVariant());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetWidth(), 96);
    EXPECT_EQ(cached->GetHeight(), 64);
    EXPECT_EQ(cached->GetGuidText(), kFile);

    // Asked again, the cached variant answers and the new read is let go.
    std::vector<std::uint8_t> again;
    CGetDBThumbFromFileGuidCmd getAgain(kFile, &again);
    EXPECT_EQ(RunForResult(getAgain), 1);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(m_cache.Lookup(ThumbnailVariant()), cached);
}

// The cache frees a picture's bytes on whichever thread sees its file change
// (or when its budget needs the room) while a reader of the stored thumbnail
// may still be using what it was given.
TEST_F(ThumbnailCmdsTest, GetHandsOutBytesThatOutliveTheCachedPicture)
{
    const auto thumb = ThumbWithFile();
    const auto image = Jpeg();
    CAddThumbCmd add(thumb.get(), image.get());
    ASSERT_EQ(RunForResult(add), 1);
    std::vector<std::uint8_t> bytes;
    CGetDBThumbFromFileGuidCmd get(kFile, &bytes);
    ASSERT_EQ(RunForResult(get), 1);

    ASSERT_TRUE(m_cache.RemoveFile(kFile));
    // Blocks of the freed size are handed out again and overwritten.
    std::vector<std::unique_ptr<char[]>> reuse;
    for (int i = 0; i < 8; ++i) {
        reuse.push_back(std::make_unique<char[]>(kJpeg.size()));
        std::memset(reuse.back().get(), 0, kJpeg.size());
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kJpeg);
}

// The cache lets go of a picture's bytes when its file changes, on whichever
// thread noticed the change, while a command may be storing that picture.
// Here the bytes go while the thumbnail row is being written.
TEST_F(ThumbnailCmdsTest, AddStoresThePictureAsItWasWhenItsBytesGoMeanwhile)
{
    const auto thumb = ThumbWithFile();
    const auto image = Jpeg();
    sqlite3* const thumbs = GetLiveThumbDB()->GetConnection().Handle();
    ASSERT_NE(thumbs, nullptr);
    sqlite3_update_hook(
        thumbs,
        [](void* picture, int, const char*, const char*, sqlite3_int64) {
            static_cast<CLiveImageObject*>(picture)->FreeData();
        },
        image.get());
    CAddThumbCmd add(thumb.get(), image.get());
    const int stored = RunForResult(add);
    sqlite3_update_hook(thumbs, nullptr, nullptr);
    ASSERT_EQ(stored, 1);

    const CT_FileGUIDToThumbnail row;
    void* bytes = nullptr;
    int length = 0;
    ASSERT_TRUE(GetLiveThumbDB()->GetBlob(row, &row.Thumbnail, &row.FileGUID, kFile, &bytes, &length));
    const std::string blob(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
    std::free(bytes);
    EXPECT_EQ(blob, kJpeg);
}

TEST_F(ThumbnailCmdsTest, AddWritesNothingWithoutFileRecordOrPicture)
{
    const auto image = Jpeg();
    CLiveObjectPtr<CLiveThumbObject> bare(new CLiveThumbObject(kFile.c_str()));
    CAddThumbCmd noFile(bare.get(), image.get());
    EXPECT_EQ(RunForResult(noFile), 0);

    const auto thumb = ThumbWithFile();
    CAddThumbCmd noImage(thumb.get(), nullptr);
    EXPECT_EQ(RunForResult(noImage), 0);
    CLiveImageObject empty;
    CAddThumbCmd emptyImage(thumb.get(), &empty);
    EXPECT_EQ(RunForResult(emptyImage), 0);
    CAddThumbCmd noThumb(nullptr, image.get());
    EXPECT_EQ(RunForResult(noThumb), 0);
    EXPECT_EQ(ThumbRows(), 0);
}

TEST_F(ThumbnailCmdsTest, GetAnswersNothingForMissingOrUncachableThumbnails)
{
    std::vector<std::uint8_t> bytes(7, 0xFF);
    CGetDBThumbFromFileGuidCmd none(kFile, &bytes);
    EXPECT_EQ(RunForResult(none), 0);
    EXPECT_TRUE(bytes.empty());

    // Stored bytes that are no picture are not cached.
    const auto thumb = ThumbWithFile();
    const auto image = Jpeg("not a picture");
    CAddThumbCmd add(thumb.get(), image.get());
    ASSERT_EQ(RunForResult(add), 1);
    bytes.assign(7, 0xFF);
    CGetDBThumbFromFileGuidCmd refused(kFile, &bytes);
    EXPECT_EQ(RunForResult(refused), 0);
    EXPECT_TRUE(bytes.empty());

    bytes.assign(7, 0xFF);
    CGetDBThumbFromFileGuidCmd emptyGuid("", &bytes);
    EXPECT_EQ(RunForResult(emptyGuid), 0);
    EXPECT_TRUE(bytes.empty());
    CGetDBThumbFromFileGuidCmd noBytes(kFile, nullptr);
    EXPECT_EQ(RunForResult(noBytes), 0);
}

} // namespace thumbnail_cmds_test
