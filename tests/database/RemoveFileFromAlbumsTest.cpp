/*
 * Checks how unlinking a file from one album or from all of them changes the link rows, the
 * albums' update dates, the thumbnails and an open view. Each test stores albums with an old date
 * and links files to them, then calls the function and compares the database with the changes that
 * a ChangeRecorder collected from the view. The helpers wait for the database to go idle between
 * steps, so that each check sees finished work.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/albums/RemoveFileFromAlbums.h"
#include "database/tables/Tables.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace remove_file_from_albums_test {

const std::string kRoot = "00000000000000000000000000000000";
const std::string kAlbumA = "ALBUMA00000000000000000000000001";
const std::string kAlbumB = "ALBUMB00000000000000000000000002";
const std::string kAlbumC = "ALBUMC00000000000000000000000003";
// No test adds an album row under this GUID; it appears only in a link.
const std::string kGone = "ALBUMGONE00000000000000000000004";
const std::string kFile = "FILE0000000000000000000000000001";
const std::string kOther = "FILE0000000000000000000000000002";
// Dates are compared as text. With the year first and a fixed width, text order is time order, so
// EXPECT_GT against this value means the album was given a later date.
const std::string kOldDate = "20000101 00:00:00";

class RemoveFileFromAlbumsTest : public DispatchFixture {
protected:
    // A session's manager, so that the views can register their objects.
    CLiveCollectionManager sessionCollections;
    // Must be declared after the manager it refers to: members are built in order and destroyed in
    // reverse, so the scope ends before the manager goes away.
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};

    // Stores the album with kOldDate, which makes any later touch of the row visible.
    static void AddAlbum(const std::string& guid)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumName.SetValue("album " + guid);
        album.AlbumLastUpdateDate.SetValue(kOldDate);
        ASSERT_TRUE(tulk::test::AddAlbumRow(&album, kRoot));
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    static void Link(const std::string& album, const std::string& file)
    {
        ASSERT_TRUE(tulk::test::LinkFileToAlbum(album, file));
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    // Thumbnails live in a database of their own. Albums are filed there under FileGUID as well,
    // so the same helper serves album and file GUIDs.
    static void AddThumb(const std::string& guid)
    {
        CT_FileGUIDToThumbnail thumb;
        thumb.FileGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumb), 1);
    }
    static bool Linked(const std::string& album, const std::string& file)
    {
        const CT_AlbumToFiles link;
        // The count takes three column and value pairs, but a link has only two keys, so the album
        // pair is given twice. The repeat narrows nothing further.
        return DB_CountDBMatches3(&link, &link.AlbumGUID, &link.FileGUID, &link.AlbumGUID, album, file, album) > 0;
    }
    // Reads the date from the stored row, not from a record the test already holds, so it shows
    // what was really written.
    static std::string UpdateDate(const std::string& guid)
    {
        CT_AlbumInfo album;
        EXPECT_TRUE(tulk::test::ReadAlbumRow(guid, &album));
        EXPECT_TRUE(WaitForDatabaseIdle());
        return album.AlbumLastUpdateDate.GetValue();
    }
    static int Thumbs(const std::string& guid)
    {
        // The thumbnail database is not the dispatcher's; read it while idle.
        EXPECT_TRUE(WaitForDatabaseIdle());
        const CT_FileGUIDToThumbnail thumb;
        return GetLiveThumbDB()->Count(thumb, &thumb.FileGUID, guid);
    }
};

TEST_F(RemoveFileFromAlbumsTest, TouchRefusesMissingInputs)
{
    AddAlbum(kAlbumA);
    Link(kAlbumA, kFile);
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    // Added before the recorder is attached, so that the adding itself is not among the recorded
    // changes.
    ASSERT_GT(view->AddObject(new CLiveAlbumObject(kAlbumA.c_str())), 0);
    ChangeRecorder recorder(*view);

    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbumA);
    CT_AlbumInfo noGuid;
    // Each call lacks one thing: the album record, the file's GUID, then the album's GUID. The
    // link, the stored date, the record's own date and the view must all stay as they were.
    DB_RemoveFileFromAlbumAndTouch(kFile, nullptr, view.get());
    DB_RemoveFileFromAlbumAndTouch("", &album, view.get());
    DB_RemoveFileFromAlbumAndTouch(kFile, &noGuid, view.get());

    EXPECT_TRUE(Linked(kAlbumA, kFile));
    EXPECT_EQ(UpdateDate(kAlbumA), kOldDate);
    EXPECT_TRUE(album.AlbumLastUpdateDate.GetValue().empty());
    EXPECT_EQ(recorder.Take(), ChangeLists{});
}

TEST_F(RemoveFileFromAlbumsTest, TouchUnlinksAndDatesOnlyThatAlbum)
{
    AddAlbum(kAlbumA);
    AddAlbum(kAlbumB);
    Link(kAlbumA, kFile);
    Link(kAlbumB, kFile);

    CT_AlbumInfo album;
    // The record is read from the database first, so it starts with kOldDate, and the checks below
    // can tell that the call updated it too.
    ASSERT_TRUE(tulk::test::ReadAlbumRow(kAlbumA, &album));
    ASSERT_TRUE(WaitForDatabaseIdle());
    {
        // Windows call it: it waits for its own command, never for the queue.
        const ThreadRoleScope ui(ThreadRole::Ui);
        DB_RemoveFileFromAlbumAndTouch(kFile, &album, nullptr); // no view: still unlinked and touched
    }

    EXPECT_FALSE(Linked(kAlbumA, kFile));
    EXPECT_TRUE(Linked(kAlbumB, kFile));
    EXPECT_GT(UpdateDate(kAlbumA), kOldDate);
    // The caller's record and the stored row must carry the same new date, so the record can go on
    // being used without reading it again.
    EXPECT_EQ(UpdateDate(kAlbumA), album.AlbumLastUpdateDate.GetValue());
    EXPECT_EQ(UpdateDate(kAlbumB), kOldDate);
}

TEST_F(RemoveFileFromAlbumsTest, AllAlbumsUnlinksTouchesAndLeavesTheView)
{
    AddAlbum(kAlbumA);
    AddAlbum(kAlbumB);
    AddAlbum(kAlbumC);
    // Five links in all: kFile in A, B and kGone, kOther in A and C. Removing kFile from A and B
    // leaves three, the number counted at the end.
    Link(kAlbumA, kFile);
    Link(kAlbumB, kFile);
    Link(kAlbumA, kOther);
    Link(kAlbumC, kOther);
    Link(kGone, kFile); // a link to an album without a row is left alone
    for (const std::string& guid : {kAlbumA, kAlbumB, kAlbumC, kFile})
        AddThumb(guid);

    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    const int idA = view->AddObject(new CLiveAlbumObject(kAlbumA.c_str()));
    const int idB = view->AddObject(new CLiveAlbumObject(kAlbumB.c_str()));
    ASSERT_GT(view->AddObject(new CLiveAlbumObject(kAlbumC.c_str())), 0);
    // The file is placed in the view under its own GUID, since the call is expected to take that
    // object out as well.
    const int idFile = view->AddObject(new CLiveAlbumObject(kFile.c_str()));
    ChangeRecorder recorder(*view);

    CT_FileInfo file;
    file.FileGUID.SetValue(kFile);
    {
        const ThreadRoleScope ui(ThreadRole::Ui); // as a window calls it
        DB_RemoveFileFromAllAlbums(&file, view.get());
    }

    EXPECT_FALSE(Linked(kAlbumA, kFile));
    EXPECT_FALSE(Linked(kAlbumB, kFile));
    EXPECT_TRUE(Linked(kGone, kFile));
    // Album A loses kFile but keeps its other file, so the removal goes by the pair of keys and
    // not by album.
    EXPECT_TRUE(Linked(kAlbumA, kOther));
    EXPECT_TRUE(Linked(kAlbumC, kOther));
    EXPECT_GT(UpdateDate(kAlbumA), kOldDate);
    EXPECT_GT(UpdateDate(kAlbumB), kOldDate);
    EXPECT_EQ(UpdateDate(kAlbumC), kOldDate);
    // The albums that lost the file lose their stored thumbnail too. C was not touched and keeps
    // its own, and so does the file itself.
    EXPECT_EQ(Thumbs(kAlbumA), 0);
    EXPECT_EQ(Thumbs(kAlbumB), 0);
    EXPECT_EQ(Thumbs(kAlbumC), 1);
    EXPECT_EQ(Thumbs(kFile), 1);

    EXPECT_FALSE(view->ContainsKey(kFile.c_str()));
    // Four objects were added and only the file's has left; the albums stay in the view.
    EXPECT_EQ(view->GetCount(), 3);
    const ChangeLists lists = recorder.Take();
    // Counts the recorded lists that equal this one in full. Expecting exactly 1 catches an album
    // that is reported twice as well as one that is not reported.
    const auto changed = [&](int id) {
        const std::vector<std::uintptr_t> list{2, 1, static_cast<std::uintptr_t>(id)};
        return std::count(lists.begin(), lists.end(), list);
    };
    EXPECT_EQ(changed(idA), 1);
    EXPECT_EQ(changed(idB), 1);
    EXPECT_EQ(std::count(lists.begin(), lists.end(),
                         std::vector<std::uintptr_t>{1, 1, static_cast<std::uintptr_t>(idFile)}),
              1);

    // The nesting level it opened is closed: another connection sees the result.
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 3);
}

TEST_F(RemoveFileFromAlbumsTest, AllAlbumsOfAFileInNoneChangesNothing)
{
    AddAlbum(kAlbumA);
    Link(kAlbumA, kOther);
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    ASSERT_GT(view->AddObject(new CLiveAlbumObject(kAlbumA.c_str())), 0);
    ChangeRecorder recorder(*view);

    CT_FileInfo file;
    // No link was stored for this file, so there is no album to touch.
    file.FileGUID.SetValue(kFile);
    DB_RemoveFileFromAllAlbums(&file, view.get());
    // A null file must be accepted and change nothing, as the checks below cover both calls.
    DB_RemoveFileFromAllAlbums(nullptr, view.get());

    EXPECT_TRUE(Linked(kAlbumA, kOther));
    EXPECT_EQ(UpdateDate(kAlbumA), kOldDate);
    EXPECT_EQ(recorder.Take(), ChangeLists{});
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 1);
}

} // namespace remove_file_from_albums_test
