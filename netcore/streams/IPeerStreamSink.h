#pragma once

#include "core/live/RefCounted.h"

#include <string>

// Told about a peer stream by the stream: data or room arrived, or the
// stream closed. Called with the core lock held (except an outgoing
// stream's window-open notice, which comes without it): an implementation
// must not block on a thread that needs that lock.
class IPeerStreamSink : public IRefCounted {
public:
    virtual void OnStreamEvent() = 0;
    // A text from the other end, or null (a close without descriptor).
    virtual void OnStreamText(const std::string* text) = 0;
};

// What a stream is in. Leaving Open removes it from its manager's table.
enum PeerStreamState : int {
    PeerStreamOpen = 0,
    PeerStreamClosedByPeer = 1,
    PeerStreamClosedHere = 2,
    // The relay sequence ended (sending end only).
    PeerStreamSequenceEnded = 3,
};
