#pragma once

#include "platform/image/DecodeWire.h"
#include "platform/image/WorkerKind.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <type_traits>

// What a job hands its handler: the outside bytes, read into the worker's
// memory, or the file itself, as an open descriptor.
struct WorkerInput {
    std::span<const std::uint8_t> bytes;
    int file = -1;
};

// What a handler answers: a small answer, and the big part (pixels, frames)
// appended to a memory file that goes back with it.
class WorkerReply {
public:
    WorkerReply() = default;
    ~WorkerReply();
    WorkerReply(const WorkerReply&) = delete;
    WorkerReply& operator=(const WorkerReply&) = delete;

    std::span<std::uint8_t> Answer() { return m_answer; }
    template <class T>
    void SetAnswer(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= decodewire::kMaxAnswer);
        std::memcpy(m_answer, &value, sizeof value);
        m_answerBytes = sizeof value;
    }
    // False when no memory file can take them.
    [[nodiscard]] bool AppendData(std::span<const std::uint8_t> bytes);

    std::uint32_t AnswerBytes() const { return m_answerBytes == 0 ? sizeof m_answer : m_answerBytes; }
    std::uint64_t DataBytes() const { return m_dataBytes; }
    // The memory file, handed over to the caller, or -1.
    int TakeData();

private:
    std::uint8_t m_answer[decodewire::kMaxAnswer] = {};
    std::uint32_t m_answerBytes = 0;
    int m_data = -1;
    std::uint64_t m_dataBytes = 0;
};

// Does one job of its kind: true when it did, false when it refused the
// input (the answer still goes back).
using WorkerHandler =
    std::function<bool(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)>;

// The serving side of DecodeWorkerPool, the whole of the tulkdecode program:
// it shuts itself off from the network, then does one job after another from
// the socket with the handler of its kind, each under kernel limits of its
// own (address space, CPU seconds), and answers each. A handler that runs
// past a limit ends the process; the pool starts another.
class DecodeWorker {
public:
    explicit DecodeWorker(int socket) : m_socket(socket) {}

    void Serve(WorkerKind kind, WorkerHandler handler);
    // Serves until the pool closes its end; the process's exit status.
    int Run();

private:
    bool Answer(const decodewire::Request& request, int input);

    int m_socket;
    std::map<std::uint32_t, WorkerHandler> m_handlers;
};
