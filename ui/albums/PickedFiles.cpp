/*
 * Turns paths on disk into FileGUIDs by listing each path's folder through ListFolderFiles and
 * keeping the listed records whose names were picked. AddPickedFilesToAlbum builds on
 * RegisterPickedFiles: it lets the caller's step alter the GUIDs, then hands them to
 * CopyFilesToAlbumAndUpdate.
 */
#include "ui/albums/PickedFiles.h"

#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/live/LiveObject.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/FolderFiles.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>

std::vector<std::string> RegisterPickedFiles(const std::vector<std::string>& paths)
{
    // The picked names by folder, so that each folder is listed once.
    std::map<std::string, std::set<std::string>> folders;
    for (const std::string& path : paths) {
        const std::filesystem::path file(path);
        // A path that ends in a slash has no file name and is dropped; "/a/b.jpg" is filed as
        // "b.jpg" under "/a/".
        if (file.has_filename())
            folders[file.parent_path().string() + "/"].insert(file.filename().string());
    }
    std::vector<std::string> files;
    for (const auto& [folder, names] : folders) {
        CFilePtrList disk;
        CFilePtrList stored;
        const std::unique_ptr<CSelfManagedCollection> listing(CSelfManagedCollection::Create(nullptr));
        (void)ListFolderFiles(folder, kFolderPictures | kFolderAudio | kFolderVideo, FolderBrowser::DiskFilePicker,
                              disk, stored, *listing);
        std::vector<CLiveObject*> objects;
        listing->GetObjects(objects);
        for (CLiveObject* const object : objects) {
            const auto* const thumb = dynamic_cast<CLiveThumbObject*>(object);
            const CT_FileInfo* const record = thumb ? thumb->GetFileRecord() : nullptr;
            if (record && names.contains(record->Name.GetValue()))
                files.push_back(record->FileGUID.GetValue());
        }
        // The GUIDs were copied out as strings by now, so nothing in the result points into the
        // released objects.
        ReleaseLiveObjects(objects);
    }
    return UniqueFileGuids(files);
}

int AddPickedFilesToAlbum(const std::vector<std::string>& paths, const std::string& albumGuid,
                          const std::function<bool(std::vector<std::string>& files)>& beforeLinking)
{
    std::vector<std::string> files = RegisterPickedFiles(paths);
    // The step runs only when something was found. It gets the list by reference, so the count
    // returned below is that of the list as the step left it.
    if (files.empty() || (beforeLinking && !beforeLinking(files)))
        return 0;
    return CopyFilesToAlbumAndUpdate(files, albumGuid) ? static_cast<int>(files.size()) : -1;
}
