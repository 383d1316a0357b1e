/*
 * Collects the outcomes of server requests under one mutex and wakes a waiting test at each of
 * them. A reply goes into both lists and an error into the results alone, so positions in the two
 * lists match only up to the first error.
 */
#include "tests/support/ServerReplies.h"

#include "tests/support/WaitFor.h"

#include <chrono>

namespace tulk::test {

void ServerReplies::OnResponse(MixinRefCountedImpl<csm::message>*, MixinRefCountedImpl<csm::message>* reply)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(VNC_OK);
    m_replies.emplace_back(reply);
    m_changed.notify_all();
}

void ServerReplies::OnError(MixinRefCountedImpl<csm::message>*, VNCResult result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(result);
    m_changed.notify_all();
}

bool ServerReplies::WaitForCount(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    // The condition is checked before sleeping too, so outcomes that came earlier count, and more
    // than `count` also pass.
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_results.size() >= count; });
}

std::vector<VNCResult> ServerReplies::Results() const
{
    const std::lock_guard lock(m_mutex);
    return m_results;
}

std::vector<RefPtr<MixinRefCountedImpl<csm::message>>> ServerReplies::Replies() const
{
    const std::lock_guard lock(m_mutex);
    return m_replies;
}

} // namespace tulk::test
