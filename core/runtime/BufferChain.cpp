/*
 * Queues bytes in a list of malloc'ed chunks, where a chunk's unread bytes lie between its read
 * and write offsets. Append writes at the back, Consume advances the front and frees used-up
 * chunks through PopFront, and Coalesce copies bytes from later chunks into the first so that
 * PeekFront can show them in one piece. m_unread is the sum over the chunks, so moving bytes
 * between them leaves it alone.
 */
#include "core/runtime/BufferChain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

PPL_BufferChain::~PPL_BufferChain()
{
    while (!m_chunks.empty())
        PopFront();
}

void PPL_BufferChain::PopFront()
{
    Chunk& front = m_chunks.front();
    m_unread -= front.Unread();
    std::free(front.data);
    m_chunks.pop_front();
}

bool PPL_BufferChain::Append(const void* bytes, std::size_t n)
{
    const char* src = static_cast<const char*>(bytes);
    const std::size_t room = m_chunks.empty() ? 0 : m_chunks.back().Free();
    const std::size_t intoLast = std::min(n, room);
    const std::size_t left = n - intoLast;
    // The new chunk is allocated first so that a failure leaves the chain as it was.
    Chunk chunk;
    if (left > 0) {
        // With 100 bytes free in the last chunk, appending 5000 makes a new chunk of 4900, while
        // appending 300 leaves 200 over and makes one of 4096.
        chunk.capacity = std::max(left, kMinChunk);
        chunk.data = static_cast<char*>(std::malloc(chunk.capacity));
        if (!chunk.data)
            return false;
    }
    if (intoLast > 0) {
        Chunk& last = m_chunks.back();
        std::memcpy(last.data + last.write, src, intoLast);
        last.write += intoLast;
    }
    if (left > 0) {
        std::memcpy(chunk.data, src + intoLast, left);
        chunk.write = left;
        m_chunks.push_back(chunk);
    }
    m_unread += n;
    return true;
}

const char* PPL_BufferChain::PeekFront(std::size_t& length) const
{
    if (m_chunks.empty()) {
        length = 0;
        return nullptr;
    }
    const Chunk& front = m_chunks.front();
    length = front.Unread();
    return front.data + front.read;
}

bool PPL_BufferChain::CopyOut(void* destination, std::size_t n) const
{
    char* dst = static_cast<char*>(destination);
    std::size_t left = n;
    for (const Chunk& chunk : m_chunks) {
        if (left == 0)
            break;
        const std::size_t take = std::min(left, chunk.Unread());
        std::memcpy(dst, chunk.data + chunk.read, take);
        dst += take;
        left -= take;
    }
    // On false the destination has already received the bytes that were held.
    return left == 0;
}

bool PPL_BufferChain::Consume(std::size_t n)
{
    std::size_t left = n;
    while (!m_chunks.empty() && left > 0) {
        Chunk& front = m_chunks.front();
        if (front.Unread() > left) {
            front.read += left;
            m_unread -= left;
            left = 0;
        } else {
            left -= front.Unread();
            PopFront();
        }
    }
    // Chunks that Coalesce emptied must not become the front, or PeekFront
    // would show 0 bytes while the chain still holds data.
    while (!m_chunks.empty() && m_chunks.front().Unread() == 0 && m_unread > 0)
        PopFront();
    // Emptied chunks may still be listed when nothing is unread; freeing them lets PeekFront
    // answer null.
    if (m_unread == 0) {
        while (!m_chunks.empty())
            PopFront();
    }
    return m_unread > 0;
}

bool PPL_BufferChain::Coalesce(std::size_t n)
{
    const std::size_t want = std::min(n, m_unread);
    if (m_chunks.empty() || want == 0)
        return true;
    Chunk& first = m_chunks.front();
    if (first.Unread() >= want)
        return true;
    // Bytes already read are not shifted down, so the wanted ones end at read + want. With read
    // 4000, write and capacity 4096 and want 200, the end is 4200: the chunk grows to 4296 and 104
    // bytes are copied in. Growing may move the data, which invalidates a pointer from PeekFront.
    if (first.read + want >= first.capacity) {
        char* grown = static_cast<char*>(std::realloc(first.data, first.capacity + want));
        if (!grown)
            return false;
        first.data = grown;
        first.capacity += want;
    }
    for (auto it = std::next(m_chunks.begin()); it != m_chunks.end() && first.Unread() < want; ++it) {
        const std::size_t take = std::min(want - first.Unread(), it->Unread());
        std::memcpy(first.data + first.write, it->data + it->read, take);
        first.write += take;
        it->read += take;
    }
    return true;
}
