#pragma once

#include <string>

// What the album pane's menus, keys and label editing do to an own album.
// Each waits for the database: call them on the user-interface thread.

// Deletes the album with every album below it: their objects leave the
// collection of own albums first (so the windows drop their rows), then
// their rows, file links, tree rows and permissions go. False when the
// album's rows could not be deleted.
bool DeleteAlbumTree(const std::string& albumGuid);
// For an offline, public or private album: asks once (6457 when it has
// sub-albums, else 6528; no question while "AlbumDeleteConfirm" is 0),
// deletes its tree and tells the contacts. False, with nothing changed, on
// No and for other albums.
bool DeleteAlbumWithConfirm(const std::string& albumGuid);
// The album's new name (cut to the column), committed as an edit: stamped,
// written, the windows and the contacts told. False for an empty name, an
// unknown album or a name that could not be written.
bool RenameAlbum(const std::string& albumGuid, const std::string& name);
// After the album's access changed: stamped, written, the windows told, its
// album thumbnail dropped and the contacts told.
bool StampAlbumAccessChange(const std::string& albumGuid);
// Whether one of the album's files is audio or video.
bool AlbumHoldsPlayableMedia(const std::string& albumGuid);
// What a new album of the group's kind starts as ("PreferenceAccess",
// "AlbumScanPrivate", "PreferenceOffline", "AlbumScanOffline").
void SetNewAlbumPreferences(bool isPrivate, bool offline);
