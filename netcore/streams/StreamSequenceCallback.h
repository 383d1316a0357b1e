#pragma once

#include "core/live/RefCounted.h"
#include "relay/ISequenceListener.h"

class OutgoingPeerStream;

// Listens on an outgoing stream's relay sequence for its end and its window
// room; holds the stream while the sequence is open. Made as
// RefCountImpl<StreamSequenceCallback>.
class StreamSequenceCallback : public ISequenceListener {
public:
    explicit StreamSequenceCallback(OutgoingPeerStream* stream);

    // The stream is ended on a thread of the manager's, so that the relay's
    // listener worker never runs the close itself.
    void OnSequenceClosed() override;
    void OnWindowOpen() override;

private:
    RefPtr<OutgoingPeerStream> m_stream;
};
