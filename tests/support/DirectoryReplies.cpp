/*
 * Gathers fetch outcomes for a waiting test: both callbacks append a result under the mutex and
 * wake the waiters, but only a success replaces the stored directory. Results are not cleared, so
 * counts run from the object's creation.
 */
#include "tests/support/DirectoryReplies.h"

#include "tests/support/WaitFor.h"

#include <chrono>

namespace tulk::test {

void DirectoryReplies::OnDirectoryFetched(const DirectoryResult& result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(VNC_OK);
    m_last = result;
    m_changed.notify_all();
}

void DirectoryReplies::OnDirectoryFailed(VNCResult result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(result);
    m_changed.notify_all();
}

bool DirectoryReplies::WaitForCount(std::size_t count)
{
    // Outcomes that came before this call count too.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_results.size() >= count; });
}

std::vector<VNCResult> DirectoryReplies::Results() const
{
    const std::lock_guard lock(m_mutex);
    return m_results;
}

DirectoryResult DirectoryReplies::Last() const
{
    const std::lock_guard lock(m_mutex);
    return m_last;
}

} // namespace tulk::test
