#pragma once

#include <cstddef>
#include <list>

// A byte queue of heap chunks for data that arrives and leaves in pieces of
// different sizes. No lock: the owner serialises the calls.
class PPL_BufferChain {
public:
    PPL_BufferChain() = default;
    ~PPL_BufferChain();
    PPL_BufferChain(const PPL_BufferChain&) = delete;
    PPL_BufferChain& operator=(const PPL_BufferChain&) = delete;

    // Fills the free end of the last chunk, then one new chunk of at least 4096
    // bytes; false (nothing appended) only when memory runs out.
    [[nodiscard]] bool Append(const void* bytes, std::size_t n);
    // The first chunk's unread bytes; null and 0 when the chain is empty.
    const char* PeekFront(std::size_t& length) const;
    // Copies the first n unread bytes without consuming them; false when fewer are held.
    [[nodiscard]] bool CopyOut(void* destination, std::size_t n) const;
    // Drops the first n unread bytes; true when unread bytes remain.
    [[nodiscard]] bool Consume(std::size_t n);
    // Makes the first min(n, unread) bytes contiguous in the first chunk; false
    // (chain unchanged) only when memory runs out.
    [[nodiscard]] bool Coalesce(std::size_t n);
    bool IsEmpty() const { return m_unread == 0; }

    std::size_t GetUnreadCount() const { return m_unread; }
    std::size_t GetChunkCount() const { return m_chunks.size(); }

private:
    static constexpr std::size_t kMinChunk = 4096;

    struct Chunk {
        char* data = nullptr;
        std::size_t capacity = 0;
        std::size_t read = 0;
        std::size_t write = 0;
        std::size_t Unread() const { return write - read; }
        std::size_t Free() const { return capacity - write; }
    };

    void PopFront();

    std::list<Chunk> m_chunks;
    std::size_t m_unread = 0;
};
