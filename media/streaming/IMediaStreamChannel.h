#pragma once

#include <cstddef>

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
};
