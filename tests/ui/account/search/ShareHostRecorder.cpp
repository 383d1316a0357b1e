/*
 * Records the messages and status texts of an announcement run under one mutex, so a test can read
 * them from another thread. To act in the middle of a run, a test sets m_holdFirstStatus
 * beforehand, calls WaitHeld, acts, and then calls Release.
 */
#include "tests/ui/account/search/ShareHostRecorder.h"

#include "protocol/CsmMessage.h"
#include "protocol/PublicShareMessages.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace tulk::test {

ShareHostRecorder::ShareHostRecorder() = default;
ShareHostRecorder::~ShareHostRecorder() = default;

void ShareHostRecorder::SendShareList(std::unique_ptr<csm::message> message)
{
    {
        const std::lock_guard lock(m_mutex);
        m_sent.push_back(std::move(message));
    }
    // Called after the lock is dropped, so the callback may itself use Lists or StatusTexts, which
    // take the same non-recursive mutex.
    if (m_afterSend)
        m_afterSend();
}

void ShareHostRecorder::ShowStatusText(const std::string& text)
{
    m_statusNiceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    std::unique_lock lock(m_mutex);
    m_status.push_back(text);
    if (m_holdFirstStatus && !m_held) {
        m_held = true;
        m_changed.notify_all();
        // Waiting gives up the mutex, so Release can get in. m_held stays true, so later texts
        // pass straight through.
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(90), [this] { return m_released; }));
    }
}

std::size_t ShareHostRecorder::PickStartIndex(std::size_t highest)
{
    m_highestAsked = highest;
    return m_start;
}

std::vector<const csm::PublicShareFileNotify*> ShareHostRecorder::Lists() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<const csm::PublicShareFileNotify*> lists;
    // The pointers refer to messages that m_sent owns, so they last only as long as the recorder.
    for (const auto& message : m_sent)
        lists.push_back(message->request ? message->request->Get<csm::PublicShareFileNotify>() : nullptr);
    return lists;
}

std::vector<std::string> ShareHostRecorder::StatusTexts() const
{
    const std::lock_guard lock(m_mutex);
    return m_status;
}

void ShareHostRecorder::WaitHeld()
{
    std::unique_lock lock(m_mutex);
    ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(90), [this] { return m_held; }));
}

void ShareHostRecorder::Release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

} // namespace tulk::test
