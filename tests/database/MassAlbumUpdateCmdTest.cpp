/*
 * Checks the command that writes a whole album listing at once: file rows, album links and the
 * TransGUID of each link. The tests build a list of items, run the command on the database thread
 * and then read the tables back, partly through counts of committed rows. They also follow what
 * the command tells a live collection, which thumbnails it drops, and how it behaves without an
 * open transaction, without records or without its inputs. The last test goes through the posting
 * front end instead of running the command itself.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/albums/MassAlbumUpdateCmd.h"
#include "database/albums/MassAlbumUpdateFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace mass_album_update_cmd_test {

const std::string kAlbum = "ALBUM000000000000000000000000001";
const std::string kKnown = "FILE0000000000000000000000000001";
const std::string kRedated = "FILE0000000000000000000000000002";
const std::string kNew = "FILE0000000000000000000000000003";

class MassAlbumUpdateCmdTest : public DispatchFixture {
protected:
    CLiveCollectionManager sessionCollections;
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};

    // The caller keeps the record. Items hold plain pointers to it, so it has to outlive each run
    // of a command that uses them.
    static std::unique_ptr<CT_FileInfo> File(const std::string& guid, const std::string& date)
    {
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(guid);
        record->Name.SetValue(guid + ".jpg");
        record->Date.SetValue(date);
        return record;
    }
    static std::string TransGuid(const std::string& fileGuid)
    {
        CT_AlbumFileTrans row;
        // The pointers to the row's own members pick the columns to compare: AlbumGUID with kAlbum
        // and FileGUID with the given file. The read runs as a command so that it happens on the
        // database thread.
        FunctionCmd read(
            [&] { return GetLiveDB()->SelectOne2(row, &row.AlbumGUID, &row.FileGUID, kAlbum, fileGuid) ? 1 : 0; });
        EXPECT_TRUE(RunDbCommandNow(read));
        return row.TransGUID.GetValue();
    }
    static std::string StoredDate(const std::string& fileGuid)
    {
        CT_FileInfo row;
        FunctionCmd read([&] { return GetLiveDB()->SelectOne(row, &row.FileGUID, fileGuid) ? 1 : 0; });
        EXPECT_TRUE(RunDbCommandNow(read));
        return row.Date.GetValue();
    }
};

TEST_F(MassAlbumUpdateCmdTest, AddsOrUpdatesEveryFileAndLinksItWithItsTransGuid)
{
    // Sets up the three cases: kKnown keeps its stored date, kRedated is stored with 2020 and
    // listed with 2021, and kNew has no row yet.
    ASSERT_EQ(DB_AddRecord(File(kKnown, "20200101 00:00:00").get()), 1);
    ASSERT_EQ(DB_AddRecord(File(kRedated, "20200101 00:00:00").get()), 1);
    // Both stored files get a thumbnail, so that the test can tell a dropped one from one that was
    // left alone.
    for (const std::string& guid : {kKnown, kRedated}) {
        CT_FileGUIDToThumbnail thumb;
        thumb.FileGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumb), 1);
    }
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    // All three files are in the view. A missing report for kKnown or kNew therefore can't come
    // from their absence there.
    for (const std::string& guid : {kKnown, kRedated, kNew})
        ASSERT_GT(view->AddObject(new CLiveAlbumObject(guid.c_str())), 0);
    const int redatedId = view->FindId(kRedated.c_str());
    // Created after the objects were added, so the adds are not among the changes it hands out
    // below.
    ChangeRecorder recorder(*view);

    const auto known = File(kKnown, "20200101 00:00:00");
    const auto redated = File(kRedated, "20210101 00:00:00");
    const auto added = File(kNew, "20220101 00:00:00");
    std::vector<MassAlbumItem> items{{known.get(), "TRANS1"}, {redated.get(), "TRANS2"}, {added.get(), "TRANS3"}};
    // The command keeps a pointer to the list and not a copy, which is why the change to items[0]
    // further down reaches its second run.
    CMassAlbumUpdateCmd command(&items, kAlbum, view.get());
    EXPECT_EQ(RunForResult(command), 1);

    // These empty records only name a table and, through the address of a member, the column to
    // compare.
    const CT_FileInfo file;
    const CT_LocalFiles local;
    const CT_AlbumToFiles link;
    EXPECT_EQ(DB_CountDBMatches(&file, &file.FileGUID, kNew), 1);
    EXPECT_EQ(DB_CountDBMatches(&local, &local.FileGUID, kNew), 0) << "a remote file has no local row";
    EXPECT_EQ(StoredDate(kRedated), "20210101 00:00:00");
    EXPECT_EQ(DB_CountDBMatches(&link, &link.AlbumGUID, kAlbum), 3);
    EXPECT_EQ(TransGuid(kKnown), "TRANS1");
    EXPECT_EQ(TransGuid(kRedated), "TRANS2");
    EXPECT_EQ(TransGuid(kNew), "TRANS3");
    EXPECT_EQ(recorder.Take(), (ChangeLists{{2, 1, static_cast<std::uintptr_t>(redatedId)}}))
        << "only the known file whose date changed is reported";
    const CT_FileGUIDToThumbnail thumb;
    EXPECT_EQ(GetLiveThumbDB()->Count(thumb, &thumb.FileGUID, kRedated), 0) << "its thumbnail is stale";
    EXPECT_EQ(GetLiveThumbDB()->Count(thumb, &thumb.FileGUID, kKnown), 1);

    // The same listing again with a new TransGUID: no second link, the TransGUID follows.
    items[0].second = "TRANS9";
    EXPECT_EQ(RunForResult(command), 1);
    EXPECT_EQ(DB_CountDBMatches(&link, &link.AlbumGUID, kAlbum), 3);
    EXPECT_EQ(TransGuid(kKnown), "TRANS9");
    // Take() has emptied the recorder after the first run. The second run finds the date of
    // kRedated already stored as 2021, so no file counts as changed, and a new TransGUID alone is
    // not reported.
    EXPECT_EQ(recorder.Take(), ChangeLists{});
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 3) << "both passes closed their levels";
}

// Run where no caller's transaction is open (as when it overtakes its
// front-end's queued begin), the listing still lands in one transaction: no
// file rows without their links.
TEST_F(MassAlbumUpdateCmdTest, OneTransactionEvenOutsideTheCallersBracket)
{
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    const auto added = File(kNew, "20220101 00:00:00");
    const std::vector<MassAlbumItem> one{{added.get(), "TRANS3"}};
    CMassAlbumUpdateCmd command(&one, kAlbum, view.get());
    StatementTrace trace(GetLiveDB()->GetConnection().Handle(), StatementTrace::Moment::Finished);
    // Stays -1 if the function below never runs, so the check for 0 can't pass by accident.
    int depth = -1;
    FunctionCmd run([&] {
        // Read on the database thread just before Execute, to prove that no transaction was open
        // at that moment.
        depth = GetLiveDB()->GetConnection().GetDepth();
        return command.Execute(*GetLiveDB());
    });
    ASSERT_TRUE(RunDbCommandNow(run));
    ASSERT_EQ(depth, 0) << "the command ran outside any transaction";
    // Separate transactions for the file row and its link would show up as more than one commit.
    EXPECT_EQ(trace.Count("commit"), 1);
    EXPECT_EQ(CommittedRows("FileInfo"), 1);
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 1);
}

// Items without a record of their own are written by the filler, asked with
// the item's own index, between items that carry their records.
TEST_F(MassAlbumUpdateCmdTest, TheFillerWritesTheRowsOfItemsWithoutARecord)
{
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    const auto carried = File(kKnown, "20200101 00:00:00");
    // The first and last items have no record and the middle one does, so a filler that was asked
    // with a running count instead of the item's index would get 0 and 1, not 0 and 2.
    const std::vector<MassAlbumItem> items{{nullptr, "TRANS1"}, {carried.get(), "TRANS2"}, {nullptr, "TRANS3"}};
    // Indexed by item. Slot 1 is not read, since that item brings its own record.
    const std::string filledGuids[] = {kRedated, "", kNew};
    std::vector<std::size_t> asked;
    // The filler sets just the GUID and the date, the two values that the checks below depend on.
    CMassAlbumUpdateCmd command(&items, kAlbum, view.get(), [&](std::size_t index, CT_FileInfo& record) {
        asked.push_back(index);
        record.FileGUID.SetValue(filledGuids[index]);
        record.Date.SetValue("20230101 00:00:00");
    });
    EXPECT_EQ(RunForResult(command), 1);
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 2}));
    const struct {
        const std::string& guid;
        const char* date;
        const char* trans;
    } stored[] = {{kRedated, "20230101 00:00:00", "TRANS1"},
                  {kKnown, "20200101 00:00:00", "TRANS2"},
                  {kNew, "20230101 00:00:00", "TRANS3"}};
    for (const auto& row : stored) {
        EXPECT_EQ(StoredDate(row.guid), row.date) << row.guid;
        EXPECT_EQ(TransGuid(row.guid), row.trans) << row.guid;
    }
}

TEST_F(MassAlbumUpdateCmdTest, EmptyOrMissingInputs)
{
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    // A list with no items is valid and succeeds, whereas a null list or a null view makes the
    // command answer 0.
    const std::vector<MassAlbumItem> none;
    CMassAlbumUpdateCmd empty(&none, kAlbum, view.get());
    EXPECT_EQ(RunForResult(empty), 1);
    CMassAlbumUpdateCmd noList(nullptr, kAlbum, view.get());
    EXPECT_EQ(RunForResult(noList), 0);
    const auto added = File(kNew, "20220101 00:00:00");
    const std::vector<MassAlbumItem> one{{added.get(), "TRANS3"}};
    CMassAlbumUpdateCmd noView(&one, kAlbum, nullptr);
    EXPECT_EQ(RunForResult(noView), 0);

    const CT_FileInfo file;
    const CT_AlbumToFiles link;
    // The run without a view did have an item to store, so the zero counts show that it left
    // neither a file row nor a link.
    EXPECT_EQ(DB_CountAllRows(&file), 0);
    EXPECT_EQ(DB_CountAllRows(&link), 0);
}

TEST_F(MassAlbumUpdateCmdTest, FrontEndCommitsTheListing)
{
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    const auto added = File(kNew, "20220101 00:00:00");
    const std::vector<MassAlbumItem> one{{added.get(), "TRANS3"}};
    DB_MassAlbumUpdate(one, kAlbum, view.get());
    // The front end only posts the work. The wait comes before the counts and before the record
    // and the list go out of scope.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 1);
    EXPECT_EQ(CommittedRows("AlbumFileTrans"), 1);
    EXPECT_EQ(CommittedRows("FileInfo"), 1);
}

} // namespace mass_album_update_cmd_test
