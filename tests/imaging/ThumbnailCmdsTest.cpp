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

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

    const void* bytes = nullptr;
    int length = 0;
    CGetDBThumbFromFileGuidCmd get(kFile, &bytes, &length);
    EXPECT_EQ(RunForResult(get), 1);
    ASSERT_EQ(length, static_cast<int>(kJpeg.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), kJpeg.size()), kJpeg);
    // The bytes handed out are those of the cached thumbnail variant.
    CLiveImageDescriptor thumbnail;
    thumbnail.SetFileGuidText(kFile);
    thumbnail.SetRequestedSize(96, 96);
    const CLiveImageObject* const cached = m_cache.Lookup(thumbnail);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(bytes, cached->GetData());
    EXPECT_EQ(cached->GetWidth(), 96);
    EXPECT_EQ(cached->GetHeight(), 64);
    EXPECT_EQ(cached->GetGuidText(), kFile);

    // Asked again, the cached copy is answered and the new read let go.
    const void* again = nullptr;
    CGetDBThumbFromFileGuidCmd getAgain(kFile, &again, &length);
    EXPECT_EQ(RunForResult(getAgain), 1);
    EXPECT_EQ(again, bytes);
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
    const void* bytes = &kJpeg;
    int length = 7;
    CGetDBThumbFromFileGuidCmd none(kFile, &bytes, &length);
    EXPECT_EQ(RunForResult(none), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);

    // Stored bytes that are no picture are not cached.
    const auto thumb = ThumbWithFile();
    const auto image = Jpeg("not a picture");
    CAddThumbCmd add(thumb.get(), image.get());
    ASSERT_EQ(RunForResult(add), 1);
    bytes = &kJpeg;
    length = 7;
    CGetDBThumbFromFileGuidCmd refused(kFile, &bytes, &length);
    EXPECT_EQ(RunForResult(refused), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);

    // Refused inputs leave the caller's variables alone.
    bytes = &kJpeg;
    CGetDBThumbFromFileGuidCmd emptyGuid("", &bytes, &length);
    EXPECT_EQ(RunForResult(emptyGuid), 0);
    EXPECT_EQ(bytes, &kJpeg);
    CGetDBThumbFromFileGuidCmd noLength(kFile, &bytes, nullptr);
    EXPECT_EQ(RunForResult(noLength), 0);
    EXPECT_EQ(bytes, &kJpeg);
}

} // namespace thumbnail_cmds_test
