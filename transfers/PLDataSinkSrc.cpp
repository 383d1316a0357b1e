/*
 * Lets one reader follow a picture while it is being written. Writes append at m_written, reads
 * start at m_readPosition, and WaitFor holds the reader back until the bytes it needs are in.
 * m_lock guards the size and both positions, while the sink's notify event does the waking.
 * OpenWithSize has to succeed first: before that, writes store nothing and reads end at once.
 */
#include "transfers/PLDataSinkSrc.h"

#include "core/runtime/PPL_Result.h"
#include "core/threads/PPL_Event.h"

#include <algorithm>
#include <cstring>
#include <new>

PLDataSinkSrc::PLDataSinkSrc()
    : m_wakeUp(PPL_CreateEvent(false, false))
{
    // Every write and every status change fires the notify event, which
    // wakes a waiting reader.
    GetEvent(&m_notify);
    m_cookie = m_notify->SubscribeEvent(m_wakeUp.get());
}

PLDataSinkSrc::~PLDataSinkSrc()
{
    // Unsubscribing comes first, while the reference still holds the event and before the wake-up
    // event is destroyed with the members.
    m_notify->Unsubscribe(m_cookie);
    m_notify->Release();
}

int PLDataSinkSrc::OpenWithSize(std::int64_t size, std::int64_t maxBytes)
{
    const std::lock_guard lock(m_lock);
    // A size of 0 or more marks the sink as opened, so even an empty picture is opened only once.
    if (m_size >= 0 || size < 0 || size > maxBytes)
        return -1;
    // One byte more than asked, so that an empty picture still has a buffer.
    m_buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size) + 1]);
    if (!m_buffer)
        return -1;
    // Set last, so that a failed allocation leaves the sink unopened.
    m_size = size;
    return 0;
}

int PLDataSinkSrc::WriteData(const std::uint8_t* bytes, int n)
{
    // Done on each write as well, so the queued lists do not pile up while no reader is waiting.
    DropPendingNotices();
    if (!bytes || n <= 0)
        return 0;
    const std::lock_guard lock(m_lock);
    // A write is taken whole or not at all: with 8 of 10 bytes in, 2 more fit, but 3 store
    // nothing.
    if (m_size < 0 || n > m_size - m_written)
        return 0;
    std::memcpy(m_buffer.get() + m_written, bytes, static_cast<std::size_t>(n));
    m_written += n;
    return n;
}

void PLDataSinkSrc::DropPendingNotices()
{
    while (ArgList* args = m_notify->PopArgs(m_cookie))
        args->Release();
}

// `end` counts from the start of the buffer, not from the read position: 50 bytes wanted at
// position 100 make it 150.
bool PLDataSinkSrc::WaitFor(std::int64_t end)
{
    for (;;) {
        // The status is read before the count: a transfer sets it after its
        // last write, so a status that left StreamStarted with the bytes
        // still missing means they never come.
        const bool ended = GetStatus() != StreamStarted;
        {
            const std::lock_guard lock(m_lock);
            if (m_size < 0 || end > m_size)
                return false;
            // Tested before `ended`, so bytes that came in before a transfer failed can still be
            // read.
            if (m_written >= end)
                return true;
        }
        if (ended)
            return false;
        (void)m_wakeUp->Wait(PPL_INFINITE);
        DropPendingNotices();
    }
}

const std::uint8_t* PLDataSinkSrc::GetBufferPtr(std::int64_t n)
{
    std::int64_t position = 0;
    {
        // The lock is let go before WaitFor, which takes the same non-recursive mutex.
        const std::lock_guard lock(m_lock);
        position = m_readPosition;
    }
    if (n < 0 || !WaitFor(position + n))
        return nullptr;
    // Usable without the lock: the buffer is never reallocated, and later writes only go behind
    // the bytes already in.
    return m_buffer.get() + position;
}

const std::uint8_t* PLDataSinkSrc::ReadNBytes(std::int64_t n)
{
    const std::uint8_t* bytes = GetBufferPtr(n);
    if (bytes) {
        const std::lock_guard lock(m_lock);
        m_readPosition += n;
    }
    return bytes;
}

const std::uint8_t* PLDataSinkSrc::ReadEverything()
{
    if (!WaitFor(GetSize()))
        return nullptr;
    // The pointer starts at the read position: after ReadNBytes(10), it has the announced size
    // less 10 bytes behind it.
    const std::lock_guard lock(m_lock);
    return m_buffer.get() + m_readPosition;
}

std::size_t PLDataSinkSrc::Read(std::uint8_t* buffer, std::size_t size)
{
    std::int64_t position = 0;
    {
        const std::lock_guard lock(m_lock);
        position = m_readPosition;
    }
    if (size == 0 || !WaitFor(position + 1))
        return 0;
    const std::lock_guard lock(m_lock);
    // At least 1 after the wait, so 0 is returned only for an empty request or at the end of the
    // data. With 1000 bytes in and the position at 200, a read of 4096 gets 800.
    const auto available = static_cast<std::uint64_t>(m_written - m_readPosition);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, available));
    std::memcpy(buffer, m_buffer.get() + m_readPosition, count);
    m_readPosition += static_cast<std::int64_t>(count);
    return count;
}

std::uint64_t PLDataSinkSrc::Length() const
{
    const std::int64_t size = GetSize();
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

std::int64_t PLDataSinkSrc::GetSize() const
{
    const std::lock_guard lock(m_lock);
    return m_size;
}

std::int64_t PLDataSinkSrc::GetWritten() const
{
    const std::lock_guard lock(m_lock);
    return m_written;
}

bool PLDataSinkSrc::IsFull() const
{
    const std::lock_guard lock(m_lock);
    return m_size >= 0 && m_written == m_size;
}
