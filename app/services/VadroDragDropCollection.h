#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMimeData;

// What is dragged between the program's panes: item keys (albums, contacts or
// files), what kind of items they are, where the drag started and, for files
// dragged from the thumbnail view, the collection they were shown in.
//
// The bytes travel under kVadroDragDropFormat in the archive layout of the
// first program versions (little-endian): item count (16 bits, or 0xFFFF and
// 32 bits), each key as an archive string, kind, source, collection key.
class CVadroDragDropCollection {
public:
    enum Kind : std::int32_t { kOwnFiles = 0, kOthersFiles = 1, kMixedFiles = 2, kAlbum = 3, kContact = 5 };
    enum Source : std::int32_t { kAlbumPane = 0, kContactPane = 1, kThumbView = 2 };

    std::vector<std::string> itemKeys;
    std::int32_t kind = kMixedFiles;
    std::int32_t source = kAlbumPane;
    std::string collectionKey;

    // Single-byte strings throughout.
    [[nodiscard]] std::string Serialize() const;
    // Reads single-byte and UTF-16 strings (UTF-16 becomes UTF-8). The bytes
    // may come from any program: null when they run out or claim more than
    // they hold; bytes after a whole collection are ignored.
    [[nodiscard]] static std::unique_ptr<CVadroDragDropCollection> Load(const std::string& bytes);
    // Null when the data does not carry the format.
    [[nodiscard]] static std::unique_ptr<CVadroDragDropCollection> LoadFromDataObject(const QMimeData& data);
};

// The program's drag format, registered with Qt under this name.
inline constexpr const char* kVadroDragDropFormat = "application/x-vadro-dragdrop";

// Gives a file key's local file name, empty when the file has none here.
using LocalFileLookup = std::function<std::string(const std::string& fileKey)>;

// Puts the collection on the drag data; for the user's own local files also
// the file list the desktop understands (names lookUp finds; it may be empty).
// Drags start with copy as the proposed action.
void CacheCollection(QMimeData& data, const CVadroDragDropCollection& collection,
                                   const LocalFileLookup& lookUp);
// The local file names of the keys that have one, offered as a file list.
void CacheDroppedFileNames(QMimeData& data, const std::vector<std::string>& itemKeys, const LocalFileLookup& lookUp);
// The file names as the desktop's file list.
void CacheFileDropData(QMimeData& data, const std::vector<std::string>& fileNames);
// Appends the local file names of a desktop file list; false when the data
// carries none.
[[nodiscard]] bool ReadDroppedFileNames(const QMimeData& data, std::vector<std::string>& names);
