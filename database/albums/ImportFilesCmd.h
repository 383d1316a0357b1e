#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CT_AlbumInfo;
class CT_FileInfo;

// One local file to import: its path, and its record as the caller read
// the file (name, type, size, date, picture size, content type, ...); the
// import sets its FileGUID and PathGUID.
struct ImportedFile {
    std::string path;
    std::unique_ptr<CT_FileInfo> record;
};

// Adds many local files to an album as one command in one transaction: each
// path turned into its PathGUID and FileGUID (rows made when missing, each
// folder looked up once), the FileInfo row of every file that has none, and
// the album's links. With a new album, its row and its parent link come
// first. A path that names a folder (it ends with '/') or has no folder is
// passed over, and so is a file whose rows cannot be written. The caller's
// files and album must outlive the command; afterwards fileGuids holds each
// file's FileGUID in order (empty for one passed over). 1, or 0 when nothing
// could be done (no database, or the new album's row could not be written).
class CImportFilesCmd : public CDatabaseCmd {
public:
    CImportFilesCmd(std::string albumGuid, std::vector<ImportedFile>* files, const CT_AlbumInfo* newAlbum,
                    std::string parentGuid, std::vector<std::string>* fileGuids);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    std::vector<ImportedFile>* m_files;
    const CT_AlbumInfo* m_newAlbum;
    std::string m_parentGuid;
    std::vector<std::string>* m_fileGuids;
};

// The one-command form for any thread: the files' FileGUIDs in order (empty
// for one passed over); nothing when the command could not run. newAlbum may
// be null to add to an album that exists.
[[nodiscard]] std::optional<std::vector<std::string>> DB_ImportFilesToAlbum(const std::string& albumGuid,
                                                                            std::vector<ImportedFile>& files,
                                                                            const CT_AlbumInfo* newAlbum,
                                                                            const std::string& parentGuid);
