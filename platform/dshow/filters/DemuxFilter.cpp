/*
 * Feeds the streams of one media file to output pins, either as compressed packets or decoded in
 * the pin. A single reader thread takes packets from the MediaDemuxer and pushes each to the queue
 * of its stream's pin, and each pin's own thread pops them in FillBuffer and turns them into
 * samples with times relative to the segment start. Pause places the demuxer and starts the
 * reader, Stop joins it, and Seek stops both kinds of thread before it moves anything. An empty
 * packet with a negative stream number travels through the queue as the end mark.
 */
#include "platform/dshow/filters/DemuxFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr DWORD kSeekingCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards
    | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos
    | AM_SEEKING_CanGetDuration;
// Compressed blocks larger than this are dropped as damaged.
constexpr LONG kMaxCompressedBlock = 8 << 20;

} // namespace

DemuxOutputPin::DemuxOutputPin(DemuxFilter* filter, int stream, const std::u16string& name, bool decode)
    : CSourceStream(filter, &filter->FilterLock(), name), m_demux(filter), m_demuxer(filter->Demuxer()),
      m_stream(stream), m_decode(decode)
{
    if (m_decode) {
        m_decoder = std::make_unique<FrameDecoder>();
        // Without a usable decoder the pin stays but offers no media types, and FillBuffer ends
        // the stream at once.
        if (FAILED(m_decoder->Open(m_demuxer->StreamType(stream))))
            m_decoder.reset();
    }
}

DemuxOutputPin::~DemuxOutputPin() = default;

HRESULT DemuxOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CSourceStream::NonDelegatingQueryInterface(iid, object);
}

HRESULT DemuxOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (m_decode) {
        if (!m_decoder || position < 0 || position >= m_decoder->OutputTypeCount())
            return VFW_S_NO_MORE_ITEMS;
        m_decoder->OutputType(position, type);
        return S_OK;
    }
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_demuxer->StreamType(m_stream);
    return S_OK;
}

HRESULT DemuxOutputPin::CheckMediaType(const CMediaType* type)
{
    return CSourceStream::CheckMediaType(type);
}

HRESULT DemuxOutputPin::SetMediaType(const CMediaType* type)
{
    const HRESULT hr = CSourceStream::SetMediaType(type);
    if (FAILED(hr) || !m_decode)
        return hr;
    return m_decoder ? m_decoder->SetOutputType(*type) : E_UNEXPECTED;
}

HRESULT DemuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    LONG size = 0;
    if (m_decoder) {
        size = m_decoder->OutputSize();
    } else {
        BITMAPINFOHEADER header;
        if (GetVideoHeader(m_type, &header)) {
            // A frame the allocator could never hold is refused before the product overflows.
            const std::int64_t frame = std::int64_t{header.biWidth} * std::abs(std::int64_t{header.biHeight}) * 3;
            // A 30000 by 30000 picture gives 2,700,000,000 bytes, which is past what a LONG holds,
            // so the sum is done in 64 bits and refused before the cast.
            if (frame > std::int64_t{0x7FFFFFFF})
                return E_OUTOFMEMORY;
            // Compressed pictures are given room for a full 24-bit frame, but at least 2 MiB: 640
            // by 480 needs 921,600 and gets 2,097,152, while 1920 by 1080 gets 6,220,800.
            size = std::max<LONG>(2 << 20, static_cast<LONG>(frame));
        } else
            size = 256 << 10;
    }
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 4);
    wanted.cbBuffer = std::max<LONG>(wanted.cbBuffer, size);
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT DemuxOutputPin::OnThreadStartPlay()
{
    {
        const std::lock_guard guard(m_queueLock);
        // A wake left over from the last command would make the first Pop give up at once.
        m_wake = false;
    }
    m_discontinuity = true;
    m_drained = false;
    const REFERENCE_TIME stop = m_demux->StopTime();
    return DeliverNewSegment(m_demux->SegmentStart(), stop, 1.0);
}

