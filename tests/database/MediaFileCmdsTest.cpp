/*
 * Runs media file commands against the live database that the dispatch fixture sets up and checks
 * the rows or map entries they leave. Tests seed rows directly or through earlier commands, start
 * a command with RunForResult, where 1 means success and 0 a refusal, and then read the tables
 * without going through the commands. They share the database behind GetLiveDB(), so the test that
 * stops the dispatcher and closes the databases has to bring both back before it ends.
 */
#include "core/live/Object.h"
#include "database/files/CacheFileGuidToInfoPtr.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaFileCmds.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace {

class MediaFileCmdsTest : public DispatchFixture {
protected:

    // Returns void because ASSERT_EQ leaves the function with a plain return. A failed insert
    // therefore ends only this helper, and the calling test runs on.
    static void AddFile(const std::string& guid, const std::string& flag, bool local, int decodeState)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.Name.SetValue(guid + ".bin");
        file.ContentTypeFlag.SetValue(flag);
        file.IsLocalFile.Set(local);
        file.DecodeState.SetValue(decodeState);
        ASSERT_EQ(DB_AddRecord(&file), 1);
    }

    static int DecodeStateOf(const std::string& guid)
    {
        CT_FileInfo file;
        // EXPECT is used because a function that returns a value can't hold an ASSERT. The GUID is
        // compared too, so a record the select left unfilled isn't taken for the wanted row.
        EXPECT_TRUE(GetLiveDB()->SelectOne(file, &file.FileGUID, guid));
        EXPECT_EQ(file.FileGUID.GetValue(), guid);
        return file.DecodeState.GetValue();
    }
};

TEST_F(MediaFileCmdsTest, MarkingMediaTouchesOnlyLocalAudioAndVideo)
{
    struct Case {
        const char* guid;
        const char* flag;
        bool local;
        int expected;
    };
    const Case cases[] = {
        {"A0000000000000000000000000000001", "0002", true, 1},  // local audio
        {"A0000000000000000000000000000002", "0003", true, 1},  // local video
        {"A0000000000000000000000000000003", "0001", true, 4},  // local picture
        {"A0000000000000000000000000000004", "0002", false, 4}, // a contact's audio
        {"A0000000000000000000000000000005", "0003", false, 4}, // a contact's video
        {"A0000000000000000000000000000006", "0004", true, 4},  // other local file
    };
    // Every row starts at 4 and the command writes 1, so a 4 read back means the row was left
    // alone.
    for (const Case& c : cases)
        AddFile(c.guid, c.flag, c.local, 4);

    CMarkAllMediaWithTranscodedStateCmd mark(1);
    EXPECT_EQ(RunForResult(mark), 1);
    for (const Case& c : cases)
        EXPECT_EQ(DecodeStateOf(c.guid), c.expected) << c.guid;
}

TEST_F(MediaFileCmdsTest, TransGuidIsAddedThenReplacedInTheOneRowOfThePair)
{
    const std::string album = "B0000000000000000000000000000001";
    const std::string file = "C0000000000000000000000000000001";
    CAddOrUpdateTransGuidCmd first(album, file, "D0000000000000000000000000000001");
    EXPECT_EQ(RunForResult(first), 1);
    // Texts reach the statement as values, never as SQL.
    const std::string hostile = "x' WHERE 1=1; DROP TABLE AlbumFileTrans; --";
    CAddOrUpdateTransGuidCmd second(album, file, hostile);
    EXPECT_EQ(RunForResult(second), 1);
    CAddOrUpdateTransGuidCmd otherAlbum("B0000000000000000000000000000002", file, "D0000000000000000000000000000003");
    EXPECT_EQ(RunForResult(otherAlbum), 1);

    const CT_AlbumFileTrans all;
    // Three commands leave two rows: the second has the first one's album and file and replaces
    // its text, while the third shares only the file and adds a row.
    EXPECT_EQ(DB_CountAllRows(&all), 2);
    CT_AlbumFileTrans row;
    // Both columns are needed in the lookup, since the file GUID alone matches two rows.
    ASSERT_TRUE(GetLiveDB()->SelectOne2(row, &row.FileGUID, &row.AlbumGUID, file, album));
    EXPECT_EQ(row.TransGUID.GetValue(), hostile);
    ASSERT_TRUE(GetLiveDB()->SelectOne2(row, &row.FileGUID, &row.AlbumGUID, file, "B0000000000000000000000000000002"));
    EXPECT_EQ(row.TransGUID.GetValue(), "D0000000000000000000000000000003");
}

TEST_F(MediaFileCmdsTest, FetchAllFilesFillsTheMapKeepingEntriesItHeld)
{
    CCacheFileGuidToInfoPtr files;
    CFetchAllFilesCmd emptyFetch(&files);
    // An empty table counts as success and leaves the map empty.
    EXPECT_EQ(RunForResult(emptyFetch), 1);
    EXPECT_TRUE(files.Map().IsEmpty());

    AddFile("E0000000000000000000000000000001", "0001", true, 0);
    AddFile("E0000000000000000000000000000002", "0002", false, 3);
    AddFile("E0000000000000000000000000000003", "0003", true, 2);
    auto held = std::make_unique<CT_FileInfo>();
    held->Name.SetValue("held");
    // release() below gives up ownership, so this plain pointer is kept only to recognise the
    // record later.
    CT_FileInfo* const heldRecord = held.get();
    files.Map().SetAt("E0000000000000000000000000000003", ObjectValue(held.release()));

    CFetchAllFilesCmd fetch(&files);
    EXPECT_EQ(RunForResult(fetch), 1);
    // Three rows and one held entry give three keys, not four, because the held entry uses the
    // third row's GUID.
    ASSERT_EQ(files.Map().GetCount(), 3u);
    // Comparing addresses proves that the record itself stayed, which an equal name alone would
    // not.
    EXPECT_EQ(ObjectAs<CT_FileInfo>(files.Map().Lookup("E0000000000000000000000000000003")), heldRecord);
    EXPECT_EQ(heldRecord->Name.GetValue(), "held");
    const auto* second = ObjectAs<const CT_FileInfo>(files.Map().Lookup("E0000000000000000000000000000002"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ContentTypeFlag.GetValue(), "0002");
    EXPECT_EQ(second->DecodeState.GetValue(), 3);
    EXPECT_FALSE(second->IsLocalFile.IsSet());
    // Every way out closes the level the command opened.
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);
}

TEST_F(MediaFileCmdsTest, CommandsRefuseMissingInputsAndAClosedDatabase)
{
    CFetchAllFilesCmd noMap(nullptr);
    EXPECT_EQ(RunForResult(noMap), 0);
    // The refusal must not leave a level open on the connection either.
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);

    DispatchStop(GetDBDispatch());
    CloseDatabases();
    // In place: with the dispatcher stopped nothing else uses the connection.
    CCacheFileGuidToInfoPtr files;
    CFetchAllFilesCmd fetch(&files);
    EXPECT_EQ(fetch.Execute(*GetLiveDB()), 0);
    CMarkAllMediaWithTranscodedStateCmd mark(1);
    EXPECT_EQ(mark.Execute(*GetLiveDB()), 0);
    // Undoes the shutdown in reverse: the databases are open again before the dispatcher that
    // works on them starts.
    ASSERT_TRUE(OpenDatabases(m_home.path().string()));
    ASSERT_TRUE(StartDatabaseDispatch());
}

} // namespace
