#include "adbanner/support/NamedMutex.h"

#include "platform/AppFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    return platform::ConfigFolder();
}

} // namespace

std::unique_ptr<NamedMutexHandle> createNamedMutex(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return nullptr;
    const std::filesystem::path folder = LockFolder();
    std::error_code error;
    if (!platform::CreatePrivateFolder(folder, error))
        return nullptr;
    const std::filesystem::path file = folder / (name + ".lock");
    // Close-on-exec: a child that inherited the descriptor would keep the mark alive.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // Each open has its own lock, so a second holder in this very process is
    // refused as well as one in another.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto handle = std::make_unique<NamedMutexHandle>();
    handle->fd = fd;
    return handle;
}

void closeNamedMutex(NamedMutexHandle* handle)
{
    if (handle && handle->fd >= 0) {
        ::close(handle->fd);
        handle->fd = -1;
    }
}

NamedMutexHolder::NamedMutexHolder(std::unique_ptr<NamedMutexHandle> handle)
    : m_handle(std::move(handle))
{
}

NamedMutexHolder::~NamedMutexHolder()
{
    closeNamedMutex(m_handle.get());
}
