#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/LocalServerChannel.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform {

// What COM answers when the server of a call is gone: the call in progress
// failed, or the server is not there for a new one.
inline constexpr HRESULT RPC_S_SERVER_UNAVAILABLE = MakeHresult(0x800706BA);
inline constexpr HRESULT RPC_S_CALL_FAILED = MakeHresult(0x800706BE);
inline constexpr HRESULT CO_E_SERVER_STOPPING = MakeHresult(0x80004030);

// The descriptor a local server finds its end of the channel on, and the
// switch it is started with.
inline constexpr int kLocalServerChannelFd = 3;
inline constexpr const char* kEmbeddingSwitch = "-Embedding";

// One local server program started for one creation, with its end of a
// socketpair as descriptor 3. The process is reaped once it has ended after
// this object went away.
class LocalServerProcess {
public:
    // Starts the program (the LocalServer32 text, a path that may be quoted)
    // with kEmbeddingSwitch; CO_E_SERVER_EXEC_FAILURE when it cannot run.
    static HRESULT Start(const std::string& command, std::unique_ptr<LocalServerProcess>& process);
private:
    struct Started {
        explicit Started() = default;
    };

public:
    // Only Start can name the tag, so only Start makes one.
    LocalServerProcess(Started, pid_t pid, int fd) : m_channel(fd), m_pid(pid) {}
    ~LocalServerProcess();
    LocalServerProcess(const LocalServerProcess&) = delete;
    LocalServerProcess& operator=(const LocalServerProcess&) = delete;

    LocalServerChannel& Channel() { return m_channel; }
    pid_t ProcessId() const { return m_pid; }
    // Ends the process at once; a call waiting on it then fails.
    void Terminate();

private:
    LocalServerChannel m_channel;
    pid_t m_pid;
};

inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHresult(0x80080005);

// {6A1E3C52-8F0B-4B7D-9C2E-5D1A7F3B9E41}: answered by a proxy of a local
// server, so that its owner can end a server that no longer answers.
inline constexpr IID IID_ILocalServerControl = {
    0x6A1E3C52, 0x8F0B, 0x4B7D, {0x9C, 0x2E, 0x5D, 0x1A, 0x7F, 0x3B, 0x9E, 0x41}};
class ILocalServerControl : public IUnknown {
public:
    virtual void Terminate() = 0;
    virtual pid_t ProcessId() = 0;

protected:
    ~ILocalServerControl() = default;
};

} // namespace platform
