/*
 * Checks that picked files are registered in the database and linked to an album of the member.
 * Each test writes real files below the home folder, takes the UI thread role and calls
 * AddPickedFilesToAlbum. The return value is checked in both tests, and the first also compares
 * the album's stored links with the GUIDs found by path.
 */
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FilePathFunctions.h"
#include "tests/support/BmpFile.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/PickedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class PickedFilesTest : public OwnAlbumsFixture {
protected:
    std::string Write(const std::string& folder, const std::string& name, const std::vector<char>& bytes) const
    {
        const std::filesystem::path dir = m_home.path() / folder;
        std::filesystem::create_directories(dir);
        const std::string path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is used.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::string GuidOf(const std::string& path)
    {
        std::string pathGuid;
        std::string fileGuid;
        return DB_GetFileGuidForPathStd(path, pathGuid, fileGuid) ? fileGuid : std::string();
    }
    static std::vector<std::string> FilesOf(const std::string& album)
    {
        std::vector<std::string> files;
        EXPECT_TRUE(DB_GetAlbumFileGuids(album, &files, false));
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(PickedFilesTest, PickedFilesOfSeveralFoldersAreRegisteredAndLinkedOnce)
{
    const std::string a = Write("one", "a.bmp", BmpBytes(4, 3));
    (void)Write("one", "unpicked.bmp", BmpBytes(2, 2));
    const std::string b = Write("two", "b.bmp", BmpBytes(2, 2));
    const std::string notes = Write("two", "notes.txt", {'h', 'i'});

    const ThreadRoleScope ui(ThreadRole::Ui);
    // Four paths give 2: the text file and the repeated a.bmp do not count.
    EXPECT_EQ(AddPickedFilesToAlbum({a, b, notes, a}, kPublicTop), 2);
    std::vector<std::string> expected{GuidOf(a), GuidOf(b)};
    std::sort(expected.begin(), expected.end());
    // An unregistered path yields an empty GUID, which sorts first, so checking the front covers
    // both files.
    EXPECT_FALSE(expected.front().empty());
    EXPECT_EQ(FilesOf(kPublicTop), expected) << "the text file and the unpicked picture stay out";

    // Picking them again links nothing twice.
    EXPECT_EQ(AddPickedFilesToAlbum({b}, kPublicTop), 1);
    // The call above returned 1 although b.bmp was already linked, so the result does not count
    // new links; only this comparison shows that none was added.
    EXPECT_EQ(FilesOf(kPublicTop), expected);
}

TEST_F(PickedFilesTest, NothingIsLinkedToAnAlbumThatIsNotTheMembers)
{
    const std::string a = Write("one", "a.bmp", BmpBytes(4, 3));
    const ThreadRoleScope ui(ThreadRole::Ui);
    // No album has this GUID, which gives -1, while an empty pick for an existing album gives 0.
    EXPECT_EQ(AddPickedFilesToAlbum({a}, std::string(32, '9')), -1);
    EXPECT_EQ(AddPickedFilesToAlbum({}, kPublicTop), 0);
}

} // namespace
