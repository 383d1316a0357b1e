#pragma once

#include "database/dispatch/DbCall.h"

#include <functional>
#include <string>
#include <vector>

class CCacheWatched;
class CT_AlbumInfo;
class CLiveCollection;
struct WFFileEntry;

// Keeping the albums of watched folders in step with the disk: every watched
// folder is one of the user's local albums, named after the folder, and
// every picture in it one of the album's files. The scans run on the
// watched-folder dispatcher (database/dispatch/WFDispatch.h), whose worker
// posts to the database dispatcher and waits; their callers queue them and
// hear the answer on their own thread, so a window never waits for them.

// One change the folder watcher reported (CWFScanCmd's kinds 1 to 5),
// queued on the watched-folder worker: there a changed watched folder is
// scanned and a file found gone leaves every album (the thumbnail view's
// collection, which may be null, drops it too while it is registered with
// the session's collection manager) and loses its records. The
// calling thread goes on at once, and `done` gets 1 when the change was
// handled with a non-zero result, else 0, on the thread `post` delivers to,
// or is dropped with the answer when that receiver is gone. The change's
// paths are copied. False when the work could not be queued (no dispatcher
// running): `done` never runs.
[[nodiscard]] bool WF_QueueChangedPathScan(int kind, const std::string& path, const std::string& secondPath,
                                           CLiveCollection* collection, DbCallPoster post,
                                           std::function<void(int)> done);
// A full pass over the set's folders, queued the same way: `done` gets the
// number of files that were new or changed (0 when none). False for an
// empty set and when the pass could not be queued.
[[nodiscard]] bool WF_QueueFullScan(const CCacheWatched& folders, DbCallPoster post, std::function<void(int)> done);

// The PathGUID and FileGUID of a file the database knows; a file it never
// knew gets no FileGUID here, so that the checks of files deleted or changed
// leave no rows behind for every passing temporary file. False when the file
// has none.
[[nodiscard]] bool WF_FindFileGuidForPath(const std::string& path, std::string& pathGuid, std::string& fileGuid);
// Whether the folder (by its PathGUID) is on the list of folders that scans
// leave out.
bool WF_IsIgnoredFolder(const std::string& pathGuid);
// One watched folder's pass, unless the folder is ignored (WF_AddFilesToFolderAlbum over the folder's
// pictures); the count of new or changed files. Only on the
// watched-folder worker.
int WF_ScanWatchedFolder(const std::string& pathGuid);

// Whether a file system is mounted on the folder (given without a trailing
// '/', "/" for the root): the place that a drive's root was on the system
// this program grew from.
bool WF_IsMountPoint(const std::string& folder);
// The name of the album of a file's folder: the folder's last component, or,
// for a folder on which a file system is mounted, "Drive " and the mount's
// name (its last component; "/" for the root). Empty when the path has no
// folder.
std::string WF_AlbumNameForPath(const std::string& path);
// The member's own top-level album of exactly that name, made (with the
// access of "AlbumScanPrivate", "AlbumScanOffline" and "AlbumScanAdult")
// when there is none: a contact's album or a sub-album of the name is not
// the folder's. False for an empty name or when none could be made;
// `created` (may be null) tells whether it was made now. Not on the
// database thread.
bool WF_FindOrCreateFolderAlbum(const std::string& name, CT_AlbumInfo& album, bool* created = nullptr);
// The duration, bit rate and content type the media plug-in that handles the
// file reads from it into the entry (its typeCode set: 0 for a file the
// plug-ins take); 0, 0 and "0001" (a picture) when none does. Reads the
// file: not on the database thread.
void WF_ReadMediaFacts(const std::string& path, WFFileEntry& file);
// One media file whose picture has the given size into its folder's album
// (made when missing), the album then touched; 1 when done. Only on the
// watched-folder worker.
int WF_AddFileToFolderAlbum(const std::string& path, int width, int height, int typeCode);
// Pictures of one folder (a path ending in '/') into the album of that name
// (made when missing), in small batches; with probe set, each is first read
// as a picture and dropped when it cannot be. The album is touched when a
// file went in. Answers the files done; newOrChanged (may be null) gets the
// number of those that were new or changed.
int WF_AddFilesToFolderAlbum(const std::string& folder, const std::string& albumName,
                             std::vector<WFFileEntry>& files, bool probe, int* newOrChanged);
