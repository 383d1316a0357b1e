/*
 * Appended bytes become pieces at the back of a deque, pointing into the caller's block or into a
 * scratch block, and the last piece simply grows when the new bytes follow it in memory. SendTo
 * offers pieces from the front and Consume drops what the socket took. Appends and Consume both
 * adjust m_size, which stays the sum of the piece lengths.
 */
#include "relay/GatherQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

std::uint8_t* GatherQueue::Extend(std::size_t n)
{
    // No queued piece holds the scratch block any more, so its bytes are done with; rewinding
    // earlier would overwrite data still waiting to be sent.
    if (m_scratch && !m_scratch->IsShared())
        m_scratchUsed = 0;
    if (!m_scratch || m_scratch->Capacity() - m_scratchUsed < n) {
        m_scratch = ByteBlock::Make(std::max(kScratchSize, n));
        m_scratchUsed = 0;
    }
    std::uint8_t* at = m_scratch->Data() + m_scratchUsed;
    m_scratchUsed += n;
    m_size += n;
    if (!m_pieces.empty() && m_pieces.back().block == m_scratch && m_pieces.back().data + m_pieces.back().length == at)
        m_pieces.back().length += n;
    else
        m_pieces.push_back({m_scratch, at, n});
    return at;
}

void GatherQueue::AppendCopy(const void* bytes, std::size_t n)
{
    if (n)
        std::memcpy(Extend(n), bytes, n);
}

void GatherQueue::AppendShared(const RefPtr<ByteBlock>& block, const std::uint8_t* data, std::size_t n)
{
    if (n == 0)
        return;
    if (!m_pieces.empty() && m_pieces.back().block == block && m_pieces.back().data + m_pieces.back().length == data) {
        m_pieces.back().length += n;
        m_size += n;
        return;
    }
    if (block->Capacity() < kCopyBelow) {
        AppendCopy(data, n);
        return;
    }
    m_pieces.push_back({block, data, n});
    m_size += n;
}

PPL_Result GatherQueue::SendTo(int socket, std::size_t& sent, bool& all)
{
    sent = 0;
    all = false;
    iovec vector[kMaxPiecesPerSend];
    std::size_t count = 0;
    std::size_t offered = 0;
    for (auto it = m_pieces.begin(); it != m_pieces.end() && count < kMaxPiecesPerSend; ++it, ++count) {
        vector[count].iov_base = const_cast<std::uint8_t*>(it->data);
        vector[count].iov_len = it->length;
        offered += it->length;
    }
    if (count == 0) {
        all = true;
        return PPL_OK;
    }
    msghdr message{};
    message.msg_iov = vector;
    message.msg_iovlen = count;
    ssize_t result;
    do {
        result = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? PPL_WOULD_BLOCK : PPL_SOCKET_ERROR;
    sent = static_cast<std::size_t>(result);
    // Only the pieces offered count: with 300 queued, 256 are offered, and `all` can be true while
    // 44 remain.
    all = sent == offered;
    Consume(sent);
    return PPL_OK;
}

// n must not exceed m_size, or the loop would reach an empty deque. For pieces of 100 and 50
// bytes, n = 120 pops the first and leaves 30 bytes of the second.
void GatherQueue::Consume(std::size_t n)
{
    m_size -= n;
    while (n > 0) {
        Piece& front = m_pieces.front();
        if (front.length > n) {
            front.data += n;
            front.length -= n;
            return;
        }
        n -= front.length;
        m_pieces.pop_front();
    }
}
