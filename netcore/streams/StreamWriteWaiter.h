#pragma once

#include "core/threads/Clock.h"
#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamSink.h"

#include <memory>
#include <string>

class OutgoingPeerStream;
class PPL_Event;

// Writes into an outgoing stream as fast as its relay sequence takes the
// bytes, sleeping while the window is full; the stream's writable sink,
// woken by room or the stream's end. Made as RefCountImpl<StreamWriteWaiter>.
class StreamWriteWaiter : public IPeerStreamSink {
public:
    static constexpr int kWaitMs = 30000;

    StreamWriteWaiter(OutgoingPeerStream* stream, Clock& clock);
    ~StreamWriteWaiter() override;

    // Every byte, or the stream's error; VNC_TimedOut after `timeoutMs` of no room.
    [[nodiscard]] int Write(const void* bytes, int length, int timeoutMs);

    // Only signals: it may come without the core lock, on the relay's worker.
    void OnStreamEvent() override;
    void OnStreamText(const std::string* text) override;

private:
    RefPtr<OutgoingPeerStream> m_stream;
    std::unique_ptr<PPL_Event> m_room;
};
