/*
 * Sends and receives whole messages over a socket, each with at most one descriptor attached, and
 * makes memory files whose descriptors can travel that way. Both directions retry when a signal
 * interrupts the call. A descriptor that Receive or MemoryFile returns is the caller's to close.
 */
#include "platform/image/DecodeWire.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace decodewire {

bool Send(int socket, const void* message, std::size_t size, int fd)
{
    iovec part{const_cast<void*>(message), size};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // The alignment lets the buffer be accessed as a cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    for (;;) {
        // With MSG_NOSIGNAL a closed peer yields an error instead of a SIGPIPE that could end the
        // process.
        const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        return sent == static_cast<ssize_t>(size);
    }
}

long Receive(int socket, void* message, std::size_t size, int& fd)
{
    fd = -1;
    iovec part{message, size};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    for (cmsghdr* rights = CMSG_FIRSTHDR(&header); got >= 0 && rights; rights = CMSG_NXTHDR(&header, rights)) {
        if (rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS
            && rights->cmsg_len == CMSG_LEN(sizeof(int)) && fd < 0)
            std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    }
    // A message cut short, or with more than it announced, is no message.
    if (got >= 0 && (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        // The descriptor was already installed in this process, so dropping the message must close
        // it.
        if (fd >= 0)
            close(fd);
        fd = -1;
        return -1;
    }
    return static_cast<long>(got);
}

int MemoryFile(const char* name, const std::uint8_t* bytes, std::size_t size)
{
    // Seals can be added later only if allowed here; none is set, and Bitmap32::MapSealedFile
    // refuses a file without them.
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        // Writing at explicit offsets leaves the file position at 0, and a partial write continues
        // from done.
        const ssize_t wrote = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return fd;
}

} // namespace decodewire
