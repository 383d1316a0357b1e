#pragma once

#include "core/live/ArgList.h"
#include "core/text/Guid.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/RateMeter.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

// What a transfer stores as the status of its sink or source.
enum StreamStatus : int {
    StreamStarted = 0,
    StreamDropped = 4,
    StreamCompleted = 6,
    StreamFailed = 7,
};

// What sinks and sources share: the transfer's key and status, the byte
// total, the rate, the reference count and the notify event, which fires
// with the stream's own address (a Self*) on every write, read and status
// change. One transfer thread writes or reads at a time; any thread may hold
// references, read the counters and ask for the rate.
template <class Self>
class CLiveDataStream {
public:
    CLiveDataStream(const CLiveDataStream&) = delete;
    CLiveDataStream& operator=(const CLiveDataStream&) = delete;

    long AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    long Release()
    {
        const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete static_cast<Self*>(this);
        return count;
    }

    // Keeps at most 32 characters.
    void SetKey(const char* key) { m_key.SetText(key); }
    // Copies the key and its terminator into 33 bytes.
    void GetKey(char* out) const { std::memcpy(out, m_key.text, sizeof m_key.text); }

    void SetStatus(int status)
    {
        // Release and acquire: a reader that sees the final status also sees
        // every byte and count stored before it, on any processor.
        m_status.store(status, std::memory_order_release);
        Notify();
    }
    int GetStatus() const { return m_status.load(std::memory_order_acquire); }
    std::int64_t GetTotal() const { return m_total.load(std::memory_order_acquire); }

    // The stream a list of the notify event names.
    static Self* NotifiedStream(const ArgList& args) { return args.Get<Self*>(0); }

    // The notify event with a reference for the caller; true.
    bool GetEvent(CLiveEvent** out) const
    {
        m_event->AddRef();
        *out = m_event.get();
        return true;
    }

    // Bytes per second over the last seconds.
    double GetRate()
    {
        const std::lock_guard lock(m_rateMutex);
        return m_rate.GetRate();
    }

protected:
    CLiveDataStream()
        : m_event(MakeRefCounted<CLiveEvent>())
    {
    }
    ~CLiveDataStream() = default;

    void Count(std::int64_t stored, int offered)
    {
        m_total.fetch_add(stored, std::memory_order_release);
        const std::lock_guard lock(m_rateMutex);
        m_rate.AddBytes(offered);
    }
    void SetTotal(std::int64_t total) { m_total.store(total, std::memory_order_release); }
    void Notify()
    {
        ArgList args;
        args.AddValue(static_cast<Self*>(this));
        m_event->Fire(args);
    }

private:
    RefPtr<CLiveEvent> m_event;
    std::atomic<std::int64_t> m_total{0};
    std::atomic<int> m_status{StreamStarted};
    std::atomic<long> m_refCount{1};
    GuidKey m_key;
    // The meter has no lock of its own; the display thread asks for the
    // rate while the transfer thread counts.
    std::mutex m_rateMutex;
    PPL_RateMeter m_rate;
};
