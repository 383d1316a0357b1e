#pragma once

#include "media/streaming/IMediaStreamChannel.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// Writes down what comes back along a media stream from the viewer: its
// texts in order, and how often the close was told.
class UpstreamRecorder : public IUpstreamListener {
public:
    void OnUpstreamMessage(const std::string& text) override;
    void OnStreamClosed() override { ++closes; }

    std::vector<std::string> Texts();

    std::atomic<int> closes{0};

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

} // namespace tulk::test
