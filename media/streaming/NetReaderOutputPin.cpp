/*
 * Carries a received stream's samples and events to the downstream pin through a queue served by a
 * separate delivery thread. The flush and Queue methods take the pin lock, so their items enter
 * the queue in call order, and while the pin is flushing new samples and events are dropped. The
 * queue is made in Active and taken away in Inactive; without one nothing is delivered. A
 * payload's bytes are counted from posting until its item is destroyed, and that count is what the
 * reader's waiting is based on.
 */
#include "media/streaming/NetReaderOutputPin.h"

#include "core/runtime/Log.h"
#include "core/threads/ThreadWorkItem.h"
#include "core/threads/ThreadedDispatch.h"
#include "media/streaming/NetReaderFilter.h"
#include "platform/dshow/AMEvent.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <functional>

using namespace platform;

namespace {

constexpr std::int64_t kBitrateWithoutHint = 100000;
// Queued data the reader lets a pin hold: ten seconds at its rate, and never
// less than a few of the largest samples.
constexpr std::int64_t kMinQueueCap = 4 * NetReaderOutputPin::kBufferSize;

} // namespace

// One step for the delivery thread; its bytes count as queued until it is
// gone, run or discarded.
class NetReaderOutputPin::Item : public ThreadWorkItem {
public:
    Item(NetReaderOutputPin* pin, std::function<void()> work, std::size_t bytes = 0)
        : m_pin(pin), m_work(std::move(work)), m_bytes(bytes)
    {
    }
    ~Item() override { m_pin->Dequeued(m_bytes); }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void Run() override { m_work(); }
    std::size_t Bytes() const { return m_bytes; }

private:
    NetReaderOutputPin* m_pin;
    std::function<void()> m_work;
    std::size_t m_bytes;
};

// The media type record is copied into m_offered and then freed, so the caller must not touch it
// afterwards.
NetReaderOutputPin::NetReaderOutputPin(NetReaderFilter* filter, std::recursive_mutex* filterLock, int index,
                                       AM_MEDIA_TYPE* type, std::uint32_t bitrate,
                                       const media_packets::StreamHeader& header)
    : CBaseOutputPin(filter, filterLock, u"CVadroNetReaderOutputPin"), m_reader(filter), m_index(index),
      m_offered(*type), m_bitrate(bitrate), m_seeking(static_cast<IPin*>(this), filter, header)
{
    DeleteMediaType(type);
}

NetReaderOutputPin::~NetReaderOutputPin()
{
    // The queue's items refer to the pin.
    const std::unique_ptr<ThreadedDispatch> queue = [this] {
        // The lock covers only taking the queue out. The local queue is deleted when this body
        // ends, while m_queuedBytes, which the items' destructors change, is still alive; left to
        // member destruction, the queue would go after it.
        const std::lock_guard guard(m_pinLock);
        return std::move(m_queue);
    }();
    if (queue)
        queue->DiscardPending();
}

HRESULT NetReaderOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (object && iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), object);
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT NetReaderOutputPin::CheckMediaType(const CMediaType* type)
{
    return type && *type == m_offered ? S_OK : S_FALSE;
}

HRESULT NetReaderOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_offered;
    return S_OK;
}

HRESULT NetReaderOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // The downstream request can raise these values but not lower them: a request for 1 buffer of
    // 4096 bytes becomes 2 buffers of 1048576.
    request->cBuffers = std::max(request->cBuffers, kBufferCount);
    request->cbBuffer = std::max(request->cbBuffer, kBufferSize);
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than it was asked for. A smaller buffer could not hold the
    // largest sample, so the connection is refused here.
    return actual.cbBuffer < kBufferSize ? E_FAIL : S_OK;
}

HRESULT NetReaderOutputPin::CompleteConnect(IPin* receive)
{
    const HRESULT hr = CBaseOutputPin::CompleteConnect(receive);
    m_reader->ChooseSeekingMaster();
    return hr;
}

HRESULT NetReaderOutputPin::BreakConnect()
{
    const HRESULT hr = CBaseOutputPin::BreakConnect();
    m_reader->ChooseSeekingMaster();
    return hr;
}

HRESULT NetReaderOutputPin::Active()
{
    {
        const std::lock_guard guard(m_pinLock);
        if (!IsConnected())
            return S_OK;
        // An unconnected pin never gets this far, so it has no queue and QueueSample drops its
        // data. A queue that already exists is kept, with what it holds.
        if (!m_queue)
            m_queue = std::make_unique<ThreadedDispatch>();
    }
    return CBaseOutputPin::Active();
}

HRESULT NetReaderOutputPin::Inactive()
{
    std::unique_ptr<ThreadedDispatch> queue;
    {
        const std::lock_guard guard(m_pinLock);
        // Once the lock is released the Queue methods find no queue and post nothing more, and the
        // join below runs without holding the lock.
        queue = std::move(m_queue);
    }
    // Nothing queued runs once the graph stops; deleting the queue joins the
    // delivery thread.
    if (queue) {
        queue->DiscardPending();
        queue.reset();
    }
    return CBaseOutputPin::Inactive();
}

bool NetReaderOutputPin::HasQueue()
{
    const std::lock_guard guard(m_pinLock);
    return m_queue != nullptr;
}