// Gets the pin's thread out of Pop so that it can attend to a command. The flag stays set until
// OnThreadStartPlay clears it, so a wake that comes before the wait is not lost.
void DemuxOutputPin::WakeFill()
{
    {
        const std::lock_guard guard(m_queueLock);
        m_wake = true;
    }
    m_queueChanged.notify_all();
}

bool DemuxOutputPin::Push(DemuxPacket packet, const bool& stopReader, std::mutex& readerLock,
                          std::condition_variable& readerWake)
{
    {
        std::unique_lock lock(m_queueLock);
        // Marked before the wait for room. Only the reader pushes, so from here on ReaderLoop
        // skips this stream; ClearQueue takes the mark back.
        if (packet.stream < 0)
            m_endQueued = true;
        while (m_queue.size() >= kQueueLimit) {
            // The reader waits for room; its stop flag lives under its own lock.
            lock.unlock();
            {
                // The queue lock is let go during the wait, since Pop needs it to make room. The
                // two locks are not held together here.
                std::unique_lock reader(readerLock);
                if (stopReader)
                    return false;
                // Pop can make room between the size check and this wait, and its notification is
                // then missed. The 20 ms limit bounds the delay, after which the size is checked
                // again.
                readerWake.wait_for(reader, std::chrono::milliseconds(20));
                if (stopReader)
                    return false;
            }
            lock.lock();
        }
        m_queue.push_back(std::move(packet));
    }
    m_queueChanged.notify_all();
    return true;
}

// Empties the pin for a new position. The decoder is flushed here although FillBuffer uses it
// without this lock, so the pin's thread must be stopped or parked and the reader joined before
// the call.
void DemuxOutputPin::ClearQueue()
{
    const std::lock_guard guard(m_queueLock);
    m_queue.clear();
    m_endQueued = false;
    if (m_decoder)
        m_decoder->Flush();
}

bool DemuxOutputPin::Pop(DemuxPacket& packet)
{
    bool popped = false;
    {
        std::unique_lock lock(m_queueLock);
        m_queueChanged.wait(lock, [this] { return m_wake || !m_queue.empty(); });
        // A wake wins over waiting packets, which stay in the queue for ClearQueue to remove.
        if (!m_wake) {
            packet = std::move(m_queue.front());
            m_queue.pop_front();
            popped = true;
        }
    }
    // The reader is told after the queue lock is released, so it does not wake only to wait for
    // that lock.
    if (popped)
        m_demux->NotifyQueueSpace();
    return popped;
}

