/*
 * Builds, starts and takes down the services of one profile. Each is published through a scope
 * that refers to the object, so a scope is reset before its object is destroyed.
 */
#include "imaging/UserSession.h"

#include "core/files/FolderWatcher.h"
#include "core/live/LiveCollectionManager.h"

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
    std::unique_ptr<CUserSession> session = Create();
    // The steps run left to right and stop at the first failure; returning null then destroys the
    // session, whose destructor undoes the steps already done.
    if (!OpenDatabases(databaseFolder) || !StartDatabaseDispatch() || !StartImageDispatch()
        || !session->CreateFolderWatcher())
        return nullptr;
    return session;
}

std::unique_ptr<CUserSession> CUserSession::Create()
{
    return std::unique_ptr<CUserSession>(new CUserSession());
}

bool CUserSession::CreateFolderWatcher()
{
    // A repeated call keeps the existing watcher.
    if (m_watcher)
        return true;
    m_watcher = CFolderWatcher::Create();
    if (!m_watcher)
        return false;
    m_watcherCurrent.emplace(*m_watcher);
    return true;
}

CUserSession::~CUserSession()
{
    // The order is the one written at the declaration.
    m_watcherCurrent.reset();
    m_watcher.reset();

    (void)SyncImageDispatch(); // a stopped or never started one has nothing queued
    // Both image dispatchers stop while the database dispatcher still runs, because their last
    // work may post to it.
    DispatchStop(&m_images);
    DispatchStop(&m_remoteImages);
    m_imagesCurrent.reset();
    m_remoteImagesCurrent.reset();

    // Found through its global accessor, so this has to come before m_databases is reset.
    DispatchStop(GetDBDispatch());

    m_collectionsCurrent.reset();
    m_collections.reset();
    m_imageCacheCurrent.reset();
    m_searchHitsCurrent.reset();
    m_albumFilesCurrent.reset();

    m_databases.reset();
}