std::int64_t NetReaderOutputPin::EffectiveBitrate() const
{
    return m_bitrate != 0 ? static_cast<std::int64_t>(m_bitrate) : kBitrateWithoutHint;
}

std::int64_t NetReaderOutputPin::QueueCap() const
{
    // Without a hint the target is 100000 * 5 / 8 = 62500 bytes; twice that is below the minimum,
    // so the cap is 4194304. At 8000000 bit/s the target is 5000000 and the cap 10000000.
    return std::max(kMinQueueCap, 2 * TargetBytes());
}

void NetReaderOutputPin::Post(std::unique_ptr<Item> item)
{
    // Counted before posting, because the delivery thread may run and destroy the item before Post
    // returns, and the destructor subtracts the same bytes.
    m_queuedBytes += static_cast<std::int64_t>(item->Bytes());
    // A refused item goes here, its bytes with it.
    (void)m_queue->Post(std::move(item));
}

void NetReaderOutputPin::Dequeued(std::size_t bytes)
{
    // Events carry no bytes, so their end is not reported as a drain.
    if (bytes == 0)
        return;
    // Subtracted before the report, so that a reader checking the count afterwards sees the room.
    m_queuedBytes -= static_cast<std::int64_t>(bytes);
    m_reader->OnPinDrained();
}

void NetReaderOutputPin::SyncQueue()
{
    // The callers hold m_pinLock, so Inactive cannot take the queue and discard this item, which
    // would leave the wait without its signal.
    auto done = std::make_shared<CAMEvent>(true);
    // Refused only once the queue stops, when nothing else runs either.
    if (auto refused = m_queue->Post(std::make_unique<Item>(this, [done] { done->Set(); })))
        return;
    done->Wait();
}

HRESULT NetReaderOutputPin::StartFlush()
{
    const std::lock_guard guard(m_pinLock);
    if (m_flushing)
        return S_FALSE;
    m_flushing = true;
    // BeginFlush goes out on the calling thread, since the delivery thread may be blocked in a
    // downstream call that only the flush releases. The pending items are then dropped and
    // SyncQueue waits out the one that was running, so nothing older than the flush is delivered
    // after this returns.
    if (!m_downstreamFlushed && m_queue) {
        (void)DeliverBeginFlush();
        m_downstreamFlushed = true;
        m_queue->DiscardPending();
        SyncQueue();
    }
    return S_OK;
}

HRESULT NetReaderOutputPin::FinishFlush()
{
    const std::lock_guard guard(m_pinLock);
    if (!m_flushing)
        return S_FALSE;
    m_flushing = false;
    // EndFlush is sent only to match a BeginFlush this pin delivered. It is waited for, so
    // downstream has left the flush before a later sample can be queued.
    if (m_downstreamFlushed && m_queue) {
        m_downstreamFlushed = false;
        Post(std::make_unique<Item>(this, [this] {
            PPL_LogPrint(0, "Delivering EndFlush: (Pin: %d)", m_index);
            (void)DeliverEndFlush();
        }));
        SyncQueue();
    }
    return S_OK;
}

HRESULT NetReaderOutputPin::QueueEndOfStream()
{
    const std::lock_guard guard(m_pinLock);
    if (m_flushing)
        return S_FALSE;
    if (m_queue) {
        // Set when the event is queued, not when it is delivered. A flush leaves it set; the next
        // queued segment clears it.
        m_endOfStream = true;
        Post(std::make_unique<Item>(this, [this] {
            PPL_LogPrint(0, "Delivering EndOfStream: (Pin: %d)", m_index);
            (void)DeliverEndOfStream();
        }));
    }
    return S_OK;
}

HRESULT NetReaderOutputPin::QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    const std::lock_guard guard(m_pinLock);
    if (m_flushing)
        return S_FALSE;
    if (m_queue) {
        m_endOfStream = false;
        Post(std::make_unique<Item>(this, [this, start, stop, rate] {
            PPL_LogPrint(0, "Delivering NewSegment: (Pin: %d)", m_index);
            (void)DeliverNewSegment(start, stop, rate);
        }));
    }
    return S_OK;
}

HRESULT NetReaderOutputPin::QueueSample(std::vector<std::uint8_t> payload)
{
    const std::lock_guard guard(m_pinLock);
    if (m_flushing)
        return S_FALSE;
    if (!m_queue)
        return S_OK;
    m_hasData = true;
    // Read before the move empties the payload. The count covers the whole payload, sample header
    // included. The shared pointer lets the std::function be copied without copying the bytes.
    const std::size_t bytes = payload.size();
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(payload));
    Post(std::make_unique<Item>(this, [this, shared] { DeliverPayload(*shared); }, bytes));
    return S_OK;
}

void NetReaderOutputPin::DeliverPayload(const std::vector<std::uint8_t>& payload)
{
    // Runs on the delivery thread, where waiting for a free buffer holds up this pin's queue but
    // not the reader. A payload that cannot be unpacked is skipped, and the sample is released
    // either way.
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
        return;
    if (media_packets::DeserializeSample(payload.data(), payload.size(), sample))
        (void)Deliver(sample);
    sample->Release();
}