HRESULT DemuxOutputPin::FillBuffer(IMediaSample* sample)
{
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const REFERENCE_TIME origin = m_demux->SegmentStart();
    for (;;) {
        // A decoding pin asks the decoder for a frame before it takes another packet. One packet
        // may give several frames, one for each call, and the decoder is empty whenever a new
        // packet is sent.
        if (m_decode) {
            if (!m_decoder)
                return S_FALSE;
            DecodedFrame frame;
            const HRESULT hr = m_decoder->Receive(buffer, sample->GetSize(), frame);
            if (FAILED(hr))
                return hr;
            if (hr == S_OK) {
                // Before the seek position: a picture that starts there, a
                // stretch of sound that also ends there (one that reaches
                // past it is kept, as its end is heard).
                if (frame.start < 0 && (m_decoder->IsVideo() || frame.stop <= 0))
                    continue;
                sample->SetActualDataLength(frame.length);
                if (frame.stop > frame.start)
                    sample->SetTime(&frame.start, &frame.stop);
                else
                    sample->SetTime(&frame.start, nullptr);
                sample->SetSyncPoint(1);
                sample->SetDiscontinuity(m_discontinuity);
                m_discontinuity = false;
                m_lastStart = frame.start;
                return S_OK;
            }
            // The end mark has been sent and the last held frame is out, so S_FALSE now ends the
            // stream.
            if (m_drained)
                return S_FALSE;
        }
        DemuxPacket packet;
        if (!Pop(packet))
            return VFW_E_WRONG_STATE; // woken for a command
        // An undecoded stream ends right here. A decoding one drains first: the decoder gets a
        // null block and the loop goes back to collect the remaining frames.
        if (packet.stream < 0) {
            if (!m_decode)
                return S_FALSE;
            (void)m_decoder->Send(nullptr, 0, false, 0);
            m_drained = true;
            continue;
        }
        const LONG length = static_cast<LONG>(std::min<std::size_t>(packet.data.size(), kMaxCompressedBlock));
        // Times are counted from the seek position. After a seek to 50,000,000, a packet at
        // 48,000,000 gets -2,000,000: a decoding pin uses it but does not show its picture, and
        // otherwise it goes downstream as pre-roll.
        REFERENCE_TIME start = packet.start - origin;
        if (m_decode) {
            (void)m_decoder->Send(packet.data.data(), length, packet.hasStart, start);
            continue;
        }
        // A packet that does not fit the agreed buffer is passed over, and the loop tries the next
        // one with the same sample.
        if (length > sample->GetSize())
            continue;
        // An empty packet has no bytes, nor an address to copy from.
        if (length > 0)
            std::memcpy(buffer, packet.data.data(), static_cast<std::size_t>(length));
        sample->SetActualDataLength(length);
        if (packet.hasStart) {
            // A stop of 0 in the packet means it is unknown. It must be tested before the origin
            // is subtracted, as the difference may well be zero or negative.
            REFERENCE_TIME stop = packet.stop > 0 ? packet.stop - origin : 0;
            if (packet.stop > 0)
                sample->SetTime(&start, &stop);
            else
                sample->SetTime(&start, nullptr);
            m_lastStart = start;
        }
        sample->SetSyncPoint(packet.keyFrame);
        sample->SetDiscontinuity(m_discontinuity);
        m_discontinuity = false;
        return S_OK;
    }
}

HRESULT DemuxOutputPin::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = kSeekingCapabilities;
    return S_OK;
}

HRESULT DemuxOutputPin::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = m_demuxer->Duration();
    return S_OK;
}

HRESULT DemuxOutputPin::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    // A negative stop stands for the end of the file and is reported as the duration.
    const REFERENCE_TIME set = m_demux->StopTime();
    *stop = set >= 0 ? set : m_demuxer->Duration();
    return S_OK;
}

// Adds the last delivered start to the segment start. With a segment at 50,000,000, a last start
// of 400,000 gives 50,400,000, while a pre-roll start of -2,000,000 counts as 0 and gives
// 50,000,000.
HRESULT DemuxOutputPin::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    *current = m_demux->SegmentStart() + std::max<REFERENCE_TIME>(m_lastStart.load(), 0);
    return S_OK;
}

HRESULT DemuxOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    // Every renderer passes the graph's seek upstream; only the first
    // connected pin moves the filter, so it moves once.
    if (!m_demux->IsMaster(this))
        return S_OK;
    return m_demux->Seek(current, currentFlags, stop, stopFlags);
}

HRESULT DemuxOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        (void)GetCurrentPosition(current);
    if (stop)
        (void)GetStopPosition(stop);
    return S_OK;
}

HRESULT DemuxOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = m_demuxer->Duration();
    return S_OK;
}

DemuxFilter::DemuxFilter(const CLSID& clsid, bool decode) : CSource(clsid), m_decode(decode) {}

DemuxFilter::~DemuxFilter()
{
    StopReader();
}

HRESULT DemuxFilter::CreatePins(std::unique_ptr<MediaDemuxer> demuxer)
{
    // Stored before the loop because each pin's constructor takes its demuxer from the filter.
    m_demuxer = std::move(demuxer);
    int video = 0;
    int audio = 0;
    for (int stream = 0; stream < m_demuxer->StreamCount(); ++stream) {
        const bool isVideo = m_demuxer->IsVideo(stream);
        // Skipped streams get no pin, so a pin's place in the list can differ from its stream
        // number. ReaderLoop therefore looks pins up by Stream().
        if (m_decode && !FrameDecoder::CanDecode(m_demuxer->StreamType(stream)))
            continue;
        std::u16string name = isVideo ? u"Video" : u"Audio";
        // The count before the increment decides the name: the first picture stream is "Video",
        // the next "Video 2". Sound is numbered separately.
        const int count = isVideo ? video++ : audio++;
        if (count > 0) {
            const std::string digits = std::to_string(count + 1);
            name.append(u" ").append(digits.begin(), digits.end());
        }
        AddPin(std::make_unique<DemuxOutputPin>(this, stream, name, m_decode));
    }
    return m_pins.empty() ? VFW_E_UNKNOWN_FILE_TYPE : S_OK;
}

