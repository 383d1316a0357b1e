#pragma once

#include <string>
#include <vector>

class CLiveDB;
class CT_AlbumInfo;

// The album functions the album windows, the watched folders, the image
// viewer and the transcoder share. Each waits for the database: call them on
// the user-interface thread, never on the database thread.

// The names from the top-level album down to the album, joined by " \ ";
// empty for an unknown album.
std::string GetAlbumPath(const std::string& albumGuid);

// A new empty album of this member (filled into the record) and its object
// in the collection of own albums: top-level, or below the parent album when
// one is given. False when there is no session identity or the album could
// not be stored.
bool CreateLocalAlbum(const std::string& name, CT_AlbumInfo& record, const std::string& description,
                      bool isPrivate, bool offline, bool adult, const std::string& parentGuid = {});

// Whether an own album (not one of the two download albums) is public or
// private.
bool HasShareableAlbum();

// The album whose settings (its watermark) apply to a file shown alone: the
// album the album pane shows (empty when none) when it holds the file, else
// the first album that holds it, else empty.
std::string GetAlbumForFile(const std::string& fileGuid, const std::string& shownAlbumGuid);

// Marks every album that holds the file as changed (unread, stamped now, its
// album thumbnail dropped), the own albums' objects too; true when one of
// them is public or private. One database command.
bool TouchAlbumsOfFile(const std::string& fileGuid);

// The albums that TouchAlbumsOfFileInPlace marked, for the caller to finish
// once its command has run.
struct AlbumTouch {
    std::string stamp;                  // the AlbumLastUpdateDate written
    std::vector<std::string> ownAlbums; // own albums marked, whose objects follow
    bool shared = false;                // one of them is public or private
};
// The rows' half of TouchAlbumsOfFile, on the database thread inside a
// command; the marked albums are added to the touch, which carries the stamp.
void TouchAlbumsOfFileInPlace(CLiveDB& database, const std::string& fileGuid, AlbumTouch& touch);
// The objects' half, on the caller's thread once the command has run: the own
// albums' objects take the stamp and are marked unread.
void ApplyAlbumTouch(const AlbumTouch& touch);
