#pragma once

#include <cstddef>
#include <string>

// Hears what comes back along a media stream from the viewer: its texts
// (playback commands) and the stream's close. Called on network threads; an
// implementation only queues the work.
class IUpstreamListener {
public:
    virtual void OnUpstreamMessage(const std::string& text) = 0;
    virtual void OnStreamClosed() = 0;

protected:
    ~IUpstreamListener() = default;
};

// Where the network sink writes its packets: the sending end of a peer
// stream, delivering bytes in order and whole. A write waits for room in the
// stream's window for as long as it takes; that wait is what holds a sending
// graph to the pace the network allows.
class IMediaStreamChannel {
public:
    virtual ~IMediaStreamChannel() = default;
    // Every byte, or false once the stream failed or was closed by either end.
    virtual bool Write(const void* bytes, std::size_t length) = 0;
    // The most bytes sent in one piece of the stream.
    virtual void SetChunkSize(std::size_t bytes) = 0;
    // Sends what is held back for a fuller chunk at once.
    virtual void Flush() = 0;
    // Ends the stream from this side; later writes fail.
    virtual void Close() = 0;
    // The listener hears upstream texts and the close from now on, until
    // replaced or set to null. The channel does not own it: setting returns
    // only once no call to the former listener is under way, so its owner may
    // destroy it then.
    virtual void SetUpstreamListener(IUpstreamListener* listener) = 0;
};