// Pins hold a plain pointer to their demuxer, so the demuxer is retired along with them instead of
// being freed.
void DemuxFilter::DestroyPins()
{
    for (auto& pin : m_pins)
        m_retiredPins.push_back(std::move(pin));
    m_pins.clear();
    if (m_demuxer)
        m_retiredDemuxers.push_back(std::move(m_demuxer));
}

REFERENCE_TIME DemuxFilter::StopTime() const
{
    return m_stop.load();
}

std::vector<DemuxOutputPin*> DemuxFilter::ConnectedPins()
{
    std::vector<DemuxOutputPin*> pins;
    for (const auto& pin : m_pins)
        if (pin->IsConnected())
            pins.push_back(static_cast<DemuxOutputPin*>(pin.get()));
    return pins;
}

bool DemuxFilter::IsMaster(const DemuxOutputPin* pin)
{
    const std::lock_guard guard(*m_lock);
    const auto connected = ConnectedPins();
    return !connected.empty() && connected.front() == pin;
}

HRESULT DemuxFilter::Pause()
{
    const std::lock_guard guard(*m_lock);
    // Noted before CSource::Pause changes the state. Pausing a running filter is not a start and
    // leaves the queues and the reader alone.
    const bool starting = m_state == State_Stopped;
    if (starting && m_demuxer) {
        for (DemuxOutputPin* pin : ConnectedPins())
            pin->ClearQueue();
        // The first start from the beginning needs no seek. Later starts do, because the reader
        // has moved the demuxer on, or because a seek while stopped only recorded the position.
        if (!m_atStart)
            (void)m_demuxer->Seek(m_segmentStart);
        m_atStart = false;
    }
    const HRESULT hr = CSource::Pause();
    if (SUCCEEDED(hr) && starting && m_demuxer)
        StartReader();
    return hr;
}

HRESULT DemuxFilter::Stop()
{
    const std::lock_guard guard(*m_lock);
    // The reader may be waiting in Push on a full queue; the stop flag ends that wait whether or
    // not the pin takes another packet.
    StopReader();
    return CSource::Stop();
}

HRESULT DemuxFilter::Seek(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    const std::lock_guard guard(*m_lock);
    if (!m_demuxer)
        return E_UNEXPECTED;
    // A relative stop counts from the current one, or from the duration if none is set: with a
    // duration of 600,000,000 and no stop, -100,000,000 gives 500,000,000.
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    if (stop && stopHow == AM_SEEKING_AbsolutePositioning)
        m_stop = *stop;
    else if (stop && stopHow == AM_SEEKING_RelativePositioning)
        m_stop = (m_stop >= 0 ? m_stop.load() : m_demuxer->Duration()) + *stop;
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    // A call that sets only the stop position ends here, without flushing or moving the pins.
    if (!current || (how != AM_SEEKING_AbsolutePositioning && how != AM_SEEKING_RelativePositioning))
        return S_OK;
    REFERENCE_TIME position = *current;
    if (how == AM_SEEKING_RelativePositioning)
        position += m_segmentStart;
    // With a duration of 600,000,000, a position of 700,000,000 becomes 600,000,000 and -5 becomes
    // 0. The inner maximum keeps the upper bound from falling below 0, for which std::clamp is
    // undefined.
    position = std::clamp<REFERENCE_TIME>(position, 0, std::max<REFERENCE_TIME>(m_demuxer->Duration(), 0));
    // No threads run while stopped, so the position is only recorded and the next Pause moves the
    // demuxer.
    if (m_state == State_Stopped) {
        m_segmentStart = position;
        m_atStart = false;
        return S_OK;
    }
    const auto pins = ConnectedPins();
    // The flush comes first, as it frees pin threads that are blocked in a delivery downstream;
    // otherwise parking them could wait without end.
    for (DemuxOutputPin* pin : pins)
        (void)pin->DeliverBeginFlush();
    StopReader();
    for (DemuxOutputPin* pin : pins)
        (void)pin->Park();
    // Reader and pins are both at rest now, so the queues, the decoders and the demuxer can be
    // changed without either of them using old data.
    for (DemuxOutputPin* pin : pins)
        pin->ClearQueue();
    m_segmentStart = position;
    const HRESULT hr = m_demuxer->Seek(position);
    for (DemuxOutputPin* pin : pins)
        (void)pin->DeliverEndFlush();
    // The flush has ended on each pin before new packets flow. Resumed pins then begin with
    // OnThreadStartPlay, which announces the new segment.
    StartReader();
    for (DemuxOutputPin* pin : pins)
        (void)pin->Resume();
    // The pins are set going again even if the demuxer could not seek; the caller still gets its
    // failure.
    return hr;
}

