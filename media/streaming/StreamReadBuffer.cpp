/*
 * Lets a thread block until a stream holds a whole piece, then copies it out. Stream callbacks and
 * Interrupt only set the event; Read does the checking itself after each wake-up.
 */
#include "media/streaming/StreamReadBuffer.h"

#include "netcore/streams/IncomingPeerStream.h"
#include "protocol/VNCResult.h"

#include <algorithm>
#include <climits>

StreamReadBuffer::StreamReadBuffer(IncomingPeerStream* stream) : m_stream(stream) {}

void StreamReadBuffer::Interrupt()
{
    // The flag is set before the event, so a woken reader finds it.
    m_interrupted = true;
    m_event.Set();
}

int StreamReadBuffer::Read(void* buffer, std::size_t length, std::size_t& got, long timeoutMs)
{
    got = 0;
    for (;;) {
        if (m_interrupted)
            return kTimedOut;
        int available = 0;
        const int result = m_stream->GetAvailable(available);
        if (result == VNC_Closed)
            break;
        if (result != VNC_OK)
            return result;
        // With 8 bytes wanted and 5 there, an open stream waits; one no longer open goes on and
        // yields 5.
        if (static_cast<std::size_t>(available) >= length || m_stream->GetState() != PeerStreamOpen)
            break;
        if (!m_event.Wait(timeoutMs))
            return kTimedOut;
    }
    // Whole, or what a closed stream still holds.
    auto* out = static_cast<char*>(buffer);
    while (got < length) {
        int count = 0;
        const int capacity = static_cast<int>(std::min<std::size_t>(length - got, INT_MAX));
        const int result = m_stream->Read(out + got, capacity, count);
        // An empty success also ends the loop, which would otherwise spin.
        if (result == VNC_Closed || (result == VNC_OK && count == 0))
            break;
        if (result != VNC_OK)
            return result;
        got += static_cast<std::size_t>(count);
    }
    return VNC_OK;
}
