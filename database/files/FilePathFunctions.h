#pragma once

#include <string>
#include <vector>

class CT_FileInfo;

// The composite functions over a media file's rows: a local path turned into
// its PathGUID and FileGUID (rows made when missing), a FileGUID turned back
// into a path or a name, file records added, updated and verified, a file's
// rows deleted, the files waiting for background decoding listed. Folder
// names are stored with a trailing '/'. Immediate unless said otherwise:
// never call them on the database thread (they answer false there).

// The PathGUID of a folder, '/' appended when missing (an empty folder is the
// root). True once the command ran.
[[nodiscard]] bool DB_GetFolderPathGuid(const std::string& folder, std::string& pathGuid);
// The same, but an empty folder stays empty and gets no PathGUID.
[[nodiscard]] bool DB_GetFolderPathGuidStd(const std::string& folder, std::string& pathGuid);
// The folder text as it stands: the caller supplies the trailing '/'.
[[nodiscard]] bool DB_GetFolderPathGuidAsIs(const std::string& folder, std::string& pathGuid);
// The PathGUID of a file's folder; false when the path has no parent folder.
[[nodiscard]] bool DB_GetPathGuidForFile(const std::string& filePath, std::string& pathGuid);

// The PathGUID and FileGUID of a file path, both made and stored when new.
// Both outs are cleared first; true when a FileGUID was had. A path ending
// in '/' names a folder, not a file: false.
[[nodiscard]] bool DB_GetFileGuidForPathStd(const std::string& filePath, std::string& pathGuid,
                                            std::string& fileGuid);

// The full local path of a file, or, for a file with no local path, the Name
// of its FileInfo row; true when one was found.
[[nodiscard]] bool DB_GetFilePathOrNameStd(const std::string& fileGuid, std::string& text);

// Queued: the record stays alive and unchanged until the command has run.
// With localFile the file also gets its LocalFiles row. False for a null
// record or a refused post.
[[nodiscard]] bool DB_AddFile(const CT_FileInfo* record, bool localFile);
// Immediate form of DB_AddFile.
[[nodiscard]] bool DB_AddFileNow(const CT_FileInfo* record, bool localFile);
// Queued: the FileInfo row of the record's FileGUID rewritten from it.
[[nodiscard]] bool DB_UpdateFile(const CT_FileInfo* record);
// The record and its row brought in step with the file on disk; changed and
// result as CVerifyOneFileCmd sets them (either may be null).
[[nodiscard]] bool DB_VerifyOneFile(CT_FileInfo* record, int* changed, int* result);
// Appends the FileGUIDs of the owner's files of the content type that wait
// for background decoding; false for a null list or when it could not run.
[[nodiscard]] bool DB_GetUndecodedFileGuids(const std::string& ownerClientGuid, const std::string& ownerMachineGuid,
                                            const std::string& contentType, std::vector<std::string>* fileGuids);

// The FileInfo, signature and LocalFiles rows of the file and its media cache
// rows; album links, transfer rows, thumbnails and stored cache files stay.
// Nothing for an empty GUID.
void DB_DeleteFileRecords(const std::string& fileGuid);

// The TransGUID of the file in the album; true once the command ran, with
// an empty out when there is no such row.
[[nodiscard]] bool DB_GetTransGuid(const std::string& fileGuid, const std::string& albumGuid,
                                   std::string& transGuid);