void DemuxFilter::NotifyQueueSpace()
{
    m_readerWake.notify_all();
}

void DemuxFilter::StartReader()
{
    {
        const std::lock_guard guard(m_readerLock);
        // Cleared before the thread exists, or the new reader would find the flag of the last stop
        // at its first wait.
        m_stopReader = false;
    }
    // The pins are taken here, under the filter lock the caller holds: the
    // reader never takes that lock, as a seek holds it while joining the reader.
    m_reader = std::thread([this, pins = ConnectedPins()] { ReaderLoop(pins); });
}

void DemuxFilter::StopReader()
{
    {
        const std::lock_guard guard(m_readerLock);
        m_stopReader = true;
    }
    m_readerWake.notify_all();
    // There may be no thread, as on a stop without a run or in the destructor, and joining such a
    // one would throw.
    if (m_reader.joinable())
        m_reader.join();
}

void DemuxFilter::ReaderLoop(const std::vector<DemuxOutputPin*>& pins)
{
    const auto pinOf = [&](int stream) -> DemuxOutputPin* {
        for (DemuxOutputPin* pin : pins)
            if (pin->Stream() == stream)
                return pin;
        return nullptr;
    };
    // Read once for the whole loop, so a changed stop position applies from the next start of the
    // reader.
    const REFERENCE_TIME stop = m_stop.load();
    std::size_t ended = 0;
    // Stops reading as soon as each pin has passed the stop position. With no connected pins it
    // does not read at all.
    while (ended < pins.size()) {
        DemuxPacket packet;
        const HRESULT hr = m_demuxer->Read(packet);
        if (hr != S_OK)
            break; // the end, or a damaged file: both end every stream
        DemuxOutputPin* pin = pinOf(packet.stream);
        // Packets of unconnected streams, and those of streams that are already done, are read and
        // dropped so that the others can go on.
        if (!pin || pin->EndQueued())
            continue;
        if (stop >= 0 && packet.hasStart && packet.start >= stop) {
            // Past the stop position: this stream is done.
            if (!pin->Push(DemuxPacket{}, m_stopReader, m_readerLock, m_readerWake))
                return;
            // The stop itself is excluded: with a stop of 100,000,000, a packet that starts
            // exactly there ends its stream. Other streams are read on until they get there too.
            ++ended;
            continue;
        }
        if (!pin->Push(std::move(packet), m_stopReader, m_readerLock, m_readerWake))
            return;
    }
    // After the end of the file or a read error, the pins that have no end mark yet get one, since
    // their threads would otherwise wait in Pop for packets that never come.
    for (DemuxOutputPin* pin : pins)
        if (!pin->EndQueued() && !pin->Push(DemuxPacket{}, m_stopReader, m_readerLock, m_readerWake))
            return;
}

} // namespace platform
