/*
 * Moves files between albums, folders and drives on the strength of their GUIDs. The album
 * operations drop repeats, change the links, then drop the album's thumbnail and have the album
 * manager or its collection announce the change. The folder operations first turn the GUIDs into
 * local paths, one per file at the same index, and work on the disk. Copying from removable drives
 * joins both: it makes the copies, then adds their rows, and puts the old GUID back wherever one
 * of the two fails.
 */
#include "ui/albums/AlbumFileTransfer.h"

#include "core/files/PathHelpers.h"
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/FileRecordCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/OwnAlbum.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Longer album GUIDs are cut to this length before they serve as a key in the collection of own
// albums.
constexpr std::size_t kAlbumKeyLength = 32;

// The files' local paths in one command, one per file in order, empty for
// one without.
std::vector<std::string> LocalPaths(const std::vector<std::string>& files)
{
    std::optional<std::vector<std::string>> paths = DB_Call([&files](CLiveDB& database) {
        std::vector<std::string> found;
        CGetFilenamesFromGuidsCmd lookUp(&files, &found);
        (void)lookUp.Execute(database);
        return found;
    });
    std::vector<std::string> out = paths.value_or(std::vector<std::string>());
    // Callers index the paths with the files' own index, so the list is brought to the same length
    // even when the command failed or came back short; the added entries are empty.
    out.resize(files.size());
    return out;
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool SameFolder(const std::string& file, const std::string& folder)
{
    std::error_code ignored;
    // Compares the folders on disk and not their spelling, so two ways of writing one folder
    // match. An error, such as a folder that does not exist, counts as not the same.
    return fs::equivalent(fs::path(file).parent_path(), folder, ignored);
}

std::string Destination(const std::string& folder, const std::string& source)
{
    return (fs::path(folder) / fs::path(source).filename()).string();
}

std::string Today()
{
    return GetUtcTimestampNow().substr(0, 8);
}

} // namespace

std::vector<std::string> UniqueFileGuids(const std::vector<std::string>& files)
{
    // Keeps the first of each GUID and the order of the list: A, B, A and an empty entry become A,
    // B. Sameness is decided by GuidKeyLess, not by plain string comparison.
    std::vector<std::string> unique;
    std::set<std::string, GuidKeyLess> seen;
    for (const std::string& file : files)
        if (!file.empty() && seen.insert(file).second)
            unique.push_back(file);
    return unique;
}

bool CopyFilesToAlbum(const std::vector<std::string>& files, const std::string& albumGuid)
{
    // Looked up first, so files are linked only to an album that is in the collection of own
    // albums.
    if (COwnAlbum(albumGuid).object() == nullptr)
        return false;
    const std::vector<std::string> unique = UniqueFileGuids(files);
    if (!DB_AddFileGuidsToAlbum(albumGuid, &unique))
        return false;
    (void)DB_DeleteDBThumb(albumGuid); // its cover is made again from the new files
    return true;
}

bool CopyFilesToAlbumAndUpdate(const std::vector<std::string>& files, const std::string& albumGuid)
{
    // Nothing is stamped or announced when the copy failed.
    if (!CopyFilesToAlbum(files, albumGuid))
        return false;
    (void)GetLocalAlbumManager()->UpdateAlbumByGuid(albumGuid, kAlbumUpdateEdit);
    return true;
}

bool ReplaceAlbumFiles(const std::vector<std::string>& files, const std::string& albumGuid)
{
    if (COwnAlbum(albumGuid).object() == nullptr)
        return false;
    if (!DB_ReplaceAlbumFileGuids(albumGuid, UniqueFileGuids(files)))
        return false;
    (void)DB_DeleteDBThumb(albumGuid); // its cover is made again from the new files
    (void)GetLocalAlbumManager()->UpdateAlbumByGuid(albumGuid, kAlbumUpdateEdit);
    return true;
}

void RemoveFilesFromAlbum(const std::vector<std::string>& files, const std::string& albumGuid)
{
    const COwnAlbum album(albumGuid);
    CT_AlbumInfo* const record = album.record();
    if (record == nullptr)
        return;
    const std::vector<std::string> unique = UniqueFileGuids(files);
    // One stamp for the whole batch, and the links in the same command.
    const bool ran = DB_Call([&unique, record, &albumGuid](CLiveDB& database) {
                         // The new date goes into the live record, which is then written as the
                         // row. Each link is deleted by album and file together, so the same file
                         // stays in other albums.
                         record->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
                         CUpdateAlbumInfoCmd stamp(record);
                         (void)stamp.Execute(database);
                         const CT_AlbumToFiles link;
                         for (const std::string& file : unique) {
                             CSimpleDelete2Cmd unlink(&link, &link.AlbumGUID, &link.FileGUID,
                                                      albumGuid, file);
                             (void)unlink.Execute(database);
                         }
                         return true;
                     }).value_or(false);
    // If the call never ran, the links still stand, so the windows are not told and the thumbnail
    // is kept.
    if (!ran)
        return;
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        (void)own->NotifyChanged(albumGuid.substr(0, kAlbumKeyLength).c_str());
    (void)DB_DeleteDBThumb(albumGuid);
}

