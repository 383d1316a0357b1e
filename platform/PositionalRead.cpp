/*
 * Loops over pread, which leaves the descriptor's own file position alone.
 */
#include "platform/PositionalRead.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

bool ReadAllAt(int fd, void* out, std::size_t size, std::uint64_t offset)
{
    auto* next = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        const ssize_t got = pread(fd, next, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early; bytes read before a failure stay in the caller's
        // buffer.
        if (got <= 0)
            return false;
        next += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform
