#pragma once

#include <atomic>
#include <string>
#include <vector>

class CBaseCollection;
class CLiveAlbumObject;

// The session's live collections of albums: the user's own and the
// contacts'. Null outside a session; set and cleared by the application.
extern std::atomic<CBaseCollection*> LocalAlbumCollection;
extern std::atomic<CBaseCollection*> RemoteAlbumCollection;

// The bits of CAlbumManager::UpdateAlbum.
inline constexpr int kAlbumUpdateStamp = 1;     // AlbumLastUpdateDate becomes now (UTC)
inline constexpr int kAlbumUpdateNotify = 2;    // "AlbumUpdate" to the online contacts
inline constexpr int kAlbumUpdateTranscode = 4; // start transcoding the shared media
inline constexpr int kAlbumUpdateEdit = 7;      // an edit by the member

// A thin layer over one of those collections. The managers hold no state:
// the collections and their album objects belong to the session. Each call
// waits for the database, so none may run on the database thread.
class CAlbumManager {
public:
    virtual ~CAlbumManager() = default;
    // The manager's collection, or null outside a session.
    virtual CBaseCollection* GetCollection() = 0;

    // The album object of the first 32 characters of the GUID with a
    // reference of the caller's, or null.
    CLiveAlbumObject* FindAlbum(const std::string& albumGuid);
    // The album object of a collection id (what tree items keep), or null.
    CLiveAlbumObject* FindAlbumById(int id);
    // Every album object of the collection, each with a reference of the
    // caller's.
    void GetAlbums(std::vector<CLiveAlbumObject*>& out);
    // False for an unknown album.
    bool IsPublicAlbum(const std::string& albumGuid);

    // Writes the object's record over its row: true once written, false
    // when the database is not running or the record could not be written.
    bool SaveAlbum(CLiveAlbumObject* album);
    // Commits an edited record: stamps it (kAlbumUpdateStamp), tells the
    // collection's windows, writes the row, then tells the contacts
    // (kAlbumUpdateNotify) and starts transcoding (kAlbumUpdateTranscode).
    // False, with nobody told, when the row was not written.
    bool UpdateAlbum(CLiveAlbumObject* album, int flags);
    // The same by GUID; false for an unknown album.
    bool UpdateAlbumByGuid(const std::string& albumGuid, int flags);
    // "AlbumUpdate" to every online contact while signed in.
    static void NotifyContactsIfOnline();
    // After a change to the member's albums: the contacts told as above and
    // the transcoder started for the shared media (told to the main window
    // unless `notify` is 0).
    static void NotifyAlbumsChanged(int notify);
    // Whether a shared album of the collection holds at least one file.
    bool HasSharedAlbumWithFiles();
    // Whether one of the albums is shared and holds at least one file.
    static bool AnySharedAlbumHasFiles(const std::vector<CLiveAlbumObject*>& albums);
    // The AlbumGUIDs of this member's top-level albums on this machine, in
    // the database's order. One command, waited for alone; empty without the
    // session's identity options.
    void GetOwnAlbumGuids(std::vector<std::string>& out);
};

class CLocalAlbumManager : public CAlbumManager {
public:
    CBaseCollection* GetCollection() override { return LocalAlbumCollection.load(); }
};

class CRemoteAlbumManager : public CAlbumManager {
public:
    CBaseCollection* GetCollection() override { return RemoteAlbumCollection.load(); }
};

CAlbumManager* GetLocalAlbumManager();
CAlbumManager* GetRemoteAlbumManager();
