#pragma once

#include <memory>
#include <string>

// A machine-wide mark that a job runs: while one holder of a name lives,
// every further createNamedMutex of that name is refused, in this process
// and in any other of the user's. The mark is an flock on the lock file
// "<name>.lock" in $XDG_RUNTIME_DIR (else the configuration folder), so it
// ends when its holder closes it or its process ends, however it ends.
struct NamedMutexHandle {
    int fd = -1;
};

// The held mark, or null when another holder has it or the lock file cannot
// be made (a name that is no plain file name included); callers take both
// as "already running".
std::unique_ptr<NamedMutexHandle> createNamedMutex(const std::string& name);
// Ends the mark; the handle itself stays with its owner.
void closeNamedMutex(NamedMutexHandle* handle);

// Owns a held mark and ends it when destroyed.
class NamedMutexHolder {
public:
    explicit NamedMutexHolder(std::unique_ptr<NamedMutexHandle> handle);
    virtual ~NamedMutexHolder();
    NamedMutexHolder(const NamedMutexHolder&) = delete;
    NamedMutexHolder& operator=(const NamedMutexHolder&) = delete;

private:
    std::unique_ptr<NamedMutexHandle> m_handle;
};
