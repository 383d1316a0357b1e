/*
 * Room for a read comes from the block's free tail, else from sliding the unframed bytes to the
 * front of an unshared block, else from a new block.
 */
#include "relay/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

std::uint8_t* ReceiveBuffer::Prepare(std::size_t frameSize, std::size_t& room)
{
    const std::size_t held = m_end - m_start;
    if (m_block && held == 0 && !m_block->IsShared())
        m_start = m_end = 0;
    const std::size_t needed = std::max(held + kMinRead, frameSize);
    // With m_start at 200000 and 10000 bytes held, needed is at least 75536, which overruns a
    // block of 262144, so the held bytes move.
    if (!m_block || m_start + needed > m_block->Capacity()) {
        if (m_block && !m_block->IsShared() && needed <= m_block->Capacity()) {
            std::memmove(m_block->Data(), m_block->Data() + m_start, held);
        } else {
            // Packets still refer to the old block; the unframed rest moves.
            RefPtr<ByteBlock> fresh = ByteBlock::Make(std::max(kBlockSize, needed));
            if (held)
                std::memcpy(fresh->Data(), m_block->Data() + m_start, held);
            m_block = std::move(fresh);
        }
        m_start = 0;
        m_end = held;
    }
    room = m_block->Capacity() - m_end;
    return m_block->Data() + m_end;
}
