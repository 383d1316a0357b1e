/*
 * Passes a relay sequence's events on to its outgoing stream: room directly, the end through the
 * manager's EndStreamLater.
 */
#include "netcore/streams/StreamSequenceCallback.h"

#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/PeerStreamManager.h"

StreamSequenceCallback::StreamSequenceCallback(OutgoingPeerStream* stream) : m_stream(stream) {}

void StreamSequenceCallback::OnSequenceClosed()
{
    m_stream->Manager().EndStreamLater(m_stream);
}

void StreamSequenceCallback::OnWindowOpen()
{
    m_stream->OnWindowOpen();
}
