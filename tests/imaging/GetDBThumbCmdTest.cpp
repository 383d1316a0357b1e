/*
 * Checks where the thumbnail command looks for a file's picture: in the image cache first, then in
 * the thumbnail database, with a result of 0 when neither gives one. The fixture keeps one
 * thumbnail object in a watched collection and a descriptor for the same file, which is also the
 * cache key. Tests put a picture in the cache or the database, run the command and compare the
 * object, the cache and the recorded changes. The last two tests call the database functions
 * directly.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveImageDescriptor.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/GetDBThumbCmd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tulk::test;

namespace get_dbthumb_cmd_test {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
// Start of image, a baseline frame of 96 by 64, end of image.
const std::string kJpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x40\x00\x60\x03"
                        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                        23);

class GetDBThumbCmdTest : public DispatchFixture {
protected:
    GetDBThumbCmdTest()
    {
        m_thumbnail.SetFileGuidText(kFile);
        m_thumbnail.SetRequestedSize(96, 96);
        auto* const thumb = new CLiveThumbObject(kFile.c_str());
        // release() gives up the test's hold on the record, which belongs to the thumbnail object
        // from here on.
        thumb->SetFileRecord(NewFile(kFile).release());
        // The collection's manager starts the object's count; the test's own
        // reference comes after it.
        m_collection->AddObject(thumb);
        m_thumb = CLiveObjectPtr<CLiveThumbObject>(thumb);
        // Drops what adding the object recorded, so that a later Take() shows only the changes
        // made by the command.
        m_recorder->Take();
    }

    static std::unique_ptr<CT_FileInfo> NewFile(const std::string& guid)
    {
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(guid);
        return file;
    }

    static std::unique_ptr<CT_FileGUIDToThumbnail> Row(const std::string& guid)
    {
        auto row = std::make_unique<CT_FileGUIDToThumbnail>();
        row->FileGUID.SetValue(guid);
        row->ThumbUpdateDate.SetValue("20261212 18:30:00");
        row->XThumbSize.SetValue(96);
        row->YThumbSize.SetValue(64);
        return row;
    }

    // Builds a new command for each call, so one test can run it again after changing what is
    // stored. The result is 1 when a picture was attached and 0 when not.
    int Run()
    {
        // No image dispatcher: a file with nothing stored stays without.
        CGetDBThumbCmd command("view", m_thumb.get(), m_collection.get(), GetDBDispatch(), &m_cache, nullptr,
                               m_thumbnail);
        return RunForResult(command);
    }

    // Stops the dispatcher before closing the databases it works on and starts it again once they
    // are open, so a later read must come from what was written to the home folder. It returns
    // void because ASSERT_TRUE requires that.
    void Reopen()
    {
        DispatchStop(GetDBDispatch());
        CloseDatabases();
        ASSERT_TRUE(OpenDatabases(m_home.path().string()));
        ASSERT_TRUE(StartDatabaseDispatch());
    }

    static int Rows(const std::string& guid)
    {
        // An empty record: it only tells Count which table and which column to compare with the
        // guid.
        const CT_FileGUIDToThumbnail rows;
        return GetLiveThumbDB()->Count(rows, &rows.FileGUID, guid);
    }

    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    CLiveImageDescriptor m_thumbnail;
    std::unique_ptr<CSelfManagedCollection> m_collection{CSelfManagedCollection::Create("thumbs")};
    // Built from *m_collection, so it has to stay declared after it; members are initialised in
    // order of declaration and destroyed in reverse.
    std::unique_ptr<ChangeRecorder> m_recorder = std::make_unique<ChangeRecorder>(*m_collection);
    // Let go before the collection and its manager go.
    CLiveObjectPtr<CLiveThumbObject> m_thumb;
};

TEST_F(GetDBThumbCmdTest, CachedPictureIsAttachedBeforeTheStoreIsRead)
{
    // Stored bytes that are no picture would fail the command if read first.
    const std::string notJpeg = "not a picture";
    const auto row = Row(kFile);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), notJpeg.data(), static_cast<int>(notJpeg.size())));
    ASSERT_EQ(Rows(kFile), 1);
    auto image = std::make_unique<CLiveImageObject>();
    image->SetWidth(80);
    // The cache takes over the image, so the pointer it returns is kept to check below that this
    // very object was attached.
    CLiveImageObject* const cached = m_cache.Add(m_thumbnail, std::move(image));

    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(m_thumb->GetImage(), cached);
    EXPECT_EQ(m_recorder->Take().size(), 1u);
}

TEST_F(GetDBThumbCmdTest, StoredThumbnailIsFoundAfterTheProfileReopensAndCached)
{
    const auto row = Row(kFile);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), kJpeg.data(), static_cast<int>(kJpeg.size())));
    Reopen();

    EXPECT_EQ(Run(), 1);
    CLiveImageObject* const image = m_thumb->GetImage();
    ASSERT_NE(image, nullptr);
    // The row and the frame header in kJpeg both give 96 by 64, within the requested 96 by 96.
    EXPECT_EQ(image->GetWidth(), 96);
    EXPECT_EQ(image->GetHeight(), 64);
    EXPECT_EQ(image->GetGuidText(), kFile);
    ASSERT_EQ(image->GetSize(), kJpeg.size());
    EXPECT_EQ(std::memcmp(image->GetData(), kJpeg.data(), kJpeg.size()), 0);
    // The loaded picture was also put in the cache, as the same object and not a second copy.
    EXPECT_EQ(m_cache.Lookup(m_thumbnail), image);
    EXPECT_EQ(m_recorder->Take().size(), 1u);
}

TEST_F(GetDBThumbCmdTest, NothingStoredOrUnreadableLeavesTheObjectWithoutPicture)
{
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_thumb->GetRecord(), nullptr);

    const std::string notJpeg = "not a picture";
    const auto row = Row(kFile);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), notJpeg.data(), static_cast<int>(notJpeg.size())));
    // This time a row exists but its bytes are no picture. The outcome is the same as with no row:
    // result 0, no record on the object and nothing cached.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_thumb->GetRecord(), nullptr);
    EXPECT_EQ(m_cache.Lookup(m_thumbnail), nullptr);
    // Covers both runs, as nothing has taken the recorded changes since the constructor.
    EXPECT_TRUE(m_recorder->Take().empty());

    // An object that was never given a file record, and no collection either: the command still
    // returns 0.
    CLiveObjectPtr<CLiveThumbObject> bare(new CLiveThumbObject(kFile.c_str()));
    CGetDBThumbCmd noFile("view", bare.get(), nullptr, GetDBDispatch(), &m_cache, nullptr, m_thumbnail);
    EXPECT_EQ(noFile.Execute(), 0);
}

TEST_F(GetDBThumbCmdTest, AddStoresOnlyWhenRecordAndBytesAreGiven)
{
    const auto row = Row(kFile);
    // A size of zero, missing bytes or a missing record each count as nothing to do: the call
    // returns true and no row is written.
    EXPECT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), kJpeg.data(), 0));
    EXPECT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), nullptr, 5));
    EXPECT_TRUE(DB_AddDBThumbFromThumbRecord(nullptr, kJpeg.data(), 5));
    EXPECT_EQ(Rows(kFile), 0);
    // Filled beforehand, so the empty vector below proves that a failed read clears its output.
    std::vector<std::uint8_t> bytes(3, 0xFF);
    EXPECT_FALSE(DB_GetDBThumbFromFileGuid(kFile, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(GetDBThumbCmdTest, FileGuidWithQuotesIsStoredAndReadAsAValue)
{
    // Pasted into SQL text, the single quote would end the literal and the rest would be read as
    // statements. Counting one row and reading the same bytes back shows that the guid is handled
    // as plain data on both writing and reading.
    const std::string odd = "A'B\"; DROP TABLE FileGUIDToThumbnail; --";
    const auto row = Row(odd);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(row.get(), kJpeg.data(), static_cast<int>(kJpeg.size())));
    EXPECT_EQ(Rows(odd), 1);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(DB_GetDBThumbFromFileGuid(odd, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kJpeg);
}

} // namespace get_dbthumb_cmd_test
