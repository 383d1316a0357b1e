/*
 * Runs one gateway search at a time on a background thread and carries out port mappings on what
 * it finds. Map uses a known gateway directly, or else goes through StartLocked and leaves its
 * mapping for Search to pick up. The mutex guards the shared state but is let go around joins, the
 * finder and the mappings, which may take long.
 */
#include "netcore/signin/UPnPGatewaySearch.h"

#include "core/threads/PPL_Thread.h"
#include "netcore/signin/UPnPPortMapping.h"

#include <utility>

UPnPGatewaySearch::UPnPGatewaySearch(Finder finder) : m_finder(std::move(finder)) {}

UPnPGatewaySearch::~UPnPGatewaySearch()
{
    // The thread is taken out under the lock but joined without it: Search needs the lock to
    // finish, so joining while holding it would deadlock.
    std::thread search;
    {
        const std::lock_guard lock(m_mutex);
        search = std::move(m_thread);
    }
    if (search.joinable())
        search.join();
}

UPnPGatewaySearch& UPnPGatewaySearch::Instance()
{
    static UPnPGatewaySearch search(FindUPnPGateway);
    return search;
}

void UPnPGatewaySearch::Start(const std::string& descriptionUrl)
{
    std::unique_lock lock(m_mutex);
    StartLocked(lock, descriptionUrl);
}

void UPnPGatewaySearch::StartLocked(std::unique_lock<std::mutex>& lock, const std::string& descriptionUrl)
{
    if (m_searching || KnowsGateway(descriptionUrl))
        return;
    if (m_thread.joinable()) {
        // The last search has ended; its thread only has to be collected.
        std::thread ended = std::move(m_thread);
        // Since the thread was moved out first, another caller who gets the lock now finds nothing
        // to join. That caller may start a search, hence the second test below.
        lock.unlock();
        ended.join();
        lock.lock();
        if (m_searching || KnowsGateway(descriptionUrl))
            return; // another caller got here first
    }
    // Set before the thread exists, and with the lock held, so the new search cannot publish its
    // result until this state is complete.
    m_searching = true;
    m_address = descriptionUrl;
    m_gateway.reset();
    m_pending = nullptr;
    m_thread = std::thread([this, descriptionUrl] { Search(descriptionUrl); });
}

int UPnPGatewaySearch::Map(const std::string& descriptionUrl, Mapping mapping, std::string* external)
{
    std::unique_lock lock(m_mutex);
    if (KnowsGateway(descriptionUrl)) {
        // A copy, because a search for another address may reset the member once the lock is gone.
        const UPnPGateway gateway = *m_gateway;
        lock.unlock();
        return mapping(gateway, external);
    }
    StartLocked(lock, descriptionUrl);
    // A search running for another address must not get this mapping, which would then be made on
    // the wrong gateway.
    if (m_searching && m_address == descriptionUrl)
        m_pending = std::move(mapping);
    return 2;
}

void UPnPGatewaySearch::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_searching; });
}

void UPnPGatewaySearch::Search(const std::string& descriptionUrl)
{
    PPL_SetThreadName("UPnPGatewaySearch");
    const std::optional<UPnPGateway> found = m_finder(descriptionUrl);
    Mapping pending;
    {
        const std::lock_guard lock(m_mutex);
        m_gateway = found;
        pending = std::exchange(m_pending, nullptr);
    }
    // The kept mapping runs before the search counts as ended, so that Wait
    // waits for it too.
    if (found && pending)
        (void)pending(*found, nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_searching = false;
    }
    // The destructor joins this thread, so the condition variable still exists here.
    m_done.notify_all();
}
