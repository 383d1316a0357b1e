/*
 * Turns the packets of an incoming peer stream into samples, segments and stream ends queued on
 * output pins. ReadStreamSetup must make the pins before Pause starts the reader thread, which
 * then loops through ReadPacket and Dispatch until it is stopped or the stream fails. Playback
 * commands travel the other way as XML texts. The reader and the controlling threads meet in
 * m_stopReader, m_flushing and m_status, and a full pin queue holds the reader back. On request
 * the samples are also written to a file, which is handed over only when it is complete.
 */
#include "media/streaming/NetReaderFilter.h"

#include "core/runtime/Log.h"
#include "core/xml/XmlDocument.h"
#include "media/streaming/NetReaderOutputPin.h"
#include "media/streaming/StreamControlMessage.h"
#include "media/streaming/StreamReadBuffer.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "core/files/PathHelpers.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/StreamCopyWriter.h"
#include "protocol/VNCResult.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

using namespace platform;
using namespace media_packets;

// The stream's event sink: its end (or any word from it) updates the status.
// Called under the core lock; the filter takes it away before it goes.
class NetReaderFilter::StateListener : public IPeerStreamSink {
public:
    explicit StateListener(NetReaderFilter* filter) : m_filter(filter) {}
    void OnStreamEvent() override { m_filter->UpdateStatus(); }
    void OnStreamText(const std::string*) override { m_filter->UpdateStatus(); }

private:
    // Not owned. The filter's destructor clears the event sink before its members go, so no event
    // can reach a destroyed filter.
    NetReaderFilter* m_filter;
};

namespace {

// The bytes of a Sample payload before its data, by its flags.
std::size_t SampleHeaderLength(std::uint16_t flags)
{
    // The fixed four bytes include the flags at offsets 2 and 3. With a start and a stop time the
    // data begins at 4 + 8 + 8 = 20; with media times as well, at 36.
    std::size_t length = 4;
    if (flags & HasStartTime)
        length += 8;
    if (flags & HasStopTime)
        length += 8;
    if (flags & HasMediaTimes)
        length += 16;
    return length;
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
}

} // namespace

// The reference added here belongs to the caller, who gives it up with Release.
NetReaderFilter* CreateNetReaderFilter(IncomingPeerStream* stream)
{
    auto* filter = new NetReaderFilter(stream);
    filter->AddRef();
    return filter;
}

NetReaderFilter::NetReaderFilter(IncomingPeerStream* stream)
    : CBaseFilter(kClassId), m_stream(stream), m_readBuffer(MakeRefCounted<StreamReadBuffer>(stream)),
      m_stateListener(MakeRefCounted<StateListener>(this))
{
    m_stream->SetDataSink(m_readBuffer.get());
    m_stream->SetEventSink(m_stateListener.get());
}

// The reader thread uses this object, so it is stopped, woken from a blocked read and joined
// before anything is torn down. The completion callback runs after that, while the pins and the
// stream still exist. The sinks are detached before the stream is closed, so this close is not
// reported as a status change.
NetReaderFilter::~NetReaderFilter()
{
    m_stopReader = true;
    m_readBuffer->Interrupt();
    JoinReader();
    DropCopy();
    if (m_completion)
        m_completion(m_completionArgument);
    m_stream->SetEventSink(nullptr);
    m_stream->SetDataSink(nullptr);
    m_pins.clear();
    (void)m_stream->Close();
}

