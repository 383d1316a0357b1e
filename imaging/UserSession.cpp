#include "imaging/UserSession.h"

#include "core/FolderWatcher.h"
#include "core/LiveCollectionManager.h"

CUserSession::CUserSession() : m_collections(std::make_unique<CLiveCollectionManager>())
{
    m_databases.emplace();
    m_imageCacheCurrent.emplace(m_imageCache);
    m_searchHitsCurrent.emplace(m_searchHits);
    m_albumFilesCurrent.emplace(m_albumFiles);
    m_imagesCurrent.emplace(m_images);
    m_remoteImagesCurrent.emplace(m_remoteImages);
    m_collectionsCurrent.emplace(*m_collections);
}

std::unique_ptr<CUserSession> CUserSession::Open(const std::string& databaseFolder)
{
    std::unique_ptr<CUserSession> session(new CUserSession());
    if (!OpenDatabases(databaseFolder) || !StartDatabaseDispatch() || !StartImageDispatch())
        return nullptr;
    session->m_watcher = CFolderWatcher::Create();
    if (!session->m_watcher)
        return nullptr;
    session->m_watcherCurrent.emplace(*session->m_watcher);
    return session;
}

CUserSession::~CUserSession()
{
    // The order is the one written at the declaration.
    m_watcherCurrent.reset();
    m_watcher.reset();

    (void)SyncImageDispatch(); // a stopped or never started one has nothing queued
    DispatchStop(&m_images);
    DispatchStop(&m_remoteImages);
    m_imagesCurrent.reset();
    m_remoteImagesCurrent.reset();

    DispatchStop(GetDBDispatch());

    m_collectionsCurrent.reset();
    m_collections.reset();
    m_imageCacheCurrent.reset();
    m_searchHitsCurrent.reset();
    m_albumFilesCurrent.reset();

    m_databases.reset();
}
