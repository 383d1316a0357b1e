#pragma once

#include "core/runtime/PPL_Result.h"
#include "relay/ByteBlock.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The bytes waiting for one connection's socket, in order: pieces of shared
// blocks (packet bodies and received frames as they are) and small writes
// gathered into blocks of its own. One vectored send takes as many pieces as
// the socket will. No lock: the owner serialises the calls.
class GatherQueue {
public:
    // Pieces of blocks no larger than this are copied rather than held: a
    // small body is cheaper to copy than to send as a piece of its own.
    static constexpr std::size_t kCopyBelow = 4096;
    // At most this many pieces go to one send.
    static constexpr std::size_t kMaxPiecesPerSend = 256;

    GatherQueue() = default;
    GatherQueue(const GatherQueue&) = delete;
    GatherQueue& operator=(const GatherQueue&) = delete;

    // n contiguous bytes at the end of the queue, which the caller fills at
    // once, before anything else is appended.
    std::uint8_t* Extend(std::size_t n);
    void AppendCopy(const void* bytes, std::size_t n);
    // The bytes of a block, held until sent (or copied, see kCopyBelow).
    void AppendShared(const RefPtr<ByteBlock>& block, const std::uint8_t* data, std::size_t n);

    bool IsEmpty() const { return m_size == 0; }
    std::size_t GetSize() const { return m_size; }
    std::size_t GetPieceCount() const { return m_pieces.size(); }

    // One send of the front pieces on a non-blocking socket; the bytes sent
    // leave the queue. PPL_OK with `sent`, and `all` true when the socket took
    // every byte offered; PPL_WOULD_BLOCK; or PPL_SOCKET_ERROR.
    PPL_Result SendTo(int socket, std::size_t& sent, bool& all);

private:
    static constexpr std::size_t kScratchSize = 16384;

    struct Piece {
        RefPtr<ByteBlock> block;
        const std::uint8_t* data;
        std::size_t length;
    };

    void Consume(std::size_t n);

    std::deque<Piece> m_pieces;
    // Where copies and Extend go; reused once no piece refers to it.
    RefPtr<ByteBlock> m_scratch;
    std::size_t m_scratchUsed = 0;
    std::size_t m_size = 0;
};
