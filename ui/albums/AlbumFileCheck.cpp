/*
 * Walks the picked files from the end of the list and drops those whose record or picture size
 * cannot be had, asking for a stop before each file.
 */
#include "ui/albums/AlbumFileCheck.h"

#include "database/tables/Tables.h"
#include "ui/albums/FolderFiles.h"

namespace {

// Whether the file keeps its place: its record is there, with its picture
// size or with one read now.
bool CheckFile(const std::string& fileGuid)
{
    CT_FileInfo record;
    std::string path;
    if (!ReadFileRowAndPath(fileGuid, record, path))
        return false;
    if (record.ResX.GetValue() >= 1 && record.ResY.GetValue() >= 1)
        return true;
    return WriteFileFacts(path, record);
}

} // namespace

int VerifyAlbumFileList(std::vector<std::string>& fileGuids, const std::function<bool()>& stop,
                        const std::function<void(int position, int range)>& progress)
{
    int failed = 0;
    // Going backwards, an erase shifts only entries already checked. With three files where the
    // second fails, the progress runs (1, 3), (1, 2), (2, 2), as a dropped file leaves both
    // numbers.
    for (std::size_t index = fileGuids.size(); index > 0 && !stop(); --index) {
        if (!CheckFile(fileGuids[index - 1])) {
            fileGuids.erase(fileGuids.begin() + static_cast<std::ptrdiff_t>(index - 1));
            ++failed;
        }
        const int range = static_cast<int>(fileGuids.size());
        progress(range - static_cast<int>(index) + 1, range);
    }
    return failed;
}
