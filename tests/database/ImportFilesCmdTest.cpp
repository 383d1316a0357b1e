/*
 * Imports several files into a new album with one call, then imports two of the same paths again.
 * The returned GUIDs are compared with the records, with the lookup by path and with the album's
 * links.
 */
#include "database/albums/ImportFilesCmd.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace import_files_cmd_test {

const std::string kAlbum = "A0000000000000000000000000000009";

// The name is what follows the last slash. "/pictures/a/" gives an empty name; in "2.jpg" no slash
// is found, and npos + 1 wraps to 0, so the whole text is the name.
std::vector<ImportedFile> Files(const std::vector<std::string>& paths)
{
    std::vector<ImportedFile> files;
    for (const std::string& path : paths) {
        files.push_back({path, std::make_unique<CT_FileInfo>()});
        files.back().record->Name.SetValue(path.substr(path.find_last_of('/') + 1));
    }
    return files;
}

int AlbumLinks()
{
    CT_AlbumToFiles link;
    return DB_CountDBMatches(&link, &link.AlbumGUID, kAlbum);
}

using ImportFilesCmdTest = DispatchFixture;

// Many files go in as one command: a new album first, each file's GUID in the
// caller's order, folders and names that cannot be files passed over, and a
// second import of the same paths finding the same files and adding no link.
TEST_F(ImportFilesCmdTest, FilesGetTheirGuidsInOrderAndTheAlbumItsLinksOnce)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumName.SetValue("Import");
    album.AlbumIsLocal.Set(true);
    // Two of these five cannot be imported: "/pictures/a/" has no file name and "2.jpg" has no
    // folder.
    std::vector<ImportedFile> files = Files({"/pictures/a/1.jpg", "/pictures/a/", "2.jpg", "/pictures/b/3.jpg",
                                             "/pictures/a/4.jpg"});
    files.push_back({"/pictures/a/5.jpg", nullptr}); // no record: passed over
    const auto guids = DB_ImportFilesToAlbum(kAlbum, files, &album, kAlbumRootGuid);
    ASSERT_TRUE(guids);
    // Each input keeps its place in the result, with an empty text for one passed over, so index i
    // fits both lists.
    ASSERT_EQ(guids->size(), files.size());
    const std::vector<bool> imported = {true, false, false, true, true, false};
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(!(*guids)[i].empty(), imported[i]) << files[i].path;
        if (!imported[i])
            continue;
        EXPECT_EQ(files[i].record->FileGUID.GetValue(), (*guids)[i]);
        std::string pathGuid;
        std::string fileGuid;
        ASSERT_TRUE(DB_GetFileGuidForPathStd(files[i].path, pathGuid, fileGuid));
        EXPECT_EQ(fileGuid, (*guids)[i]) << files[i].path;
        EXPECT_EQ(files[i].record->PathGUID.GetValue(), pathGuid);
    }
    EXPECT_NE((*guids)[0], (*guids)[4]);
    EXPECT_EQ(AlbumLinks(), 3);

    // The album is already stored, so neither its record nor a parent is given. The reversed order
    // shows that the answer follows the caller's list: old index 3 first, then 0.
    std::vector<ImportedFile> again = Files({"/pictures/b/3.jpg", "/pictures/a/1.jpg"});
    const auto second = DB_ImportFilesToAlbum(kAlbum, again, nullptr, std::string());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (std::vector<std::string>{(*guids)[3], (*guids)[0]}));
    EXPECT_EQ(AlbumLinks(), 3);
    CT_FileInfo row;
    // The second import must not have added another row for the file.
    EXPECT_EQ(DB_CountDBMatches(&row, &row.FileGUID, (*guids)[0]), 1);
}

} // namespace import_files_cmd_test
