/*
 * Checks what CUpdateOrAddFileCmd does to a file's row and to the data derived from it. SetUp
 * gives one known file a database row, a stored thumbnail, a media-cache copy and a cached picture
 * shown by an object in a collection. A test then runs the command with a second object for the
 * same file, as a folder listing would hold, or with one for a new file. Afterwards it compares
 * the row, both stores, the picture cache and the changes reported by the collection.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveImageDescriptor.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaCacheEntry.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace update_or_add_file_cmd_test {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
const std::string kOldDate = "20260101 08:00:00";
// Start of image, a baseline frame of 96 by 64, end of image.
const std::string kJpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x40\x00\x60\x03"
                        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                        23);

// A known file with everything derived from it: a cached picture shown by
// the collection's thumbnail object, a stored thumbnail and a media-cache
// copy.
class UpdateOrAddFileCmdTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // The root has to be set before the folders are created under it. It lies in the temporary
        // home, so copies do not mix with other tests' data.
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        const auto file = NewFile(kOldDate);
        ASSERT_EQ(DB_AddRecord(file.get()), 1);
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(kFile);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, kJpeg.data(), static_cast<int>(kJpeg.size())));
        ASSERT_EQ(MediaFileCache_AddImage(kFile, kOldDate, 3, "abc", 64, 48, 0, "", true), 1);

        m_thumbnail.SetFileGuidText(kFile);
        m_thumbnail.SetRequestedSize(96, 96);
        auto image = std::make_unique<CLiveImageObject>();
        image->SetData(std::malloc(kJpeg.size()), static_cast<std::uint32_t>(kJpeg.size()));
        // The cache takes ownership of the image; m_image merely points at what the cache holds,
        // and serves to compare identities later.
        m_image = m_cache.Add(m_thumbnail, std::move(image));
        auto* const shown = new CLiveThumbObject(kFile.c_str());
        shown->SetFileRecord(NewFile(kOldDate).release());
        shown->SetRecord(m_image);
        m_collection->AddObject(shown);
        m_shown = CLiveObjectPtr<CLiveThumbObject>(shown);
        // Forgets the change from adding the object, so that the counts in the tests start from
        // nothing.
        m_recorder->Take();
    }
    void TearDown() override
    {
        DispatchFixture::TearDown();
        // The root is set through a free function and would outlast the fixture, so it is cleared
        // once the base has shut down.
        MediaFileCache_SetRoot("");
    }

    static std::unique_ptr<CT_FileInfo> NewFile(const std::string& date)
    {
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(kFile);
        file->Name.SetValue("beach.jpg");
        file->Date.SetValue(date);
        return file;
    }

    static int StoredThumbnails()
    {
        const CT_FileGUIDToThumbnail rows;
        // Starts at -1 so that a command that did not run cannot pass for an empty table.
        int count = -1;
        EXPECT_TRUE(RunDbCommandNow(
            new FunctionCmd([&] { return count = GetLiveThumbDB()->Count(rows, &rows.FileGUID, kFile); })));
        return count;
    }

    static std::size_t MediaCopies()
    {
        std::vector<MediaCacheEntry> entries;
        // The call answers 1 even when the file has no copies, so the number of entries, not the
        // result, tells whether any are left.
        EXPECT_EQ(MediaFileCache_EnumFileEntries(kFile, &entries), 1);
        return entries.size();
    }

    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    CLiveImageDescriptor m_thumbnail;
    CLiveImageObject* m_image = nullptr;
    std::unique_ptr<CSelfManagedCollection> m_collection{CSelfManagedCollection::Create("thumbs")};
    // Declared after the collection it listens to, and so destroyed before it.
    std::unique_ptr<ChangeRecorder> m_recorder = std::make_unique<ChangeRecorder>(*m_collection);
    // Let go before the collection and its manager go.
    CLiveObjectPtr<CLiveThumbObject> m_shown;
};

TEST_F(UpdateOrAddFileCmdTest, ThumbnailFormDropsDerivedDataOnlyWhenTheDateChanged)
{
    // The unchanged pass must come first: it leaves everything in place for the second pass to
    // drop. The other way round, the old date would itself differ from the one just stored.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // The listing's own object of the file, showing the same picture.
        CLiveObjectPtr<CLiveThumbObject> listed(new CLiveThumbObject(kFile.c_str()));
        listed->SetFileRecord(NewFile(changed ? "20261212 09:30:00" : kOldDate).release());
        listed->SetRecord(m_image);
        CUpdateOrAddFileCmd update(listed.get(), m_collection.get(), 0);
        EXPECT_EQ(RunForResult(update), 1);

        EXPECT_EQ(listed->GetImage(), changed ? nullptr : m_image);
        EXPECT_EQ(m_shown->GetImage(), changed ? nullptr : m_image);
        // Dropping frees the picture's bytes but the image object can still be asked, which is why
        // HasData is called on it after the update.
        EXPECT_EQ(m_image->HasData(), !changed);
        EXPECT_EQ(m_cache.Lookup(m_thumbnail), changed ? nullptr : m_image);
        EXPECT_EQ(StoredThumbnails(), changed ? 0 : 1);
        EXPECT_EQ(MediaCopies(), changed ? 0u : 1u);
        // The listing's object is not in the collection, so the single change comes from the
        // object shown there.
        EXPECT_EQ(m_recorder->Take().size(), changed ? 1u : 0u);
    }
    CT_FileInfo stored;
    ASSERT_TRUE(DB_GetFileInfo(kFile, &stored));
    EXPECT_EQ(stored.Date.GetValue(), "20261212 09:30:00");
}

TEST_F(UpdateOrAddFileCmdTest, ThumbnailFormAddsANewFileAndRefusesAnEmptyOne)
{
    const std::string newGuid = "FEDCBA9876543210FEDCBA9876543210";
    CLiveObjectPtr<CLiveThumbObject> fresh(new CLiveThumbObject(newGuid.c_str()));
    auto file = NewFile(kOldDate);
    // NewFile fills in the known file's GUID; it is replaced here so that the command finds no row
    // to update.
    file->FileGUID.SetValue(newGuid);
    fresh->SetFileRecord(file.release());
    CLiveObjectPtr<CLiveThumbObject> bare(new CLiveThumbObject(newGuid.c_str()));
    CUpdateOrAddFileCmd add(fresh.get(), m_collection.get(), 0);
    CUpdateOrAddFileCmd none(bare.get(), m_collection.get(), 0);
    int added = -1;
    int refused = -1;
    // Both commands run directly inside one database command. The lambda works on locals by
    // reference, which holds because RunDbCommandNow returns after the command has run.
    ASSERT_TRUE(RunDbCommandNow(new FunctionCmd([&] {
        added = add.Execute(*GetLiveDB());
        refused = none.Execute(*GetLiveDB());
        return 1;
    })));
    EXPECT_EQ(added, 1);
    // This object has a GUID but no file record, so there is nothing to write.
    EXPECT_EQ(refused, 0);
    CT_FileInfo stored;
    ASSERT_TRUE(DB_GetFileInfo(newGuid, &stored));
    EXPECT_EQ(stored.FileGUID.GetValue(), newGuid);
    // Adding another file leaves the known file's picture alone.
    EXPECT_EQ(m_shown->GetImage(), m_image);
}

} // namespace update_or_add_file_cmd_test
