/*
 * Guards the state of a session that the host's threads and the update worker share. Setters and
 * getters each take the recursive lock for one field, so a group of calls is one step for other
 * threads only when the caller holds lock() around it. Strings come back as copies, the ad list
 * and the worker as plain pointers that the session still owns. nextAd() moves the shared index
 * round the current list.
 */
#include "adbanner/banner/BannerAdSession.h"

#include "adbanner/support/WorkerThread.h"

#include <utility>

BannerAdSession::BannerAdSession() = default;

// Defined here, where WorkerThread is a complete type, as deleting it requires. Members go in
// reverse order of declaration, so the worker is deleted before the ad list.
BannerAdSession::~BannerAdSession() = default;

void BannerAdSession::setCurrentArtworkIndex(std::int32_t index)
{
    const auto guard = lock();
    m_currentArtworkIndex = index < -1 ? -1 : index;
}

void BannerAdSession::setLastModifiedDate(std::int32_t date)
{
    const auto guard = lock();
    m_lastModifiedDate = date;
}

void BannerAdSession::setArtworkUrl(std::string url)
{
    const auto guard = lock();
    m_artworkUrl = std::move(url);
}

void BannerAdSession::setImpressionUrl(std::string url)
{
    const auto guard = lock();
    m_impressionUrl = std::move(url);
}

void BannerAdSession::setXmlPath(std::u16string path)
{
    const auto guard = lock();
    m_xmlPath = std::move(path);
}

void BannerAdSession::setArtworkDirectory(std::u16string path)
{
    const auto guard = lock();
    m_artworkDirectory = std::move(path);
}

void BannerAdSession::setSessionName(std::string name)
{
    const auto guard = lock();
    m_sessionName = std::move(name);
}

void BannerAdSession::setAdList(std::unique_ptr<BannerAdList> list)
{
    // Declared before the guard and so destroyed after it: the old list and its records are
    // deleted once this function's lock is released.
    std::unique_ptr<BannerAdList> previous;
    const auto guard = lock();
    previous = std::exchange(m_adList, std::move(list));
}

void BannerAdSession::setWorkerThread(std::unique_ptr<WorkerThread> thread)
{
    std::unique_ptr<WorkerThread> previous;
    {
        const auto guard = lock();
        previous = std::exchange(m_workerThread, std::move(thread));
    }
    // Deleted outside the lock: its thread may be finishing a call that takes it.
    previous.reset();
}

std::int32_t BannerAdSession::getLastModifiedDate() const
{
    const auto guard = lock();
    return m_lastModifiedDate;
}

std::string BannerAdSession::getImpressionUrl() const
{
    const auto guard = lock();
    return m_impressionUrl;
}

std::string BannerAdSession::getArtworkUrl() const
{
    const auto guard = lock();
    return m_artworkUrl;
}

std::u16string BannerAdSession::getXmlPath() const
{
    const auto guard = lock();
    return m_xmlPath;
}

std::u16string BannerAdSession::getArtworkDirectory() const
{
    const auto guard = lock();
    return m_artworkDirectory;
}

std::string BannerAdSession::getSessionName() const
{
    const auto guard = lock();
    return m_sessionName;
}

BannerAdList* BannerAdSession::getAdList() const
{
    const auto guard = lock();
    return m_adList.get();
}

WorkerThread* BannerAdSession::getWorkerThread() const
{
    const auto guard = lock();
    return m_workerThread.get();
}

std::int32_t BannerAdSession::getCurrentArtworkIndex() const
{
    const auto guard = lock();
    return m_currentArtworkIndex;
}

BannerAdRecord* BannerAdSession::nextAd()
{
    const auto guard = lock();
    // Leaving here keeps the stored index for a later list.
    if (!m_adList || m_adList->size() == 0)
        return nullptr;
    // In 64 bits: a stored index of 2^31 - 1 goes round instead of overflowing.
    const std::int64_t next = std::int64_t{m_currentArtworkIndex} + 1;
    // With three ads, index 1 gives 2, and 2 gives 3, which wraps to 0; an index left over from a
    // longer list wraps the same way.
    m_currentArtworkIndex = next >= static_cast<std::int64_t>(m_adList->size()) ? 0 : static_cast<std::int32_t>(next);
    return m_adList->at(static_cast<std::size_t>(m_currentArtworkIndex));
}
