/*
 * Tests the check that drops unusable files from a list of GUIDs and fills in the picture size of
 * the rest. The fixture records two pictures through a folder listing and then deletes one from
 * the disk. VerifyAlbumFiles is called directly, without a dialog, and takes its list from the
 * state's userValue; its outcome is read from that list, the state's flags and the database.
 */
#include "core/live/FilePtrList.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LiveFileObject.h"
#include "tests/support/BmpFile.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/VerifyAlbumFilesWork.h"
#include "ui/controls/GenericProgressState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Pictures recorded by a folder listing, without their sizes yet.
class VerifyAlbumFilesTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        const std::string folder = (m_home.path() / "pictures").string() + "/";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteBmp(folder + "good.bmp", 6, 4));
        ASSERT_TRUE(WriteBmp(folder + "gone.bmp", 2, 2));
        CFilePtrList disk;
        CFilePtrList database;
        const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("Listing"));
        // The listing must come before the removal below, as it is what gives both files a record.
        ASSERT_TRUE(ListFolderFiles(folder, kFolderPictures, FolderBrowser::DiskFilePicker, disk, database, *shown));
        std::vector<CLiveObject*> objects;
        shown->GetObjects(objects);
        for (CLiveObject* object : objects) {
            const CT_FileInfo* file = dynamic_cast<CLiveFileObject*>(object)->GetFileRecord();
            // The name is read before the Release, because the record belongs to the object.
            m_guids[file->Name.GetValue()] = file->FileGUID.GetValue();
            object->Release();
        }
        std::filesystem::remove(folder + "gone.bmp");
    }

    std::map<std::string, std::string> m_guids;
};

TEST_F(VerifyAlbumFilesTest, FilesWithoutRecordOrPictureLeaveTheListAndTheRestGetTheirSize)
{
    const std::string unknown(32, '7');
    // The valid file stands first and the two bad ones fail differently: one GUID has no record,
    // the other a record without a file.
    std::vector<std::string> list{m_guids.at("good.bmp"), unknown, m_guids.at("gone.bmp")};
    GenericProgressState state;
    state.userValue = &list;
    VerifyAlbumFiles(nullptr, &state);

    EXPECT_EQ(list, (std::vector<std::string>{m_guids.at("good.bmp")}));
    EXPECT_EQ(state.showOk.load(), 1) << "the dialog waits for OK";
    EXPECT_EQ(state.done.load(), 0);
    EXPECT_EQ(state.GetStatusText(), "2 file(s) failed to validate");
    CT_FileInfo good;
    ASSERT_TRUE(DB_GetFileInfo(m_guids.at("good.bmp"), &good));
    EXPECT_EQ(good.ResX.GetValue(), 6);
    EXPECT_EQ(good.ResY.GetValue(), 4);

    // The list now holds only the good file, so a second run has nothing to drop and finishes
    // without asking for OK.
    GenericProgressState again;
    again.userValue = &list;
    VerifyAlbumFiles(nullptr, &again);
    EXPECT_EQ(list.size(), 1U);
    EXPECT_EQ(again.done.load(), 1) << "nothing failed: the dialog closes by itself";
    EXPECT_EQ(again.cancel.load(), 0);
    EXPECT_EQ(again.GetStatusText(), "Verified 1 of 1 files");

    // With no list in userValue the work ends at once as cancelled and done.
    GenericProgressState none;
    VerifyAlbumFiles(nullptr, &none);
    EXPECT_EQ(none.cancel.load(), 1);
    EXPECT_EQ(none.done.load(), 1);
}

} // namespace
