/*
 * Turns the calls of a graph's input pins into framed packets on one channel. Samples, new
 * segments and ends of stream share a path: the payload is serialized first, then WritePacket
 * sends it under the write lock. SendStreamStart belongs ahead of them, before the graph runs,
 * since it describes the connected pins by the indexes the later packets carry. The pin list has
 * the filter lock instead. Connecting or disconnecting a pin only marks the seeking aggregator
 * stale, and the next query for IMediaSeeking brings it up to date.
 */
#include "media/streaming/NetworkSink.h"

#include "core/runtime/Log.h"
#include "media/graphs/SeekingAggregator.h"
#include "media/streaming/NetSinkInputPin.h"
#include "media/streaming/StreamPackets.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"

using namespace platform;

NetworkSink::NetworkSink(std::shared_ptr<IMediaStreamChannel> channel)
    : CBaseFilter(kClassId), m_channel(std::move(channel)), m_seeking(new SeekingAggregator())
{
    // A new aggregator comes with the one reference the sink keeps.
    (void)AddInputPin();
}

NetworkSink::~NetworkSink()
{
    if (m_channel)
        m_channel->Close();
    m_pins.clear();
    m_seeking->Release();
}

HRESULT NetworkSink::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Seeking is answered by the aggregator, whose pin list is refreshed before the interface is
    // handed out. A null `object` falls through to the base class.
    if (object && iid == IID_IMediaSeeking) {
        RefreshSeeking();
        return m_seeking->QueryInterface(iid, object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int NetworkSink::GetPinCount()
{
    const std::lock_guard guard(FilterLock());
    return static_cast<int>(m_pins.size());
}

CBasePin* NetworkSink::GetPin(int n)
{
    const std::lock_guard guard(FilterLock());
    if (n < 0 || static_cast<std::size_t>(n) >= m_pins.size())
        return nullptr;
    return m_pins[static_cast<std::size_t>(n)].get();
}

int NetworkSink::GetConnectedPinCount()
{
    const std::lock_guard guard(FilterLock());
    int connected = 0;
    for (const auto& pin : m_pins)
        connected += pin->IsConnected() ? 1 : 0;
    return connected;
}

HRESULT NetworkSink::AddInputPin()
{
    const std::lock_guard guard(FilterLock());
    // The index is the position the pin is about to take. Pins are only appended until the
    // destructor clears the list, so an index stays valid for SetPinBitrate and in packets even
    // after its pin disconnects.
    m_pins.push_back(std::make_unique<NetSinkInputPin>(this, &FilterLock(), static_cast<int>(m_pins.size())));
    return S_OK;
}

void NetworkSink::RefreshSeeking()
{
    // The flag is cleared before the pins are gathered, not after: a connection made meanwhile
    // sets it again, and the next query refreshes once more instead of missing that pin.
    if (!m_seekingStale.exchange(false))
        return;
    std::vector<IPin*> connected;
    {
        const std::lock_guard guard(FilterLock());
        for (const auto& pin : m_pins)
            if (pin->IsConnected())
                connected.push_back(pin.get());
    }
    // Without the filter lock: the aggregator calls upstream, whose pins
    // take their own locks.
    m_seeking->SetUpstreamPins(connected);
}

void NetworkSink::OnPinConnected()
{
    const std::lock_guard guard(FilterLock());
    m_seekingStale = true;
    // Both calls take the filter lock again, which works because it is recursive. With pins 0 and
    // 1 both connected, the count 2 equals the list size and pin 2 is added; with one still free,
    // nothing is.
    if (GetConnectedPinCount() == static_cast<int>(m_pins.size()))
        (void)AddInputPin();
}

void NetworkSink::OnPinDisconnected()
{
    m_seekingStale = true;
}

void NetworkSink::SetPinBitrate(int pin, int bitsPerSecond)
{
    const std::lock_guard guard(FilterLock());
    if (pin >= 0 && static_cast<std::size_t>(pin) < m_pins.size())
        m_pins[static_cast<std::size_t>(pin)]->SetBitrate(bitsPerSecond);
}

IReferenceClock* NetworkSink::GetClock()
{
    const std::lock_guard guard(FilterLock());
    // The caller gets a reference of its own and must release it.
    if (m_clock)
        m_clock->AddRef();
    return m_clock;
}

// The caller must hold m_writeLock: frame and payload are two separate channel writes, and another
// packet between them would break the framing for the reader.
HRESULT NetworkSink::WritePacket(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    std::uint8_t header[media_packets::kHeaderSize];
    media_packets::WritePacketHeader(type, payload.size(), header);
    if (!m_channel->Write(header, sizeof(header)))
        return E_FAIL;
    // With an empty payload the frame alone is the whole packet.
    if (!payload.empty() && !m_channel->Write(payload.data(), payload.size()))
        return E_FAIL;
    return S_OK;
}

HRESULT NetworkSink::SendStreamStart()
{
    // The pins to describe, with their indexes, taken under the filter lock;
    // the writes then hold only the write lock.
    std::vector<NetSinkInputPin*> connected;
    {
        const std::lock_guard guard(FilterLock());
        for (const auto& pin : m_pins)
            if (pin->IsConnected())
                connected.push_back(pin.get());
    }
    if (connected.empty())
        return VFW_E_NOT_CONNECTED;

    media_packets::StreamHeader header;
    header.pinCount = static_cast<std::uint16_t>(connected.size());
    // Without a graph, or with one that offers no IMediaSeeking, these header fields keep their
    // initial values.
    if (IFilterGraph* graph = Graph()) {
        ComPtr<IMediaSeeking> seeking;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, seeking.OutVoid())) && seeking) {
            (void)seeking->GetCapabilities(&header.capabilities);
            (void)seeking->GetDuration(&header.duration);
            (void)seeking->GetStopPosition(&header.stopPosition);
            (void)seeking->GetTimeFormat(&header.timeFormat);
        }
    }
    std::vector<std::uint8_t> payload;
    media_packets::SerializeStreamHeader(header, payload);

    // Held from the stream header through the last pin description, so no sample or event packet
    // can get in between.
    const std::lock_guard guard(m_writeLock);
    if (const HRESULT hr = WritePacket(media_packets::StreamHeaderPacket, payload); FAILED(hr))
        return hr;
    for (NetSinkInputPin* pin : connected) {
        CMediaType type;
        if (FAILED(pin->GetConnectionMediaType(&type)))
            continue;
        // The pin's own index is sent, not its place in `connected`: if pins 0 and 2 are
        // connected, the descriptions carry 0 and 2.
        const media_packets::PinDescription description{static_cast<std::uint16_t>(pin->Index()),
                                                        static_cast<std::uint32_t>(pin->Bitrate()), &type};
        if (!media_packets::SerializePinDescription(description, payload))
            continue;
        if (const HRESULT hr = WritePacket(media_packets::PinDescriptionPacket, payload); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT NetworkSink::WriteSamplePacket(int pin, IMediaSample* sample)
{
    std::vector<std::uint8_t> payload;
    // A sample that yields no payload is skipped and reported as success, so the pin does not take
    // it for a channel failure.
    if (!media_packets::SerializeSample(sample, static_cast<std::uint16_t>(pin), payload))
        return S_OK;
    const std::lock_guard guard(m_writeLock);
    return WritePacket(media_packets::SamplePacket, payload);
}

HRESULT NetworkSink::WriteEndOfStreamPacket(int pin)
{
    PPL_LogPrint(0, "Serializing end-of-stream packet: (Pin: %d)", pin);
    std::vector<std::uint8_t> payload;
    media_packets::SerializePinIndex(static_cast<std::uint16_t>(pin), payload);
    const std::lock_guard guard(m_writeLock);
    const HRESULT hr = WritePacket(media_packets::EndOfStreamPacket, payload);
    // Flushed inside the write lock, so no other pin's packet comes between this one and the
    // flush.
    if (SUCCEEDED(hr))
        m_channel->Flush();
    return hr;
}

HRESULT NetworkSink::WriteNewSegmentPacket(int pin, REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    PPL_LogPrint(0, "Serializing NewSegment packet: (Pin: %d)", pin);
    std::vector<std::uint8_t> payload;
    media_packets::SerializeNewSegment({static_cast<std::uint16_t>(pin), start, stop, rate}, payload);
    const std::lock_guard guard(m_writeLock);
    return WritePacket(media_packets::NewSegmentPacket, payload);
}

NetworkSink* CreateNetworkSink(std::shared_ptr<IMediaStreamChannel> channel)
{
    auto* sink = new NetworkSink(std::move(channel));
    sink->NonDelegatingAddRef();
    return sink;
}
