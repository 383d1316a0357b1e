/*
 * Files a batch of paths into one album as a single command: it can add the album first, then
 * turns each path into a PathGUID and a FileGUID, adds the file row and links it. A file that
 * cannot be resolved is skipped and the rest go on; a missing input or an album that could not be
 * added ends the whole with 0. The GUID list matches the input by position, so it also tells which
 * files were skipped.
 */
#include "database/albums/ImportFilesCmd.h"

#include "core/files/PathHelpers.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FileRecordCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/Tables.h"

#include <unordered_map>
#include <utility>

namespace {

// The folder (with its trailing '/') and the name of a file's path; false
// for a path that names a folder or has none.
bool SplitFilePath(const std::string& path, std::string& folder, std::string& name)
{
    // "/media/pics/a.jpg" gives "/media/pics/" and "a.jpg"; "/media/pics/" is refused.
    if (path.empty() || path.back() == '/' || !GetParentFolder(path, folder) || !GetFileNameFromPathStd(path, name))
        return false;
    EnsureTrailingBackslashStd(folder);
    return true;
}

} // namespace

CImportFilesCmd::CImportFilesCmd(std::string albumGuid, std::vector<ImportedFile>* files, const CT_AlbumInfo* newAlbum,
                                 std::string parentGuid, std::vector<std::string>* fileGuids)
    : m_albumGuid(std::move(albumGuid)), m_files(files), m_newAlbum(newAlbum),
      m_parentGuid(std::move(parentGuid)), m_fileGuids(fileGuids)
{
}

int CImportFilesCmd::Execute(CLiveDB& database)
{
    if (!m_files || !m_fileGuids || m_albumGuid.empty())
        return 0;
    const MainNestedTransaction whole(database);
    // The album goes in before the links that name it.
    if (m_newAlbum) {
        CAddAlbumInfoCmd album(m_newAlbum, m_parentGuid);
        if (!album.Execute(database))
            return 0;
    }
    // Sized up front so that skipped files keep an empty entry: three files with a bad second one
    // give a GUID, an empty text and a GUID.
    m_fileGuids->assign(m_files->size(), std::string());
    std::unordered_map<std::string, std::string> folders; // folder text -> PathGUID
    for (std::size_t i = 0; i < m_files->size(); ++i) {
        ImportedFile& file = (*m_files)[i];
        std::string folder;
        std::string name;
        if (!file.record || !SplitFilePath(file.path, folder, name))
            continue;
        // Files of one folder share a lookup; a lookup that failed is not kept, so the next file
        // of that folder tries again.
        auto known = folders.find(folder);
        if (known == folders.end()) {
            std::string pathGuid;
            CGetPathGuidCmd lookUp(folder, &pathGuid);
            if (!lookUp.Execute(database) || pathGuid.empty())
                continue;
            known = folders.emplace(folder, std::move(pathGuid)).first;
        }
        std::string fileGuid;
        CGetFileGuidCmd made(known->second, name, &fileGuid, 1);
        if (!made.Execute(database) || fileGuid.empty())
            continue;
        // The caller's record is changed here, and only once both GUIDs are known.
        file.record->FileGUID.SetValue(fileGuid);
        file.record->PathGUID.SetValue(known->second);
        // A file imported before keeps its row; its link is what is new.
        CAddFileCmd add(file.record.get(), 0);
        (void)add.Execute(database);
        CAddFileToAlbumCmd link(m_albumGuid, fileGuid);
        (void)link.Execute(database); // fails only for a link that is there already
        (*m_fileGuids)[i] = std::move(fileGuid);
    }
    return 1;
}

std::optional<std::vector<std::string>> DB_ImportFilesToAlbum(const std::string& albumGuid,
                                                              std::vector<ImportedFile>& files,
                                                              const CT_AlbumInfo* newAlbum,
                                                              const std::string& parentGuid)
{
    std::vector<std::string> fileGuids;
    CImportFilesCmd command(albumGuid, &files, newAlbum, parentGuid, &fileGuids);
    // A result of 1 does not promise that every file was filed; the caller looks for empty
    // entries.
    if (RunDbCommandNowResult(command) != 1)
        return std::nullopt;
    return fileGuids;
}
