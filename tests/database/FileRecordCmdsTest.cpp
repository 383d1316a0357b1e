/*
 * Runs the commands behind file records and album links one at a time and checks their integer
 * answer together with the rows they leave. Starting rows are mostly written straight to the
 * tables with DB_AddRecord, then read back with Stored and StoredLocal or counted with Rows. The
 * commands get plain pointers to records, lists and output variables, which the test owns and
 * keeps alive while they run. An answer of 1 means the work was done, even if a query found
 * nothing; 0 means the input was refused or the write failed.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FileRecordCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace file_record_cmds_test {

const std::string kClient = "CLIENT00000000000000000000000001";
const std::string kMachine = "MACHINE0000000000000000000000001";
const std::string kPath = "PATH0000000000000000000000000001";

class FileRecordCmdsTest : public DispatchFixture {
protected:
    // Size 1 and ResX 320 are the starting values that later checks build on. No test makes a
    // folder row for kPath, so the verify test replaces it with the GUID of a real folder.
    static std::unique_ptr<CT_FileInfo> File(const std::string& guid, const std::string& name = "a.jpg")
    {
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(guid);
        record->PathGUID.SetValue(kPath);
        record->OwnerClientGUID.SetValue(kClient);
        record->OwnerMachineGUID.SetValue(kMachine);
        record->Name.SetValue(name);
        record->Date.SetValue("20200101 00:00:00");
        record->Size.SetValue(1);
        record->ResX.SetValue(320);
        return record;
    }
    static int Rows(const CDBTable& table, const CDBField& column, const std::string& value)
    {
        // The column has to be a field of the same table object, as in m_files with
        // m_files.FileGUID.
        return DB_CountDBMatches(&table, &column, value);
    }
    static std::unique_ptr<CT_FileInfo> Stored(const std::string& guid)
    {
        auto stored = std::make_unique<CT_FileInfo>();
        // The read is wrapped in a command so that it reaches the database by way of the
        // dispatcher. The lambda captures by reference and therefore needs stored and guid until
        // the run is over.
        FunctionCmd read([&] { return GetLiveDB()->SelectOne(*stored, &stored->FileGUID, guid) ? 1 : 0; });
        // A fatal ASSERT cannot be used in a function that returns a value. When no row is found
        // the test fails here, but the caller still gets a record and no null pointer.
        EXPECT_TRUE(RunDbCommandNow(read));
        return stored;
    }
    static std::unique_ptr<CT_LocalFiles> StoredLocal(const std::string& guid)
    {
        auto stored = std::make_unique<CT_LocalFiles>();
        FunctionCmd read([&] { return GetLiveDB()->SelectOne(*stored, &stored->FileGUID, guid) ? 1 : 0; });
        EXPECT_TRUE(RunDbCommandNow(read));
        return stored;
    }
    // Writes the LocalFiles row directly, without CAddFileCmd, so a test can set up a name that is
    // already taken.
    static void AddLocal(const std::string& fileGuid, const std::string& pathGuid, const std::string& name)
    {
        CT_LocalFiles local;
        local.FileGUID.SetValue(fileGuid);
        local.PathGUID.SetValue(pathGuid);
        local.Filename.SetValue(name);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(DB_AddRecord(&local), 1);
    }
    static void AddAlbum(const std::string& guid, const std::string& name)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumName.SetValue(name);
        ASSERT_EQ(DB_AddRecord(&album), 1);
    }
    // Writes the link alone. The album needs no AlbumInfo row for this, and some tests never add
    // one.
    static void Link(const std::string& albumGuid, const std::string& fileGuid)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(albumGuid);
        link.FileGUID.SetValue(fileGuid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // These records hold no values; they name the table and column to count.
    const CT_FileInfo m_files;
    const CT_LocalFiles m_locals;
    const CT_AlbumToFiles m_links;
};

TEST_F(FileRecordCmdsTest, AddingALocalFileRegistersItsNameOnlyWhenFree)
{
    // The FileGUID has its LocalFiles row already: it stays as it was.
    AddLocal("F1", "OTHERPATH", "old.jpg");
    const auto first = File("F1");
    CAddFileCmd addFirst(first.get(), 1);
    EXPECT_EQ(RunForResult(addFirst), 1);
    EXPECT_EQ(Stored("F1")->Name.GetValue(), "a.jpg");
    EXPECT_EQ(StoredLocal("F1")->Filename.GetValue(), "old.jpg");
    // The two tables now differ for F1: FileInfo says "a.jpg" in kPath, LocalFiles still says
    // "old.jpg" in OTHERPATH.
    EXPECT_EQ(StoredLocal("F1")->PathGUID.GetValue(), "OTHERPATH");

    // A new FileGUID gets its row from PathGUID and Name.
    const auto second = File("F2", "b.jpg");
    CAddFileCmd addSecond(second.get(), 1);
    EXPECT_EQ(RunForResult(addSecond), 1);
    EXPECT_EQ(StoredLocal("F2")->Filename.GetValue(), "b.jpg");
    EXPECT_EQ(StoredLocal("F2")->PathGUID.GetValue(), kPath);

    // Another FileGUID for the same folder and name: nothing is written.
    const auto clash = File("F3", "b.jpg");
    CAddFileCmd addClash(clash.get(), 1);
    // F2 already holds "b.jpg" in kPath, so the whole add is refused and the FileInfo row is not
    // written either.
    EXPECT_EQ(RunForResult(addClash), 0);
    EXPECT_EQ(Rows(m_files, m_files.FileGUID, "F3"), 0);
    EXPECT_EQ(Rows(m_locals, m_locals.FileGUID, "F3"), 0);

    // Without the flag no name is registered; a FileGUID in FileInfo already fails.
    CAddFileCmd addPlain(clash.get(), 0);
    EXPECT_EQ(RunForResult(addPlain), 1);
    EXPECT_EQ(Rows(m_files, m_files.FileGUID, "F3"), 1);
    EXPECT_EQ(Rows(m_locals, m_locals.FileGUID, "F3"), 0);
    // The same command runs a second time and now meets the F3 row that its first run made.
    EXPECT_EQ(RunForResult(addPlain), 0);

    // The FileInfo row cannot be written: the name registered for it goes
    // again, a name it had before stays.
    const auto again = File("F3", "c.jpg");
    // "c.jpg" is free, so the name can be registered. The add then fails on the F3 row already in
    // FileInfo, and the new name has to be taken back.
    CAddFileCmd addAgain(again.get(), 1);
    EXPECT_EQ(RunForResult(addAgain), 0);
    EXPECT_EQ(Rows(m_locals, m_locals.FileGUID, "F3"), 0);
    CAddFileCmd addFirstAgain(first.get(), 1);
    EXPECT_EQ(RunForResult(addFirstAgain), 0);
    // This row was there before the command ran, so undoing the failed add must not remove it.
    EXPECT_EQ(StoredLocal("F1")->Filename.GetValue(), "old.jpg");

    CAddFileCmd addNull(nullptr, 1);
    EXPECT_EQ(RunForResult(addNull), 0);
}

TEST_F(FileRecordCmdsTest, UpdateRewritesTheRowOfItsFileGuidOnly)
{
    const auto file = File("F1");
    ASSERT_EQ(DB_AddRecord(file.get()), 1);
    // The temporary record lives until the end of this statement, which is long enough because
    // DB_AddRecord has returned by then.
    ASSERT_EQ(DB_AddRecord(File("F2").get()), 1);

    file->Description.SetValue("it's new");
    file->ResX.SetValue(1024);
    CUpdateFileCmd update(file.get());
    EXPECT_EQ(RunForResult(update), 1);
    EXPECT_EQ(Stored("F1")->Description.GetValue(), "it's new");
    EXPECT_EQ(Stored("F1")->ResX.GetValue(), 1024);
    // F2 started out with the same values as F1, so an update that was not limited to one FileGUID
    // would show here.
    EXPECT_EQ(Stored("F2")->ResX.GetValue(), 320);

    // An empty FileGUID writes nothing (not even to a row with an empty GUID).
    ASSERT_EQ(DB_AddRecord(File("").get()), 1);
    const auto unnamed = File("");
    unnamed->ResX.SetValue(7);
    CUpdateFileCmd updateUnnamed(unnamed.get());
    // A row with this GUID does exist, so an update that went ahead would have changed its ResX
    // from 320 to 7.
    EXPECT_EQ(RunForResult(updateUnnamed), 0);
    EXPECT_EQ(Stored("")->ResX.GetValue(), 320);
    CUpdateFileCmd updateNull(nullptr);
    EXPECT_EQ(RunForResult(updateNull), 0);
}

TEST_F(FileRecordCmdsTest, VerifyRewritesAChangedFileAndReportsAMissingOne)
{
    const std::filesystem::path folder = m_home.path() / "media";
    std::filesystem::create_directories(folder);
    std::string pathGuid;
    // The verify command gets no path, only the record, so the folder must be registered and its
    // GUID put into PathGUID.
    ASSERT_TRUE(DB_GetPathGuid(folder.string() + "/", pathGuid));
    const auto file = File("F1", "clip.mp4");
    file->PathGUID.SetValue(pathGuid);
    ASSERT_EQ(DB_AddRecord(file.get()), 1);
    // The unnamed stream closes at the end of the statement, so all 12 bytes are on disk before
    // the check. The record says Size 1, which makes the file count as changed.
    std::ofstream(folder / "clip.mp4", std::ios::binary) << "twelve bytes";

    int changed = -1;
    int check = -1;
    CVerifyOneFileCmd verify(file.get(), &changed, &check);
    EXPECT_EQ(RunForResult(verify), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(check, 1);
    EXPECT_EQ(Stored("F1")->Size.GetValue(), 12);

    // In step now: nothing to rewrite.
    EXPECT_EQ(RunForResult(verify), 1);
    // Each run writes the outputs afresh: the 1 left by the first run becomes 0.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(check, 1);

    // Gone from the disk: the command still answers 1, the check says 0.
    std::filesystem::remove(folder / "clip.mp4");
    EXPECT_EQ(RunForResult(verify), 1);
    EXPECT_EQ(check, 0);
    // Both outputs are optional, but the record is not.
    CVerifyOneFileCmd noOuts(file.get(), nullptr, nullptr);
    EXPECT_EQ(RunForResult(noOuts), 1);
    CVerifyOneFileCmd noRecord(nullptr, &changed, &check);
    EXPECT_EQ(RunForResult(noRecord), 0);
}

TEST_F(FileRecordCmdsTest, UndecodedFilesAreAppendedPerOwnerAndType)
{
    struct Row {
        const char* guid;
        const char* type;
        int decodeState;
        const char* client;
    };
    // For kClient and "0003" only V1 and V2 qualify. V3 and V4 have another DecodeState, V5
    // another owner, and A1 another type.
    const Row rows[] = {
        {"V1", "0003", 1, kClient.c_str()},    {"A1", "0002", 1, kClient.c_str()},
        {"V2", "0003", 1, kClient.c_str()},    {"V3", "0003", 0, kClient.c_str()},
        {"V4", "0003", 2, kClient.c_str()},    {"V5", "0003", 1, "SOMEONEELSE"},
    };
    for (const Row& row : rows) {
        const auto file = File(row.guid);
        file->ContentTypeFlag.SetValue(row.type);
        file->DecodeState.SetValue(row.decodeState);
        file->OwnerClientGUID.SetValue(row.client);
        ASSERT_EQ(DB_AddRecord(file.get()), 1);
    }

    std::vector<std::string> guids;
    CGetAllUndecodedFilesCmd video(kClient, kMachine, "0003", &guids);
    EXPECT_EQ(RunForResult(video), 1);
    // The same vector is passed again. The audio result goes behind the two video GUIDs, which
    // gives three entries with A1 last.
    CGetAllUndecodedFilesCmd audio(kClient, kMachine, "0002", &guids);
    EXPECT_EQ(RunForResult(audio), 1);
    ASSERT_EQ(guids.size(), 3U);
    // Only the video part is sorted, as the query's order is not relied on; sorting the whole list
    // would hide that A1 was appended.
    std::vector<std::string> videoGuids(guids.begin(), guids.begin() + 2);
    std::sort(videoGuids.begin(), videoGuids.end());
    EXPECT_EQ(videoGuids, (std::vector<std::string>{"V1", "V2"}));
    EXPECT_EQ(guids.back(), "A1");

    // A quote in a value stays a value.
    CGetAllUndecodedFilesCmd quoted("x' OR '1'='1", kMachine, "0003", &guids);
    // No owner has this name, so nothing is added. Read as SQL, the OR part would have let more
    // rows match.
    EXPECT_EQ(RunForResult(quoted), 1);
    EXPECT_EQ(guids.size(), 3U);
    CGetAllUndecodedFilesCmd noList(kClient, kMachine, "0003", nullptr);
    EXPECT_EQ(RunForResult(noList), 0);
}

TEST_F(FileRecordCmdsTest, ContainingAlbumsBecomeLiveAlbumObjects)
{
    AddAlbum("A1", "One");
    AddAlbum("A2", "Two");
    AddAlbum("A3", "Three");
    Link("A1", "F1");
    Link("A2", "F1");
    // A3 holds only F2, so it must not turn up among the albums of F1.
    Link("A3", "F2");

    std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("albums"));
    CGetContainingAlbumsCmd holding("F1", albums.get());
    ASSERT_EQ(RunForResult(holding), 1);
    std::vector<std::string> keys;
    albums->GetKeyList(keys);
    std::sort(keys.begin(), keys.end()); // the join has no order of its own
    EXPECT_EQ(keys, (std::vector<std::string>{"A1", "A2"}));
    CLiveObject* found = nullptr;
    ASSERT_TRUE(albums->GetObjectByKey("A2", &found));
    CLiveObjectPtr<CLiveAlbumObject> album;
    // The cast is not checked at run time; it relies on the command filling the collection with
    // CLiveAlbumObject entries, keyed by AlbumGUID.
    album.Attach(static_cast<CLiveAlbumObject*>(found));
    ASSERT_NE(album->GetTableRecord(), nullptr);
    // The name is stored in AlbumInfo and not in the link, so the object carries the album's own
    // record.
    EXPECT_EQ(album->GetTableRecord()->AlbumName.GetValue(), "Two");

    // No album, a quote in the GUID, an empty GUID, no collection.
    std::unique_ptr<CSelfManagedCollection> none(CSelfManagedCollection::Create("none"));
    CGetContainingAlbumsCmd inNone("F9", none.get());
    EXPECT_EQ(RunForResult(inNone), 1);
    CGetContainingAlbumsCmd quoted("F1' OR 'a'='a", none.get());
    EXPECT_EQ(RunForResult(quoted), 1);
    // Both queries above shared this collection and succeeded without adding to it.
    EXPECT_EQ(none->GetCount(), 0);
    CGetContainingAlbumsCmd empty("", none.get());
    // An empty GUID is refused with 0, unlike the unknown "F9", which is a valid question with no
    // result.
    EXPECT_EQ(RunForResult(empty), 0);
    CGetContainingAlbumsCmd noCollection("F1", nullptr);
    EXPECT_EQ(RunForResult(noCollection), 0);
}

TEST_F(FileRecordCmdsTest, AlbumsWithFileFillTheGuidMap)
{
    // No AlbumInfo rows are added: this lookup works from the links alone.
    Link("A1", "F1");
    Link("A2", "F1");
    Link("A3", "F2");

    CGuidCache albums;
    ASSERT_TRUE(DB_FetchAlbumsWithFile("F1", &albums));
    EXPECT_EQ(albums.GetCount(), 2);
    // The start value shows that Lookup writes its output. The album GUIDs are the keys of the
    // map, and the value stored with them is empty.
    std::string value = "x";
    EXPECT_TRUE(albums.Lookup("A2", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(albums.Lookup("A3", value));

    EXPECT_FALSE(DB_FetchAlbumsWithFile("F1", nullptr));
    CFetchAlbumsWithFileCmd empty("", &albums);
    EXPECT_EQ(RunForResult(empty), 0);
}

TEST_F(FileRecordCmdsTest, AlbumLinksAreRemovedOneOrAllOfAnAlbum)
{
    Link("A1", "F1");
    Link("A1", "F2");
    Link("A2", "F1");

    // Both GUIDs are required. With either one empty the call fails and the two links of F1 stay.
    EXPECT_FALSE(DB_RemoveFileFromAlbum("F1", ""));
    EXPECT_FALSE(DB_RemoveFileFromAlbum("", "A1"));
    EXPECT_EQ(Rows(m_links, m_links.FileGUID, "F1"), 2);
    ASSERT_TRUE(DB_RemoveFileFromAlbum("F1", "A1"));
    // Only the pair F1 and A1 is removed: F1 is still in A2, and A1 still has F2.
    EXPECT_EQ(Rows(m_links, m_links.FileGUID, "F1"), 1);
    EXPECT_EQ(Rows(m_links, m_links.AlbumGUID, "A1"), 1);

    // Replacing an album's files with none takes every file out of it.
    EXPECT_FALSE(DB_ReplaceAlbumFileGuids("", {}));
    EXPECT_EQ(Rows(m_links, m_links.AlbumGUID, "A1"), 1);
    ASSERT_TRUE(DB_ReplaceAlbumFileGuids("A1", {}));
    EXPECT_EQ(Rows(m_links, m_links.AlbumGUID, "A1"), 0);
    EXPECT_EQ(Rows(m_links, m_links.AlbumGUID, "A2"), 1);
}

TEST_F(FileRecordCmdsTest, FindFileGuidNeverMakesOne)
{
    AddLocal("F1", kPath, "a.jpg");
    std::string fileGuid;
    EXPECT_TRUE(DB_FindFileGuid(kPath, "a.jpg", fileGuid));
    EXPECT_EQ(fileGuid, "F1");
    EXPECT_FALSE(DB_FindFileGuid(kPath, "b.jpg", fileGuid));
    // A miss also clears the output, which still held "F1" from the lookup before.
    EXPECT_EQ(fileGuid, "");
    // The folder still has one row, so looking for "b.jpg" did not register it.
    // DB_GetFileGuidForPathStd, in contrast, makes the missing row.
    EXPECT_EQ(Rows(m_locals, m_locals.PathGUID, kPath), 1);
}

} // namespace file_record_cmds_test
