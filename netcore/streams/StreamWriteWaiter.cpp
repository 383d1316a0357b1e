/*
 * Turns a stream that takes only as much as its window has room for into a blocking write, with an
 * event that OnStreamEvent sets.
 */
#include "netcore/streams/StreamWriteWaiter.h"

#include "core/threads/PPL_Event.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "protocol/VNCResult.h"

#include <algorithm>

StreamWriteWaiter::StreamWriteWaiter(OutgoingPeerStream* stream, Clock& clock)
    : m_stream(stream), m_room(PPL_CreateEvent(false, false, clock))
{
}

StreamWriteWaiter::~StreamWriteWaiter() = default;

int StreamWriteWaiter::Write(const void* bytes, int length, int timeoutMs)
{
    const auto* next = static_cast<const char*>(bytes);
    while (length > 0) {
        int room = 0;
        if (const int result = m_stream->GetWritable(room); result != VNC_OK)
            return result;
        if (room > 0) {
            // Takes what fits and asks again: 10000 bytes with room for 6000 leave 4000 for the
            // next pass.
            const int take = std::min(room, length);
            if (const int result = m_stream->Write(next, take); result != VNC_OK)
                return result;
            next += take;
            length -= take;
            continue;
        }
        // The timeout starts anew with each wait. Waking does not prove there is room, so the loop
        // asks GetWritable again, which also reports a stream that has ended.
        const PPL_Result waited = m_room->Wait(timeoutMs);
        if (waited == PPL_TIMEOUT)
            return VNC_TimedOut;
        if (waited != PPL_OK)
            return VNC_Error;
    }
    return VNC_OK;
}

void StreamWriteWaiter::OnStreamEvent()
{
    m_room->Set();
}

void StreamWriteWaiter::OnStreamText(const std::string*)
{
    // The sending side only waits for room; texts from the receiver say nothing it needs.
}