bool MoveFilesToAlbum(const std::vector<std::string>& files, const std::string& targetGuid,
                      const std::string& sourceGuid)
{
    // Moving an album's files onto itself is refused, because the removal afterwards would take
    // out the very links just added. The copy comes before the removal, so a failed copy leaves
    // the source album untouched.
    if (SameGuidKey(targetGuid, sourceGuid) || !CopyFilesToAlbum(files, targetGuid))
        return false;
    RemoveFilesFromAlbum(files, sourceGuid);
    CAlbumManager* const manager = GetLocalAlbumManager();
    (void)manager->UpdateAlbumByGuid(sourceGuid, kAlbumUpdateStamp);
    (void)manager->UpdateAlbumByGuid(targetGuid, kAlbumUpdateStamp);
    // Both albums are only stamped above, so one notice serves the whole move.
    CAlbumManager::NotifyAlbumsChanged(1);
    return true;
}

int CheckFolderOverwrite(const std::vector<std::string>& files, const std::string& folder)
{
    // The first clash asks, and that one answer is meant for the whole batch. Files already in the
    // folder are no clash, as CopyFilesToFolder passes over them. Without a clash nobody is asked
    // and the answer is kPromptOk.
    for (const std::string& path : LocalPaths(files))
        if (!path.empty() && !SameFolder(path, folder) && Exists(Destination(folder, path)))
            return AskPrompt(Prompt{0, {}, {}, PromptKind::Overwrite});
    return kPromptOk;
}

FolderCopyResult CopyFilesToFolder(const std::vector<std::string>& files, const std::string& folder,
                                   int overwriteAnswer)
{
    FolderCopyResult result;
    // Only two answers are special: cancel does nothing at all and No keeps existing files; any
    // other answer overwrites.
    const int answer = overwriteAnswer;
    if (answer == kPromptCancel) {
        result.cancelled = true;
        return result;
    }
    const std::vector<std::string> paths = LocalPaths(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& source = paths[i];
        if (source.empty() || !Exists(source)) {
            ++result.failed;
            continue;
        }
        // Tested before the destination, which for such a file would be the file itself.
        if (SameFolder(source, folder)) {
            ++result.ownFolder;
            continue;
        }
        const std::string destination = Destination(folder, source);
        // Checked anew for each file, so under No, of two sources with the same name, the first is
        // copied and the second counts as kept.
        if (answer == kPromptNo && Exists(destination)) {
            ++result.kept;
            continue;
        }
        std::error_code error;
        if (fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error))
            result.copied.push_back(files[i]);
        else
            ++result.failed;
    }
    return result;
}

int AskImageCopy(CLiveOption& settings)
{
    // Starts at 1, so the member is asked as long as no other choice is stored.
    std::uint32_t confirm = 1;
    (void)settings.GetDWORD("ConfirmImageCopy", confirm);
    // No key: the prompter would read "DoImageCopy" 0 (do not copy) as
    // "do not ask" and answer Yes unasked.
    if (confirm == 1)
        return AskPrompt(Prompt{IDS_ASK_IMAGE_COPY, {}, {}, PromptKind::QuestionWithCancel});
    // Reached only when asking is turned off; the stored choice then answers, with not copying as
    // the fallback.
    std::uint32_t copy = 0;
    (void)settings.GetDWORD("DoImageCopy", copy);
    return copy != 0 ? kPromptYes : kPromptNo;
}

bool HasFilesOnRemovableDrives(const std::vector<std::string>& files, const CDriveKinds& drives)
{
    for (const std::string& path : LocalPaths(files))
        if (!path.empty() && drives.IsOnRemovableDrive(path))
            return true;
    return false;
}