HRESULT NetReaderFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (object && iid == IID_INetReaderStatus)
        return GetInterface(static_cast<INetReaderStatus*>(this), object);
    // The peer sends at its own pace: a sample may come just at its time.
    if (object && iid == IID_ILiveSource)
        return GetInterface(static_cast<ILiveSource*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

// ReadStreamSetup swaps the whole pin vector in under the same lock, so a caller sees either no
// pins or the full set.
int NetReaderFilter::GetPinCount()
{
    const std::lock_guard guard(FilterLock());
    return static_cast<int>(m_pins.size());
}

CBasePin* NetReaderFilter::GetPin(int n)
{
    const std::lock_guard guard(FilterLock());
    if (n < 0 || static_cast<std::size_t>(n) >= m_pins.size())
        return nullptr;
    return m_pins[static_cast<std::size_t>(n)].get();
}

// The index comes out of a packet. An index beyond the pins gives null, which the packet handlers
// turn into E_FAIL, and that ends the stream.
NetReaderOutputPin* NetReaderFilter::PinAt(std::uint16_t index)
{
    // The pins are made once, before the reader starts.
    return index < m_pins.size() ? m_pins[index].get() : nullptr;
}

// Only the first call has an effect. The copy goes from Off to Waiting, to Writing at the first
// sample, and to Done, which is never left again. The file is not created before that sample
// arrives.
void NetReaderFilter::KeepCompleteCopy()
{
    const std::lock_guard guard(m_copyLock);
    if (m_copyState == CopyState::Off)
        m_copyState = CopyState::Waiting;
}

// Expects a payload already checked to hold headerLength bytes, as OnSamplePacket does before
// calling. A copy that fails is given up for good, but playback goes on.
void NetReaderFilter::CopySample(std::uint16_t pin, const std::vector<std::uint8_t>& payload,
                                 std::size_t headerLength, bool flushing)
{
    const std::lock_guard guard(m_copyLock);
    if (m_copyState == CopyState::Waiting && !flushing) {
        std::vector<const AM_MEDIA_TYPE*> types;
        // The types are listed in pin order, so the pin index of a packet also names the track in
        // the copy. The pointers refer to types the pins own.
        for (const auto& each : m_pins)
            types.push_back(&each->OfferedType());
        auto copy = std::make_unique<StreamCopyWriter>();
        std::string path;
        if (MakeTempFileName(path, "tsc", true) && copy->Open(path, types)) {
            m_copy = std::move(copy);
            m_copyPath = path;
            m_copyEnded.assign(m_pins.size(), false);
            m_copyState = CopyState::Writing;
        } else {
            // The temporary file may already exist when Open fails, so it is removed here.
            if (!path.empty())
                (void)std::remove(path.c_str());
            PPL_LogPrint(2, "Media stream %s: no copy of it is kept.", m_stream->GetStreamId().c_str());
            m_copyState = CopyState::Done;
        }
    }
    if (m_copyState != CopyState::Writing)
        return;
    // A sample the pin throws away leaves a hole in the copy.
    REFERENCE_TIME start = 0;
    const bool timed = PeekSampleStartTime(payload.data(), payload.size(), start);
    // The flags are stored low byte first: bytes 0x34 and 0x12 at offsets 2 and 3 give 0x1234.
    const auto flags = static_cast<std::uint16_t>(payload[2] | (payload[3] << 8));
    if (flushing || !m_copy->Write(pin, payload.data() + headerLength, payload.size() - headerLength,
                                   timed ? &start : nullptr, (flags & SyncPoint) != 0)) {
        m_copy.reset();
        m_copyState = CopyState::Done;
    }
}

// Finishes the copy once every pin has ended. With two pins, the first end leaves one flag false
// and returns; the second completes the file. A repeated end for the same pin changes nothing.
void NetReaderFilter::CopyEndOfStream(std::uint16_t pin)
{
    std::string path;
    {
        const std::lock_guard guard(m_copyLock);
        if (m_copyState != CopyState::Writing || pin >= m_copyEnded.size())
            return;
        m_copyEnded[pin] = true;
        if (std::find(m_copyEnded.begin(), m_copyEnded.end(), false) != m_copyEnded.end())
            return;
        // Done is set before Finish, so a copy that cannot be finished is not tried again and is
        // not announced.
        m_copyState = CopyState::Done;
        const bool finished = m_copy->Finish();
        m_copy.reset();
        if (!finished)
            return;
        path = m_copyPath;
    }
    // The target is copied under its own lock and the message is posted with neither lock held.
    MessageTargetRef window;
    std::uint32_t message = 0;
    {
        const std::lock_guard guard(m_notifyLock);
        window = m_notifyWindow;
        message = m_notifyMessage;
    }
    // The message owns the path; a copy nobody takes is not left behind.
    if (!PostMessage(window, message, NetReaderComplete, std::make_unique<std::string>(path)))
        (void)std::remove(path.c_str());
}

// Gives up a copy being written. One still waiting for its first sample is given up only when
// beforeFirstSample is set, as RequestSeek does for a position other than 0.
void NetReaderFilter::DropCopy(bool beforeFirstSample)
{
    const std::lock_guard guard(m_copyLock);
    // A flush before the first sample loses nothing: the stream still
    // starts at its beginning.
    if (m_copyState == CopyState::Writing || (beforeFirstSample && m_copyState == CopyState::Waiting)) {
        m_copy.reset();
        m_copyState = CopyState::Done;
    }
}

// The callback is kept until the destructor calls it, so the argument must stay valid as long as
// the filter lives.
void NetReaderFilter::SetCompletionCallback(CompletionCallback callback, void* argument)
{
    m_completion = callback;
    m_completionArgument = argument;
}

// Returns S_OK with a whole packet, S_FALSE when no header came in time or the reader was stopped
// before the payload, and E_FAIL when the stream cannot go on. After S_FALSE the next call
// continues at the right byte, because a header already taken from the buffer is kept in
// m_heldFrame.
HRESULT NetReaderFilter::ReadPacket(PacketHeader& header, std::vector<std::uint8_t>& payload, std::size_t maxPayload,
                                    long headerWaitMs, long payloadWaitMs)
{
    std::size_t got = 0;
    if (m_heldFrame) {
        header = *m_heldFrame;
        m_heldFrame.reset();
    } else {
        std::uint8_t frame[kHeaderSize];
        const int read = m_readBuffer->Read(frame, kHeaderSize, got, headerWaitMs);
        if (read == StreamReadBuffer::kTimedOut)
            return S_FALSE;
        if (read != VNC_OK || got < kHeaderSize || !ReadPacketHeader(frame, header))
            return E_FAIL;
        // header.length counts the header too. The limit is checked before the payload buffer is
        // sized from it.
        if (header.length - kHeaderSize > maxPayload) {
            PPL_LogPrint(3, "Media stream packet of type %u and %u bytes refused.", header.type, header.length);
            return E_FAIL;
        }
    }
    payload.resize(header.length - kHeaderSize);
    // The deadline covers the whole payload, while a single read waits at most kReadWaitMs. The
    // short waits let the loop notice a stop and report starving in between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(payloadWaitMs);
    for (;;) {
        if (m_stopReader) {
            // Stopped between the frame and its payload: the bytes after the
            // frame are still that payload, which the next run reads.
            m_heldFrame = header;
            return S_FALSE;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return E_FAIL;
        if (IsStarving())
            Notify(NetReaderStarving);
        // Each try asks for the whole payload from its first byte, so this relies on a timed-out
        // Read taking nothing out of the buffer.
        const int result = m_readBuffer->Read(payload.data(), payload.size(), got,
                                              std::min(payloadWaitMs, kReadWaitMs));
        if (result == StreamReadBuffer::kTimedOut)
            continue;
        return result == VNC_OK && got == payload.size() ? S_OK : E_FAIL;
    }
}

// Reads the stream header and then one description per pin, in pin order. It reads the same buffer
// as the reader thread, so it has to finish before Pause. A timeout counts as a failure here.
HRESULT NetReaderFilter::ReadStreamSetup()
{
    PacketHeader header;
    std::vector<std::uint8_t> payload;
    // A header whose length is not exactly its record's would leave the next
    // packet out of line.
    if (ReadPacket(header, payload, kStreamHeaderSize, kSetupWaitMs, kSetupWaitMs) != S_OK ||
        header.type != StreamHeaderPacket ||
        header.length != kHeaderSize + kStreamHeaderSize || !DeserializeStreamHeader(payload.data(), payload.size(), m_header))
        return E_FAIL;
    if (m_header.pinCount > kMaxPins) {
        PPL_LogPrint(3, "Media stream with %u pins refused.", m_header.pinCount);
        return E_FAIL;
    }
    std::vector<std::unique_ptr<NetReaderOutputPin>> pins;
    for (int i = 0; i < m_header.pinCount; ++i) {
        if (ReadPacket(header, payload, kMaxPinDescription, kSetupWaitMs, kSetupWaitMs) != S_OK ||
            header.type != PinDescriptionPacket)
            return E_FAIL;
        PinDescription description;
        if (!DeserializePinDescription(payload.data(), payload.size(), description))
            return E_FAIL;
        pins.push_back(std::make_unique<NetReaderOutputPin>(this, &FilterLock(), i, description.type,
                                                            description.bitrate, m_header));
    }
    // The pins are collected in a local vector and published only when all descriptions were good,
    // so a failed setup leaves m_pins untouched.
    const std::lock_guard guard(FilterLock());
    m_pins = std::move(pins);
    return S_OK;
}

HRESULT NetReaderFilter::Pause()
{
    const HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    {
        const std::lock_guard guard(m_readerLock);
        // Pausing a running graph finds the reader already at work and starts no second one. Once
        // the status has left streaming, no reader is started again.
        if (!m_readerRunning && m_status == NetReaderStreaming) {
            // A reader that ended by itself is still joinable, and assigning a new thread to a
            // joinable std::thread would terminate the program.
            if (m_reader.joinable())
                m_reader.join();
            // The stop flag and the interruption left by Stop are undone before the thread starts;
            // otherwise it would end at once.
            m_stopReader = false;
            m_readBuffer->Resume();
            m_readerRunning = true;
            m_reader = std::thread([this] { ReaderLoop(); });
        }
    }
    remote_control::StreamControlMessage message;
    message.Run = std::make_unique<remote_control::Run>();
    SendUpstream(message);
    return S_OK;
}

HRESULT NetReaderFilter::Stop()
{
    // The reader ends first, so that nothing is queued behind the flush; the
    // flush then frees a delivery thread held by a paused downstream before
    // the pins' queues are joined.
    m_stopReader = true;
    // The reader may be blocked in a read or waiting for room in a pin's queue. The interrupt ends
    // the first wait and the notification the second, so the join does not hang.
    m_readBuffer->Interrupt();
    m_drained.notify_all();
    JoinReader();
    FlushAll();
    const HRESULT hr = CBaseFilter::Stop();
    remote_control::StreamControlMessage message;
    message.Stop = std::make_unique<remote_control::Stop>();
    SendUpstream(message);
    return hr;
}

// The join happens under m_readerLock, so the reader thread must neither take that lock nor call
// this itself.
void NetReaderFilter::JoinReader()
{
    const std::lock_guard guard(m_readerLock);
    if (m_reader.joinable())
        m_reader.join();
}

void NetReaderFilter::ReaderLoop()
{
    HRESULT result = S_OK;
    while (!m_stopReader) {
        if (IsStarving())
            Notify(NetReaderStarving);
        PacketHeader header;
        std::vector<std::uint8_t> payload;
        result = ReadPacket(header, payload, kMaxPacket - kHeaderSize, kReadWaitMs, kPacketWaitMs);
        // Either nothing arrived in time or the reader was stopped; the loop condition tells
        // which.
        if (result == S_FALSE)
            continue;
        if (result == S_OK)
            result = Dispatch(header, std::move(payload));
        if (FAILED(result))
            break;
    }
    // An interrupted read also comes back as a failure. It counts against the stream only when
    // nobody asked the reader to stop.
    if (FAILED(result) && !m_stopReader)
        Fail();
    m_readerRunning = false;
}

HRESULT NetReaderFilter::Dispatch(const PacketHeader& header, std::vector<std::uint8_t> payload)
{
    switch (header.type) {
    case SamplePacket:
        return OnSamplePacket(std::move(payload));
    case EndOfStreamPacket:
    case EndFlushPacket: {
        std::uint16_t index = 0;
        NetReaderOutputPin* pin = DeserializePinIndex(payload.data(), payload.size(), index) ? PinAt(index) : nullptr;
        if (!pin)
            return E_FAIL;
        // A flush can end through this packet or through a new segment, whose handler calls
        // FinishFlush as well.
        if (header.type == EndFlushPacket)
            return pin->FinishFlush();
        CopyEndOfStream(index);
        return pin->QueueEndOfStream();
    }
    case NewSegmentPacket: {
        NewSegment segment;
        if (!DeserializeNewSegment(payload.data(), payload.size(), segment))
            return E_FAIL;
        return OnNewSegmentPacket(segment);
    }
    default:
        // Packets of other types are skipped. Their payload has already been read, so the next
        // header is still in line.
        return S_OK;
    }
}

HRESULT NetReaderFilter::OnSamplePacket(std::vector<std::uint8_t> payload)
{
    std::uint16_t index = 0;
    // At least four bytes are needed, because the flags are read from offsets 2 and 3.
    if (payload.size() <= 3 || !PeekSamplePin(payload.data(), payload.size(), index))
        return E_FAIL;
    NetReaderOutputPin* pin = PinAt(index);
    if (!pin)
        return E_FAIL;
    const auto flags = static_cast<std::uint16_t>(payload[2] | (payload[3] << 8));
    const std::size_t headerLength = SampleHeaderLength(flags);
    // The flags decide how long the header must be. With a start and a stop time, 19 bytes are
    // refused and 20 are a sample without data. The data must also fit one buffer of the pin.
    if (payload.size() < headerLength ||
        payload.size() - headerLength > static_cast<std::size_t>(NetReaderOutputPin::kBufferSize))
        return E_FAIL;
    // The copy hears of the sample before the flush check below discards it, since a discarded
    // sample ends the copy.
    CopySample(index, payload, headerLength, pin->IsFlushing());
    if (pin->IsFlushing())
        return S_FALSE;
    REFERENCE_TIME start = 0;
    if (PeekSampleStartTime(payload.data(), payload.size(), start)) {
        m_lastStartTime = start;
        REFERENCE_TIME now = 0;
        // Times are in units of 100 ns: a lag of 25000000 becomes 2500 ms and is logged as 2.5 s.
        // The late sample is still queued.
        if (State() == State_Running && SUCCEEDED(StreamTime(now)) && now > start)
            PPL_LogPrint(0, "Delivery lag detected.  (Value: %f s)", static_cast<double>((now - start) / 10000) * 0.001);
    }
    WaitForRoom(*pin);
    return pin->QueueSample(std::move(payload));
}

// Holds the reader, and through the filling buffer the stream, while the pin has more than its cap
// queued. The check comes before the sample is added, so a queue may pass the cap by one sample:
// with a cap of 100000, a queue of 99000 still takes 8000 more. The limited wait lets the loop see
// a stop or flush that came without a wake.
void NetReaderFilter::WaitForRoom(NetReaderOutputPin& pin)
{
    std::unique_lock lock(m_drainLock);
    while (!m_stopReader && !pin.IsFlushing() && pin.QueuedBytes() > pin.QueueCap() && pin.HasQueue())
        (void)m_drained.wait_for(lock, std::chrono::milliseconds(kReadWaitMs));
}

void NetReaderFilter::OnPinDrained()
{
    {
        // Taken so that the reader cannot miss a wake between its check and its wait.
        const std::lock_guard lock(m_drainLock);
    }
    m_drained.notify_all();
}

HRESULT NetReaderFilter::OnNewSegmentPacket(const NewSegment& segment)
{
    NetReaderOutputPin* pin = PinAt(segment.pin);
    if (!pin)
        return E_FAIL;
    const HRESULT hr = pin->FinishFlush();
    if (FAILED(hr))
        return hr;
    // The first segment after a flush ends the flushing state of the whole filter, while a pin's
    // own flush ends with a packet for that pin.
    m_flushing = false;
    return pin->QueueNewSegment(segment.start, segment.stop, segment.rate);
}

// One empty pin is enough, as long as it has not ended: audio with 12000 bytes and video with none
// is starving, but not once the video has ended. During a flush the answer is always true.
bool NetReaderFilter::IsStarving()
{
    if (m_flushing)
        return true;
    return std::any_of(m_pins.begin(), m_pins.end(),
                       [](const auto& pin) { return pin->QueuedBytes() == 0 && !pin->AtEndOfStream(); });
}

// m_flushing stays set until a new segment arrives; meanwhile the buffered amount is reported as
// 0. The wake-up frees a reader waiting for room in a queue that has just been flushed.
void NetReaderFilter::FlushAll()
{
    DropCopy();
    for (const auto& pin : m_pins)
        if (pin->IsConnected())
            (void)pin->StartFlush();
    m_flushing = true;
    m_drained.notify_all();
    Notify(NetReaderStarving);
}

HRESULT NetReaderFilter::RequestSeek(std::int64_t current, std::uint32_t currentFlags, std::int64_t stop,
                                     std::uint32_t stopFlags)
{
    // A stream sent from elsewhere than its start never becomes a whole copy.
    if (current != 0)
        DropCopy(true);
    // The flush comes before the command. The other way round, the peer's new segment could arrive
    // first and then be flushed away.
    FlushAll();
    remote_control::StreamControlMessage message;
    message.Seek = std::make_unique<remote_control::Seek>();
    message.Seek->CurrentPosition = current;
    message.Seek->CurrentPositionFlags = currentFlags;
    message.Seek->StopPosition = stop;
    message.Seek->StopPositionFlags = stopFlags;
    SendUpstream(message);
    return S_OK;
}

// A failed send is only logged, so Pause, Stop and RequestSeek do not report it to their callers.
void NetReaderFilter::SendUpstream(const remote_control::StreamControlMessage& message)
{
    std::string text;
    SaveXmlToString(message, text);
    if (m_stream->SendUpstream(text) != VNC_OK)
        PPL_LogPrint(3, "Media stream %s: a playback command could not be sent.", m_stream->GetStreamId().c_str());
}

// The first connected pin becomes the master and the other connected ones do not, so a seek made
// on several pins is acted on once. If pin 0 is unconnected and 1 and 2 are connected, pin 1 is
// chosen.
void NetReaderFilter::ChooseSeekingMaster()
{
    const std::lock_guard guard(FilterLock());
    bool chosen = false;
    for (const auto& pin : m_pins) {
        if (!pin->IsConnected())
            continue;
        pin->Seeking().SetMaster(!chosen);
        chosen = true;
    }
}

void NetReaderFilter::UpdateStatus()
{
    int status = NetReaderFailed;
    switch (m_stream->GetState()) {
    case PeerStreamOpen:
        status = NetReaderStreaming;
        break;
    case PeerStreamClosedByPeer:
        status = NetReaderClosedByPeer;
        break;
    case PeerStreamClosedHere:
        status = NetReaderClosedHere;
        break;
    default:
        break;
    }
    // The status leaves streaming once; what ended the stream first stays.
    int expected = NetReaderStreaming;
    // Stream events and the reader's Fail can get here at the same time; the exchange lets one of
    // them set the status and send the notification.
    if (status != NetReaderStreaming && m_status.compare_exchange_strong(expected, status))
        Notify(NetReaderStatusChanged);
}

// The stream's own state is asked first, so a close by the peer is kept as such and not recorded
// as a failure. Closing comes last: done earlier, it would be recorded as a close from this side.
void NetReaderFilter::Fail()
{
    UpdateStatus();
    int expected = NetReaderStreaming;
    if (m_status.compare_exchange_strong(expected, NetReaderFailed))
        Notify(NetReaderStatusChanged);
    (void)m_stream->Close();
}

void NetReaderFilter::Notify(std::uintptr_t what)
{
    MessageTargetRef window;
    std::uint32_t message = 0;
    {
        const std::lock_guard guard(m_notifyLock);
        window = m_notifyWindow;
        message = m_notifyMessage;
    }
    // The window is expired when none was set or when it is gone; the notification is then
    // dropped.
    if (!window.expired())
        (void)PostMessage(window, message, what, 0);
}

HRESULT NetReaderFilter::SetNotifyWindow(MessageTargetRef window, std::uint32_t message)
{
    const std::lock_guard guard(m_notifyLock);
    m_notifyWindow = std::move(window);
    m_notifyMessage = message;
    return S_OK;
}

HRESULT NetReaderFilter::IsBufferReady()
{
    int buffered = 0;
    int target = 0;
    (void)GetBufferedBytes(&buffered);
    (void)GetBufferTarget(&target);
    // When all pins have ended the target is 0, so the buffer counts as ready even when it is
    // empty.
    return buffered >= target ? S_OK : S_FALSE;
}

HRESULT NetReaderFilter::GetBufferedBytes(int* bytes)
{
    if (!bytes)
        return E_POINTER;
    // Each pin counts only up to its own target, so a full pin cannot hide an empty one. With
    // targets 20000 and 500000 and 90000 and 100000 bytes queued, the result is 120000.
    std::int64_t sum = 0;
    if (!m_flushing)
        for (const auto& pin : m_pins)
            sum += std::min(pin->QueuedBytes(), pin->TargetBytes());
    *bytes = ClampToInt(sum);
    return S_OK;
}

HRESULT NetReaderFilter::GetBufferTarget(int* bytes)
{
    if (!bytes)
        return E_POINTER;
    // The sum is in bits per second: 128000 and 800000 give 928000, and five seconds of that are
    // 580000 bytes.
    std::int64_t sum = 0;
    for (const auto& pin : m_pins)
        if (!pin->AtEndOfStream())
            sum += pin->EffectiveBitrate();
    *bytes = ClampToInt(sum * 5 / 8);
    return S_OK;
}

HRESULT NetReaderFilter::GetStatus(int* status)
{
    if (!status)
        return E_POINTER;
    *status = m_status.load();
    return S_OK;
}

HRESULT NetReaderFilter::GetStatusText(std::string& text)
{
    text.clear();
    for (const auto& pin : m_pins) {
        if (!text.empty())
            text += ", ";
        const GUID& major = pin->OfferedType().majortype;
        text += major == MEDIATYPE_Audio ? "Audio: " : major == MEDIATYPE_Video ? "Video: " : "Unknown Type: ";
        // This is the pin's whole queue, not capped at its target as in GetBufferedBytes. A line
        // reads like "Audio:  (Buf: 12000), Video:  (Buf: 0)".
        const std::int64_t queued = m_flushing ? 0 : pin->QueuedBytes();
        text += " (Buf: " + std::to_string(queued) + ")";
    }
    return S_OK;
}
