#pragma once

#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamSink.h"
#include "platform/dshow/AMEvent.h"

#include <atomic>
#include <cstddef>

class IncomingPeerStream;

// Reads whole pieces of a received stream: a read waits until the stream
// holds all the bytes asked for (or closed), so that a read that times out
// has taken nothing. It is the stream's data sink, woken by new data and by
// the stream's end.
class StreamReadBuffer : public IPeerStreamSink {
public:
    // A wait ended without the bytes.
    static constexpr int kTimedOut = 38;

    explicit StreamReadBuffer(IncomingPeerStream* stream);

    void OnStreamEvent() override { m_event.Set(); }
    void OnStreamText(const std::string*) override { m_event.Set(); }

    // Reads `length` bytes, waiting up to `timeoutMs` for each arrival: 0
    // with `got` set (fewer than asked once the stream closed), kTimedOut
    // with nothing taken, or the stream's error.
    int Read(void* buffer, std::size_t length, std::size_t& got, long timeoutMs);
    // Ends every wait now and later with kTimedOut, until Resume.
    void Interrupt();
    void Resume() { m_interrupted = false; }

private:
    RefPtr<IncomingPeerStream> m_stream;
    platform::CAMEvent m_event;
    std::atomic<bool> m_interrupted{false};
};
