#pragma once

class CBaseCollection;
class CCacheWatched;
class CLiveOption;

// What the watched-folder scans use of the application around the
// database: its list of watched folders, the collection its album views
// show the user's local albums from, and its settings. The application
// implements it and makes its object current while the user session runs.
class IWatchedFolderHost {
public:
    virtual ~IWatchedFolderHost() = default;

    // The watched folders (filled from the database by the watched-folder
    // window); its records' WatchedFolderGUIDs are the folders' PathGUIDs.
    virtual CCacheWatched& WatchedFolders() = 0;
    // The collection of the user's local albums, into which a scan adds the
    // albums it makes and in which it marks the albums it changed; null when
    // no window shows them.
    virtual CBaseCollection* LocalAlbums() = 0;
    // The store that holds the numbers "AlbumScanOffline", "AlbumScanPrivate"
    // and "AlbumScanAdult" (the member's ids come from the identity
    // accessors, core/settings/ClientIdentity.h).
    virtual CLiveOption& Options() = 0;
};

// The host of the open session, or null outside a session (the scans then
// find no watched folder and make no album).
IWatchedFolderHost* GetWatchedFolderHost();
