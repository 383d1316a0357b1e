/*
 * Builds a source with one output pin that plays a list of steps as media samples. FillBuffer, run
 * by the stream's thread, turns the step at m_next into a sample and moves on. A gate with its own
 * mutex and condition variable lets a test hold that thread between samples. ScriptedSource adds
 * no state of its own and reaches the stream through its first pin.
 */
#include "tests/support/ScriptedSource.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tulk::test {

using namespace platform;

namespace {

const CLSID kScriptedSourceClass = {0x0D0E0A0C, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class ScriptedStream : public CSourceStream {
public:
    ScriptedStream(CSource* filter, std::recursive_mutex* lock, const CMediaType& type,
                   std::vector<ScriptedSource::Step> steps, int buffers)
        : CSourceStream(filter, lock, u"Out"), m_offered(type), m_steps(std::move(steps)), m_buffers(buffers)
    {
    }

    HRESULT GetMediaType(int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = m_offered;
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        ALLOCATOR_PROPERTIES wanted = *request;
        wanted.cBuffers = m_buffers;
        // Asks for at least 64 bytes and otherwise for the longest step, since FillBuffer writes
        // step.length bytes without looking at the buffer's size. Steps of 1, 200 and 80 bytes ask
        // for 200.
        wanted.cbBuffer = 64;
        for (const auto& step : m_steps)
            wanted.cbBuffer = std::max(wanted.cbBuffer, step.length);
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(&wanted, &actual);
    }

    // Frees a FillBuffer that waits at a closed gate without opening the gate. The flag stays set
    // until OnThreadStartPlay, so further fills fail at once instead of waiting again.
    void WakeFill() override
    {
        {
            const std::lock_guard guard(m_gateLock);
            m_woken = true;
        }
        m_gateChanged.notify_all();
    }

    void SetGate(bool open)
    {
        {
            const std::lock_guard guard(m_gateLock);
            m_open = open;
        }
        m_gateChanged.notify_all();
    }

    HRESULT OnThreadStartPlay() override
    {
        {
            const std::lock_guard guard(m_gateLock);
            // A wake left over from an earlier run would make the first fill answer
            // VFW_E_WRONG_STATE. m_next is not reset, so a new run goes on with the step after the
            // last one filled.
            m_woken = false;
        }
        return DeliverNewSegment(0, 0x7FFFFFFFFFFFFFFF, 1.0);
    }

    HRESULT FillBuffer(IMediaSample* sample) override
    {
        {
            std::unique_lock lock(m_gateLock);
            m_gateChanged.wait(lock, [this] { return m_open || m_woken; });
            // A wake wins even over an open gate. m_next has not moved yet, so the step is not
            // lost.
            if (m_woken)
                return VFW_E_WRONG_STATE;
        }
        const std::size_t next = m_next.load();
        if (next >= m_steps.size())
            return S_FALSE;
        const ScriptedSource::Step& step = m_steps[next];
        // Leaves m_next where it is: Filled does not count the failing step, and another call
        // would meet it again.
        if (step.fail)
            return E_FAIL;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::memset(data, step.firstByte, static_cast<std::size_t>(step.length));
        sample->SetActualDataLength(step.length);
        REFERENCE_TIME start = step.start;
        REFERENCE_TIME stop = step.stop;
        if (step.timed)
            sample->SetTime(&start, &stop);
        sample->SetSyncPoint(1);
        sample->SetDiscontinuity(next == 0 || step.discontinuity);
        // Moved on last, so Filled counts a sample only once all its fields are set. It may not
        // have been delivered by then.
        m_next = next + 1;
        return S_OK;
    }

    int Filled() const { return static_cast<int>(m_next.load()); }

private:
    CMediaType m_offered;
    std::vector<ScriptedSource::Step> m_steps;
    int m_buffers;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    bool m_open = true;
    bool m_woken = false;
};

} // namespace

ScriptedSource::ScriptedSource(const CMediaType& type, std::vector<Step> steps, int buffers)
    : CSource(kScriptedSourceClass)
{
    AddPin(std::make_unique<ScriptedStream>(this, m_lock, type, std::move(steps), buffers));
}

int ScriptedSource::Filled() const
{
    // The cast holds because the constructor adds a ScriptedStream as the first pin.
    return static_cast<const ScriptedStream*>(m_pins.front().get())->Filled();
}

void ScriptedSource::SetGate(bool open)
{
    static_cast<ScriptedStream*>(m_pins.front().get())->SetGate(open);
}

ScriptedSource* MakeScriptedSource(const CMediaType& type, std::vector<ScriptedSource::Step> steps, int buffers)
{
    auto* source = new ScriptedSource(type, std::move(steps), buffers);
    source->NonDelegatingAddRef();
    return source;
}

std::vector<ScriptedSource::Step> EvenSteps(int count, REFERENCE_TIME period)
{
    std::vector<ScriptedSource::Step> steps;
    // Each stop is the next start: three steps of period 10 run 0 to 10, 10 to 20 and 20 to 30.
    // FillBuffer's memset keeps only the low byte, so step 256 carries 0 again.
    for (int i = 0; i < count; ++i)
        steps.push_back({i * period, (i + 1) * period, i, true});
    return steps;
}

} // namespace tulk::test
