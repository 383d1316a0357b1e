#pragma once

#include <functional>
#include <string>
#include <vector>

class CDriveKinds;
class CLiveOption;

// Copying and moving the member's album files: between his albums (links to
// the same file rows), to disk folders (copies of the files), and into local
// storage from drives whose files may go away. Each waits for the database:
// user-interface thread, or a worker that is not the database's.

// The FileGUIDs without empty ones and repeats (GUID keys compared), in order.
std::vector<std::string> UniqueFileGuids(const std::vector<std::string>& files);

// Links the files to the album (each once) and drops its cached cover.
// False when the album is not one of the member's.
bool CopyFilesToAlbum(const std::vector<std::string>& files, const std::string& albumGuid);
// The same, then the album stamped, the contacts told and transcoding started.
bool CopyFilesToAlbumAndUpdate(const std::vector<std::string>& files, const std::string& albumGuid);
// The album's files become exactly these (each once), then the album is
// stamped, the contacts told and transcoding started. False when the album
// is not one of the member's or its links could not be replaced.
bool ReplaceAlbumFiles(const std::vector<std::string>& files, const std::string& albumGuid);
// Unlinks the files from the member's album, stamping it once, in one command.
void RemoveFilesFromAlbum(const std::vector<std::string>& files, const std::string& albumGuid);
// Copies to the target, then takes the files out of the source; both albums
// are stamped and the contacts told. False, with the source untouched, when
// target and source are one album or the copy failed.
bool MoveFilesToAlbum(const std::vector<std::string>& files, const std::string& targetGuid,
                      const std::string& sourceGuid);

// IDOK when none of the files is in the folder already, else the member's
// answer to the overwrite question (IDYES, IDNO or IDCANCEL), asked once.
int CheckFolderOverwrite(const std::vector<std::string>& files, const std::string& folder);

// What a copy to a folder did.
struct FolderCopyResult {
    bool cancelled = false;
    // The files whose copy now stands in the folder: the only sources a move
    // may delete.
    std::vector<std::string> copied;
    int kept = 0;      // existing files left alone (answered No)
    int failed = 0;    // files without a source on disk, or whose copy failed
    int ownFolder = 0; // files that are in the folder already: never copied over themselves
};
// Copies each file with a known path into the folder, asking first when one
// would overwrite another. Cancelled: nothing copied.
FolderCopyResult CopyFilesToFolder(const std::vector<std::string>& files, const std::string& folder);

// Whether to copy files of loose drives: the member's answer while
// "ConfirmImageCopy" is 1, else IDYES or IDNO from "DoImageCopy".
int AskImageCopy(CLiveOption& settings);
// Whether one of the files' folders lies on such a drive.
bool HasFilesOnRemovableDrives(const std::vector<std::string>& files, const CDriveKinds& drives);

// What a local copy did.
struct LocalCopyResult {
    bool cancelled = false;
    int copied = 0;
    // Files whose copy or its row failed: they keep their GUID and stay
    // where they are.
    int failed = 0;
};
// Copies the files of loose drives into the day's folder below the root
// (YYYYMMDD, made when missing), each under a free name, and puts the copies'
// new GUIDs in their places in the list; each copy gets a row like its
// source's, and one whose row cannot be stored is deleted again, its file
// keeping its place. Stopped: the copies made are deleted, no row is added and the
// list is as it was. Progress is told as (index, count).
LocalCopyResult CopyRemovableFilesToLocal(std::vector<std::string>& files, const std::string& copiesRoot,
                                          const CDriveKinds& drives, const std::function<bool()>& stop,
                                          const std::function<void(int index, int count)>& progress);

// The folder below the root named after the sanitised name, or the day
// (YYYYMMDD) for an empty name, made when missing. False for an empty root
// or a folder that cannot be made.
bool MakeCopiesFolder(const std::string& name, const std::string& copiesRoot, std::string& folder);
// Copies the file into the folder under its own name, made free with " (2)",
// " (3)", ...; never overwrites. The copy's path and name come back.
bool CopyFileToFolderUnique(const std::string& source, std::string& destination, const std::string& folder,
                            std::string& newName);
// Each of " * / : < > ? \ | becomes '_', in the name itself; a copy comes back.
std::string SanitizeFileName(std::string& name);
