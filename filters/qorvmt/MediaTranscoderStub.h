#pragma once

#include "media/graphs/MediaTranscoderInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/LocalServerChannel.h"

#include <chrono>

// The server's side of the local server channel: makes the transcoder object
// when asked, runs its calls with the caller's handler reached back over the
// same channel, and ends the process's service once it has been without an
// object for the idle time and the grace after it.
class MediaTranscoderStub {
public:
    static constexpr std::chrono::milliseconds kIdleTime{5000};
    static constexpr std::chrono::milliseconds kSuspendedTime{1000};

    explicit MediaTranscoderStub(platform::LocalServerChannel& channel) : m_channel(channel) {}

    // Serves until the idle time is over; 0, or 1 when the creator broke the
    // protocol.
    int Serve();

private:
    bool Create(const std::string& payload);
    bool Call(const std::string& payload);

    platform::LocalServerChannel& m_channel;
    platform::ComPtr<IMediaTranscoder> m_object;
    bool m_suspended = false;
};
