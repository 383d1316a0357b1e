/*
 * Tests the free functions that work on the member's own albums: building a path, creating an
 * album, marking the albums of a file as changed, choosing the album for a file and asking whether
 * something can be shared. They run against the fixture's small tree, where album B holds C and C
 * holds D, with album A beside it. An album exists both as a row and as an object in memory, so
 * several tests read both to see that they agree.
 */
#include "core/threads/ThreadRole.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumFunctions.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace {

// Known only through the links the tests add. No file row is created for it.
const std::string kFile(32, 'F');

class AlbumFunctionsTest : public OwnAlbumsFixture {
protected:
    // Links a file to an album directly. A failing ASSERT leaves this helper but not the test that
    // called it.
    static void Holds(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    static int AlbumRows()
    {
        const CT_AlbumInfo albums;
        return DB_CountAllRows(&albums);
    }
};

TEST_F(AlbumFunctionsTest, APathRunsFromTheTopLevelAlbumDown)
{
    EXPECT_EQ(GetAlbumPath(kSubSub), "album B \\ album C \\ album D");
    EXPECT_EQ(GetAlbumPath(kPublicTop), "album A");
    // An unknown album gives an empty path rather than an error.
    EXPECT_EQ(GetAlbumPath(std::string(32, 'F')), "");
}

TEST_F(AlbumFunctionsTest, ANewLocalAlbumIsATopLevelRowAndAnObject)
{
    const int before = AlbumRows();
    CT_AlbumInfo record;
    // The record is filled in by the call, and that is how the new album's GUID reaches the
    // caller.
    ASSERT_TRUE(CreateLocalAlbum("Holidays", record, "sea", true, false, true));

    const std::string guid = record.AlbumGUID.GetValue();
    EXPECT_EQ(guid.size(), 32U);
    EXPECT_EQ(AlbumRows(), before + 1);
    const auto row = Row(guid);
    EXPECT_EQ(row->AlbumName.GetValue(), "Holidays");
    EXPECT_EQ(row->AlbumDescription.GetValue(), "sea");
    EXPECT_EQ(row->AlbumTypeFlag.GetValue(), "0003");
    EXPECT_EQ(row->AlbumRatingFlag.GetValue(), "9999");
    EXPECT_EQ(row->AlbumUserGUID.GetValue(), kClient);
    EXPECT_EQ(row->AlbumMachineGUID.GetValue(), kMachine);
    EXPECT_EQ(row->AlbumReadStatusFlag.GetValue(), "0001");
    EXPECT_TRUE(row->AlbumIsLocal.IsSet());
    EXPECT_EQ(Parent(guid), kRoot);
    CLiveAlbumObject* object = GetLocalAlbumManager()->FindAlbum(guid);
    ASSERT_NE(object, nullptr);
    // FindAlbum hands out a reference, so each object found has to be released again.
    object->Release();
    EXPECT_EQ(Row(kPublicTop)->AlbumName.GetValue(), "album A") << "other rows are left alone";
}

TEST_F(AlbumFunctionsTest, TouchingMarksTheAlbumsOfTheFileOnly)
{
    Holds(kSubSub, kFile);
    {
        const ThreadRoleScope ui(ThreadRole::Ui); // windows call it: one command, no queue wait
        EXPECT_TRUE(TouchAlbumsOfFile(kFile)) << "a private album holds it";
    }

    const auto touched = Row(kSubSub);
    EXPECT_EQ(touched->AlbumReadStatusFlag.GetValue(), "0001");
    EXPECT_NE(touched->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");
    CLiveAlbumObject* object = GetLocalAlbumManager()->FindAlbum(kSubSub);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTableRecord()->AlbumLastUpdateDate.GetValue(), touched->AlbumLastUpdateDate.GetValue())
        << "the own album's object follows";
    object->Release();
    // Album C is the parent of the album that holds the file. It keeps its old date, so a touch
    // does not climb the tree.
    EXPECT_EQ(Row(kSub)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");

    EXPECT_FALSE(TouchAlbumsOfFile(std::string(32, '7'))) << "a file in no album";
    EXPECT_EQ(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");
}

TEST_F(AlbumFunctionsTest, AFileShownAloneTakesThePanesAlbumWhenThatHoldsIt)
{
    const ThreadRoleScope ui(ThreadRole::Ui); // the viewer asks on the UI thread
    EXPECT_EQ(GetAlbumForFile(kFile, kSub), "") << "a file in no album";
    Holds(kSubSub, kFile);
    Holds(kPublicTop, kFile);
    // Either holder may come first, so the test accepts both and then uses the one it got as the
    // expected fallback.
    const std::string first = GetAlbumForFile(kFile, "");
    EXPECT_TRUE(first == kSubSub || first == kPublicTop) << first;
    // Album C does not hold the file itself, although its child D does. Only a direct link makes
    // the pane's album win.
    EXPECT_EQ(GetAlbumForFile(kFile, kSub), first) << "the pane's album does not hold it";
    EXPECT_EQ(GetAlbumForFile(kFile, kPublicTop), kPublicTop);
    EXPECT_EQ(GetAlbumForFile(kFile, kSubSub), kSubSub);
}

TEST_F(AlbumFunctionsTest, ShareableMeansAPublicOrPrivateAlbumButTheDownloadAlbums)
{
    EXPECT_TRUE(HasShareableAlbum());
    for (const std::string& guid : {kPublicTop, kPrivateTop, kSub, kSubSub}) {
        CLiveAlbumObject* album = GetLocalAlbumManager()->FindAlbum(guid);
        ASSERT_NE(album, nullptr);
        // Only the object's record is changed and nothing is saved, so the answer below has to
        // come from the objects in memory. "0008" is a download kind and "0000" an offline one.
        album->GetTableRecord()->AlbumTypeFlag.SetValue(guid == kPublicTop ? "0008" : "0000");
        album->Release();
    }
    EXPECT_FALSE(HasShareableAlbum());
}

} // namespace
