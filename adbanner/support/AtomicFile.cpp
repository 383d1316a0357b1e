/*
 * Writes a file beside its destination and moves it into place with rename. The order is open, any
 * number of writes, then one commit; m_fd, m_temporary and m_failed carry the state between them.
 * A failed write stays recorded in m_failed, so commit discards instead of renaming, and the
 * destructor discards whatever was not committed.
 */
#include "adbanner/support/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Shared by all AtomicFile objects of the process, so two threads writing the same destination
// draw different numbers.
std::atomic<unsigned> g_serial{0};

} // namespace

AtomicFile::AtomicFile(std::string destination)
    : m_destination(std::move(destination))
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open()
{
    discard();
    m_failed = false;
    // Names of this process and a serial number: O_EXCL refuses one that
    // another writer holds, and the next number is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = m_destination + "." + std::to_string(getpid()) + "-" + std::to_string(g_serial++) + ".part";
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_temporary.clear();
    m_failed = true;
    return false;
}

bool AtomicFile::write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (!m_failed && size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_failed = true;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return !m_failed;
}

bool AtomicFile::commit(bool sync)
{
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    const bool synced = !sync || ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Reset before any discard below, which would otherwise close the same descriptor number
    // twice.
    m_fd = -1;
    if (!synced || !closed || std::rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
        discard();
        return false;
    }
    // With the name emptied, the destructor's discard has nothing to unlink.
    m_temporary.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}
