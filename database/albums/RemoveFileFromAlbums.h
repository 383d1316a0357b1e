#pragma once

#include <string>

class CLiveCollection;
class CT_AlbumInfo;
class CT_FileInfo;

// Taking a file out of albums on the caller's thread. Each runs as one
// database command and waits for that command alone (windows call them), so
// they must not be called from a command's Execute (they do nothing there).
// Database results are ignored: a failed step leaves its rows as they were
// and the rest goes on.

// Touches the album's AlbumLastUpdateDate (written to its row), reports the
// album changed in the collection (may be null) and removes the file's link
// to it. Nothing for a null album or an empty FileGUID or AlbumGUID.
void DB_RemoveFileFromAlbumAndTouch(const std::string& fileGuid, CT_AlbumInfo* album,
                                    CLiveCollection* collection);
// The same for every existing album that holds the file; the file's object
// also leaves the collection (may be null) and the thumbnail rows stored
// under each such album's GUID are dropped. Used after the file was deleted
// from the disk or a watched file disappeared.
void DB_RemoveFileFromAllAlbums(const CT_FileInfo* record, CLiveCollection* collection);
