/*
 * Turns paths into GUIDs and back, and adds, updates, checks and deletes a file's rows. Path
 * functions first split or complete the text, then look it up through a command or another DB_
 * function. Work needed at once runs as a local command through RunDbCommandNow, while DB_AddFile
 * and DB_UpdateFile post a heap-made command and return before its outcome is known.
 */
#include "database/files/FilePathFunctions.h"

#include "core/files/PathHelpers.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FileRecordCmds.h"
#include "database/dispatch/GenericCmds.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathCmds.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"

#include <memory>

namespace {

using ParentFolderFn = int (*)(const std::string&, std::string&);
using FolderGuidFn = bool (*)(const std::string&, std::string&);

// The splitter and the folder look-up are passed in, so the look-up decides how the trailing '/'
// is treated.
bool PathGuidForFile(const std::string& filePath, std::string& pathGuid, ParentFolderFn parentOf,
                     FolderGuidFn folderGuid)
{
    std::string folder;
    if (!parentOf(filePath, folder))
        return false;
    return folderGuid(folder, pathGuid);
}

// For "/a/b/c.jpg" the command is asked for the folder "/a/b/" and the name "c.jpg". The outs are
// cleared before any check, so an early false leaves no old GUIDs behind.
bool FileGuidForPath(const std::string& filePath, std::string& pathGuid, std::string& fileGuid, ParentFolderFn parentOf,
                     void (*ensureSlash)(std::string&), ParentFolderFn nameOf)
{
    pathGuid.clear();
    fileGuid.clear();
    // "/a/b/" would otherwise become the file "b/" in the folder "/a/b/".
    if (filePath.empty() || filePath.back() == '/')
        return false;
    std::string pathName;
    std::string name;
    if (!parentOf(filePath, pathName) || !nameOf(filePath, name))
        return false;
    // Folder names are stored with a trailing '/', so without this step the look-up would use a
    // different text for the same folder.
    ensureSlash(pathName);
    // Both look-ups in one command: importing a folder makes one per file.
    std::string madePathGuid;
    std::string madeFileGuid;
    CGetFileGuidForPathCmd command(pathName, name, &madePathGuid, &madeFileGuid);
    if (!RunDbCommandNow(command))
        return false;
    // Copied out only after the command ran. If it produced a PathGUID but no FileGUID, the answer
    // is false although pathGuid is filled.
    pathGuid = madePathGuid;
    fileGuid = madeFileGuid;
    return !pathGuid.empty() && !fileGuid.empty();
}

} // namespace

bool DB_GetFolderPathGuid(const std::string& folder, std::string& pathGuid)
{
    // The slash is added to a copy, since the helper edits its argument: "/a/b" is looked up as
    // "/a/b/" and the caller's text stays unchanged.
    std::string name = folder;
    EnsureTrailingBackslash(name);
    return DB_GetPathGuid(name, pathGuid);
}

bool DB_GetFolderPathGuidStd(const std::string& folder, std::string& pathGuid)
{
    std::string name = folder;
    EnsureTrailingBackslashStd(name);
    return DB_GetPathGuid(name, pathGuid);
}

bool DB_GetFolderPathGuidAsIs(const std::string& folder, std::string& pathGuid)
{
    return DB_GetPathGuid(folder, pathGuid);
}

bool DB_GetPathGuidForFile(const std::string& filePath, std::string& pathGuid)
{
    return PathGuidForFile(filePath, pathGuid, GetParentFolderCString, DB_GetFolderPathGuid);
}

bool DB_GetFileGuidForPathStd(const std::string& filePath, std::string& pathGuid, std::string& fileGuid)
{
    return FileGuidForPath(filePath, pathGuid, fileGuid, GetParentFolder, EnsureTrailingBackslashStd,
                           GetFileNameFromPathStd);
}

// Tries the local path first and falls back to the record's Name, so a true answer does not say
// which of the two text holds.
bool DB_GetFilePathOrNameStd(const std::string& fileGuid, std::string& text)
{
    if (DB_GetFilenameFromGuid(fileGuid, text))
        return true;
    CT_FileInfo record;
    // A select that matches no row still counts as run, so the GUID read back is compared with the
    // one asked for.
    if (!DB_GetFileInfo(fileGuid, &record) || record.FileGUID.GetValue() != fileGuid)
        return false;
    text = record.Name.GetValue();
    return !text.empty();
}

bool DB_AddFile(const CT_FileInfo* record, bool localFile)
{
    // The null check comes first, so no command is made for a null record.
    return record && DB_PostCommand(std::make_unique<CAddFileCmd>(record, localFile ? 1 : 0));
}

bool DB_AddFileNow(const CT_FileInfo* record, bool localFile)
{
    if (!record)
        return false;
    // The command can live on the stack because RunDbCommandNow returns only when it is finished
    // with it.
    CAddFileCmd command(record, localFile ? 1 : 0);
    return RunDbCommandNow(command);
}

bool DB_UpdateFile(const CT_FileInfo* record)
{
    return record && DB_PostCommand(std::make_unique<CUpdateFileCmd>(record));
}

bool DB_VerifyOneFile(CT_FileInfo* record, int* changed, int* result)
{
    if (!record)
        return false;
    CVerifyOneFileCmd command(record, changed, result);
    return RunDbCommandNow(command);
}

bool DB_GetUndecodedFileGuids(const std::string& ownerClientGuid, const std::string& ownerMachineGuid,
                              const std::string& contentType, std::vector<std::string>* fileGuids)
{
    if (!fileGuids)
        return false;
    // The list is handed over as it is, without clearing, so entries already in it stay.
    CGetAllUndecodedFilesCmd command(ownerClientGuid, ownerMachineGuid, contentType, fileGuids);
    return RunDbCommandNow(command);
}

void DB_DeleteFileRecords(const std::string& fileGuid)
{
    if (fileGuid.empty())
        return;
    // Each step on its own: a step that could not run leaves the next to try.
    {
        // A blank record serves only to name the table and its key column; the rows to delete are
        // chosen by fileGuid.
        const CT_FileInfo record;
        (void)DB_DeleteRecords(&record, &record.FileGUID, fileGuid);
    }
    {
        const CT_VuvuRarevSignatures record;
        (void)DB_DeleteRecords(&record, &record.FileGUID, fileGuid);
    }
    {
        const CT_LocalFiles record;
        (void)DB_DeleteRecords(&record, &record.FileGUID, fileGuid);
    }
    (void)MediaFileCache_DeleteFileEntries(fileGuid);
}

bool DB_GetTransGuid(const std::string& fileGuid, const std::string& albumGuid, std::string& transGuid)
{
    transGuid.clear();
    CT_AlbumFileTrans record;
    // Both columns must match, as a file can be in several albums and an album holds many files.
    CSimpleSelect2Cmd command(&record, &record.FileGUID, fileGuid, &record.AlbumGUID, albumGuid);
    if (!RunDbCommandNow(command))
        return false;
    // When no row matched, the record is still as constructed, so the caller must test transGuid
    // and not just the return value.
    transGuid = record.TransGUID.GetValue();
    return true;
}

