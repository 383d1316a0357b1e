#pragma once

#include "platform/MessageTarget.h"
#include "ui/account/search/PublicShareHost.h"

#include <mutex>
#include <random>
#include <string>

// The announcement of public files as the program runs it: sent to the
// server with the server reply handler's event, started at a uniformly
// chosen file, its progress posted to the frame's status bar.
class CAppShareHost : public IPublicShareHost {
public:
    // The frame whose status bar shows the progress; a frame that is gone
    // shows nothing.
    void SetStatusTarget(platform::MessageTargetRef frame);

    bool IsSignedIn() override;
    void SendShareList(std::unique_ptr<csm::message> message) override;
    void ShowStatusText(const std::string& text) override;
    std::size_t PickStartIndex(std::size_t highest) override;

private:
    std::mutex m_mutex;
    std::mt19937_64 m_random{std::random_device{}()};
    platform::MessageTargetRef m_frame;
};
