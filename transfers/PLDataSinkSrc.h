#pragma once

#include "core/live/LiveDataSink.h"
#include "platform/image/LiveJpegStreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class PPL_Event;

// A one-shot in-memory pipe of a size announced in advance: the network
// writes a picture into it as a download sink while a decoder reads the
// same bytes as a stream source, waiting for those not yet in. The buffer
// never grows: bytes past the announced size are refused. A read waits
// until its bytes are in, or ends with the end of the data when they never
// can come: asked past the announced size, or the sink's status left
// StreamStarted (the transfer completed, failed or was dropped) first.
class PLDataSinkSrc : public CLiveDataSink, public JpegStreamSource {
public:
    PLDataSinkSrc();

    // Allocates the buffer for size bytes, once, before any data comes:
    // 0, or -1 for a size below 0 or above maxBytes, a second call, or
    // memory that cannot be had.
    [[nodiscard]] int OpenWithSize(std::int64_t size, std::int64_t maxBytes);

    // Copies the bytes when they fit within the announced size; answers n,
    // or 0 (nothing stored) for bytes that would pass it.
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override;

    // Wait for n bytes past the read position. GetBufferPtr leaves the
    // position, ReadNBytes moves past them; ReadEverything waits for the
    // announced size and leaves the position. Each answers null at the end
    // of the data.
    [[nodiscard]] const std::uint8_t* GetBufferPtr(std::int64_t n);
    [[nodiscard]] const std::uint8_t* ReadNBytes(std::int64_t n);
    [[nodiscard]] const std::uint8_t* ReadEverything();

    // The stream decoder's read: waits for at least one byte past the read
    // position and hands what is in, up to size; 0 at the end of the data.
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override;
    // The announced size; 0 before it is announced.
    std::uint64_t Length() const override;

    std::int64_t GetSize() const;
    std::int64_t GetWritten() const;
    // Whether the announced size is all in.
    bool IsFull() const;

protected:
    ~PLDataSinkSrc() override;

private:
    // Waits until `end` bytes are in; false when they cannot come.
    [[nodiscard]] bool WaitFor(std::int64_t end);
    // Gives back the lists the notify event queued for the wake-up event;
    // only its signal matters.
    void DropPendingNotices();

    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::int64_t m_size = -1; // -1 until announced
    std::int64_t m_readPosition = 0;
    std::int64_t m_written = 0;
    mutable std::mutex m_lock;
    std::unique_ptr<PPL_Event> m_wakeUp;
    CLiveEvent* m_notify = nullptr; // the sink's own event, with a reference
    std::uint32_t m_cookie = 0;
};
