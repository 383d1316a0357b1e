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

// A thin layer over one of those collections. The managers hold no state:
// the collections and their album objects belong to the session.
class CAlbumManager {
public:
    virtual ~CAlbumManager() = default;
    // The manager's collection, or null outside a session.
    virtual CBaseCollection* GetCollection() = 0;

    // The album object of the first 32 characters of the GUID with a
    // reference of the caller's, or null.
    CLiveAlbumObject* FindAlbum(const std::string& albumGuid);
    // The AlbumGUIDs of this member's top-level albums on this machine, in
    // the database's order. Waits for the database; empty without the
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