LocalCopyResult CopyRemovableFilesToLocal(std::vector<std::string>& files, const std::string& copiesRoot,
                                          const CDriveKinds& drives, const std::function<bool()>& stop,
                                          const std::function<void(int index, int count)>& progress)
{
    LocalCopyResult result;
    std::string folder;
    std::string folderGuid;
    // The new rows point to their folder by GUID, so the folder and its GUID must exist before the
    // first copy. Failing that, the result is marked cancelled and the list is unchanged.
    if (!MakeCopiesFolder("", copiesRoot, folder) || !DB_GetFolderPathGuidAsIs(folder + "/", folderGuid)
        || folderGuid.empty()) {
        result.cancelled = true;
        return result;
    }
    // Kept whole, because the loop below overwrites entries in place; both the stop and a failed
    // row restore from it.
    const std::vector<std::string> original = files;
    const std::vector<std::string> paths = LocalPaths(files);
    // Each copy made: its path, its place in the list and its new row.
    struct Copy {
        std::string path;
        std::size_t at;
        std::unique_ptr<CT_FileInfo> row;
    };
    std::vector<Copy> made;
    const int count = static_cast<int>(files.size());
    // The stop is asked before each file, and the assignment inside the condition records its
    // answer in the result. An empty stop function never cancels.
    for (int j = 0; j < count && !(result.cancelled = stop && stop()); ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        if (!paths[at].empty() && drives.IsOnRemovableDrive(paths[at])) {
            std::string copy;
            std::string name;
            auto row = std::make_unique<CT_FileInfo>();
            // A file that cannot be copied keeps its GUID and its place.
            if (CopyFileToFolderUnique(paths[at], copy, folder, name) && DB_GetFileInfo(files[at], row.get())
                && !row->FileGUID.GetValue().empty()) {
                // The copy's row starts as the original's row and gets its own GUID, folder and
                // name; the rest carries over. For a list A, B, C with only B on a removable
                // drive, the list becomes A, a new GUID, C, and made notes place 1.
                files[at] = CreateGuidString();
                row->FileGUID.SetValue(files[at]);
                row->PathGUID.SetValue(folderGuid);
                row->Name.SetValue(name);
                made.push_back({copy, at, std::move(row)});
            } else {
                // The name was free before: whatever stands there now is this copy's remains.
                std::error_code ignored;
                if (!copy.empty())
                    fs::remove(copy, ignored);
                ++result.failed;
            }
        }
        if (progress)
            progress(j, count);
    }
    // A stop during the last copy is a stop too.
    if (!result.cancelled && stop)
        result.cancelled = stop();
    // No row has been added yet at this point, so removing the copies and restoring the list
    // undoes everything.
    if (result.cancelled) {
        for (const Copy& copy : made) {
            std::error_code ignored;
            fs::remove(copy.path, ignored);
        }
        files = original;
        return result;
    }
    // The new rows in one command.
    const std::vector<bool> stored = DB_Call([&made](CLiveDB& database) {
                                         // One answer per copy, in the order of made, so the loop
                                         // below can pair them by index. If the call brings back
                                         // nothing, each copy counts as not stored.
                                         std::vector<bool> added;
                                         for (const Copy& copy : made) {
                                             CAddFileCmd add(copy.row.get(), 1);
                                             added.push_back(add.Execute(database) != 0);
                                         }
                                         return added;
                                     }).value_or(std::vector<bool>(made.size(), false));
    // A copy without its row would name no file: it goes, and its file
    // keeps its place in the list.
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (stored[i]) {
            ++result.copied;
            continue;
        }
        std::error_code ignored;
        fs::remove(made[i].path, ignored);
        files[made[i].at] = original[made[i].at];
        ++result.failed;
    }
    return result;
}

bool MakeCopiesFolder(const std::string& name, const std::string& copiesRoot, std::string& folder)
{
    if (copiesRoot.empty())
        return false;
    std::string leaf = name;
    // An empty name falls back to the first eight characters of the current UTC timestamp. A given
    // name is cleaned in a local copy, since SanitizeFileName changes its argument.
    leaf = name.empty() ? Today() : SanitizeFileName(leaf);
    folder = (fs::path(copiesRoot) / leaf).string();
    std::error_code error;
    fs::create_directories(folder, error);
    // create_directories answers false for a folder that is already there, so the test is whether
    // the folder exists now.
    return fs::is_directory(folder, error);
}

bool CopyFileToFolderUnique(const std::string& source, std::string& destination, const std::string& folder,
                            std::string& newName)
{
    // The path is set before the copy is tried, so the caller knows which file to remove after a
    // failure.
    destination = Destination(folder, source);
    MakeUniquePathName(destination);
    newName = fs::path(destination).filename().string();
    std::error_code error;
    // With no overwrite option, a file that appears under the chosen name in the meantime makes
    // the copy fail instead of being replaced.
    return fs::copy_file(source, destination, fs::copy_options::none, error);
}

std::string SanitizeFileName(std::string& name)
{
    // Each forbidden character is replaced one for one, so the length stays the same: "a/b:c"
    // becomes "a_b_c". The argument itself is changed, and a copy of it is returned.
    for (char& c : name)
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = '_';
    return name;
}
