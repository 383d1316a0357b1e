#pragma once

#include "ui/account/search/PublicShareHost.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace csm {
class PublicShareFileNotify;
}

namespace tulk::test {

// Keeps what an announcement run sends and shows; signed in until told
// otherwise, and starting where it is told to.
class ShareHostRecorder : public IPublicShareHost {
public:
    ShareHostRecorder();
    ~ShareHostRecorder() override;

    bool IsSignedIn() override { return m_signedIn; }
    void SendShareList(std::unique_ptr<csm::message> message) override;
    void ShowStatusText(const std::string& text) override;
    std::size_t PickStartIndex(std::size_t highest) override;

    // The lists sent so far.
    std::vector<const csm::PublicShareFileNotify*> Lists() const;
    std::vector<std::string> StatusTexts() const;

    std::atomic<bool> m_signedIn{true};
    // The niceness of the thread that showed the last status text.
    std::atomic<int> m_statusNiceness{0};
    std::size_t m_start = 0;
    std::size_t m_highestAsked = 0;
    // Runs after each list is kept (the sign-out of a test).
    std::function<void()> m_afterSend;
    // Holds the first status text until Release, so a test can act while a
    // run is under way.
    bool m_holdFirstStatus = false;
    void WaitHeld();
    void Release();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::vector<std::unique_ptr<csm::message>> m_sent;
    std::vector<std::string> m_status;
};

} // namespace tulk::test
