#pragma once

#include "core/runtime/CurrentInstance.h"
#include "database/tables/ProfileDatabases.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LocalSearchHitMaker.h"

#include <memory>
#include <optional>
#include <string>

class CFolderWatcher;
class CLiveCollectionManager;

// One open profile and the services that work for it: its three databases
// and the database dispatcher (CProfileDatabases), the image cache, the
// local image dispatcher, the collection manager and the folder watcher. It
// lives in imaging because that is the lowest layer that may include all of
// them. While it lives it makes each of them current, so the lower layers'
// global accessors (GetLiveDB, GetDBDispatch, GetImageDispatch,
// CLiveCollectionManager::GetInstance, CFolderWatcher::GetInstance,
// GetThumbnailImageCache, GetSearchHitMaker, GetFileObjectMaker) answer
// them (and GetRemoteImageDispatch the remote image dispatcher); once it is
// gone they answer null. One session exists at a time.
class CUserSession {
public:
    // Opens the profile whose databases are in the folder: makes the
    // objects (the collection manager current at once), opens the three
    // databases, starts the database dispatcher, then the image dispatchers,
    // then makes the folder watcher. Null when a step fails; what was
    // started before it is torn down again.
    static std::unique_ptr<CUserSession> Open(const std::string& databaseFolder);
    // The same one step at a time, for a caller that runs its own start
    // sequence: the objects made current, nothing opened or started yet;
    // then OpenDatabases, StartDatabaseDispatch and StartImageDispatch (the
    // global functions) and CreateFolderWatcher. The destructor takes down
    // whatever of it was done.
    static std::unique_ptr<CUserSession> Create();
    [[nodiscard]] bool CreateFolderWatcher();

    // Teardown, in this order:
    //  1. the folder watcher is forgotten and destroyed (its worker joined),
    //     so no window hears of a file of this profile any more;
    //  2. the image dispatcher stops after its final drain, which may still
    //     post to the database dispatcher, and is forgotten;
    //  3. the database dispatcher stops after its final drain;
    //  4. the collection manager is forgotten and destroyed: no dispatched
    //     work is left that could look a collection up; the image cache and
    //     the search hit and album file makers are forgotten for the same reason;
    //  5. the database dispatcher is forgotten; the databases commit, close
    //     (main, thumbnails, cache) and are forgotten (CProfileDatabases).
    ~CUserSession();
    CUserSession(const CUserSession&) = delete;
    CUserSession& operator=(const CUserSession&) = delete;

private:
    CUserSession();

    std::optional<CProfileDatabases> m_databases;
    CLiveImageCache m_imageCache;
    std::optional<CurrentInstance<IThumbnailImageCache>::Scope> m_imageCacheCurrent;
    CLocalSearchHitMaker m_searchHits;
    std::optional<CurrentInstance<ISearchHitMaker>::Scope> m_searchHitsCurrent;
    CAlbumFileObjectMaker m_albumFiles;
    std::optional<CurrentInstance<IFileObjectMaker>::Scope> m_albumFilesCurrent;
    ImageDispatch m_images;
    std::optional<CurrentInstance<ImageDispatch>::Scope> m_imagesCurrent;
    RemoteImageDispatch m_remoteImages;
    std::optional<CurrentInstance<RemoteImageDispatch>::Scope> m_remoteImagesCurrent;
    std::unique_ptr<CLiveCollectionManager> m_collections;
    std::optional<CurrentInstance<CLiveCollectionManager>::Scope> m_collectionsCurrent;
    std::unique_ptr<CFolderWatcher> m_watcher;
    std::optional<CurrentInstance<CFolderWatcher>::Scope> m_watcherCurrent;
};
