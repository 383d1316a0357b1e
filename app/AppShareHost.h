#pragma once

#include "ui/account/search/PublicShareHost.h"

#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>

// The announcement of public files as the program runs it: sent to the
// server with the server reply handler's event, shown in the status bar
// (once the frame has given its sink), started at a uniformly chosen file.
class CAppShareHost : public IPublicShareHost {
public:
    using StatusSink = std::function<void(std::optional<std::string>)>;

    bool IsSignedIn() override;
    void SendShareList(std::unique_ptr<csm::message> message) override;
    void ShowStatusText(const std::string& text) override;
    std::size_t PickStartIndex(std::size_t highest) override;

    void SetStatusSink(StatusSink sink);

private:
    std::mutex m_mutex;
    StatusSink m_status;
    std::mt19937_64 m_random{std::random_device{}()};
};
