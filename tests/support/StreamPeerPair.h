#pragma once

#include "core/live/RefCounted.h"
#include "relay/Switchboard.h"
#include "tests/support/StreamPeer.h"
#include "tests/support/TransferEvents.h"

#include <string>

class IncomingPeerStream;
class OutgoingPeerStream;

namespace tulk::test {

// An owner and a viewer, each a stream manager on a relay of its own,
// joined through a router on loopback, and a media stream opened from the
// owner to the viewer: its sending end and its receiving end.
class StreamPeerPair {
public:
    static inline const std::string kViewer = "FEDCBA9876543210FEDCBA9876543210";
    static inline const std::string kOwner = "0123456789ABCDEF0123456789ABCDEF";

    StreamPeerPair() = default;
    StreamPeerPair(const StreamPeerPair&) = delete;
    StreamPeerPair& operator=(const StreamPeerPair&) = delete;

    // Connects both to the router and opens the stream; false (with a
    // test failure) when any step fails.
    bool Open();

    Switchboard router;
    RefPtr<TransferEvents> ownerEvents = MakeRefCounted<TransferEvents>();
    RefPtr<TransferEvents> viewerEvents = MakeRefCounted<TransferEvents>();
    StreamPeer owner{kOwner, ownerEvents.get()};
    StreamPeer viewer{kViewer, viewerEvents.get()};
    RefPtr<OutgoingPeerStream> outgoing;
    RefPtr<IncomingPeerStream> incoming;
};

} // namespace tulk::test
