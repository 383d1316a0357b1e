#pragma once

#include "platform/image/ImageType.h"
#include "platform/image/WorkerKind.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

class Bitmap32;
class WorkerData;
struct DecodeLimits;
struct ImageInfo;

// One job for a decode worker: its kind, its small arguments, and the
// outside bytes it reads, or the file itself where it is too big to copy.
struct WorkerJob {
    WorkerKind kind = WorkerKind::Picture;
    // A trivially copyable struct's bytes, at most decodewire::kMaxArguments.
    std::span<const std::uint8_t> arguments;
    std::span<const std::uint8_t> input;
    // Where `input` is the start of a file the caller holds open, that file
    // goes in its place, read by the worker rather than copied for it.
    int inputFile = -1;
    // Or an open read-only descriptor, passed to the worker as it is (the
    // two share its offset: read it at offsets).
    int file = -1;
    // Address space the job may take beyond the worker's own and the input's;
    // 0 is a decode's default budget.
    std::uint64_t memoryBudget = 0;
    // 0: by the size of the input or the file (decodewire::CpuSeconds).
    std::uint32_t cpuSeconds = 0;
};

enum class WorkerOutcome {
    Done,    // the worker did the job
    Refused, // it refused the input; its answer still came
    Failed,  // no worker, or it died, overran a limit or missed its deadline
};

// Decodes outside bytes in a few worker processes of the program's own (the
// tulkdecode program beside it), each held by the kernel: an address-space
// limit of about a decode's budget, CPU seconds by the size of the file, no
// network. Every reader and library allocates and loops its own way, and a
// budget sees only what goes through it; a worker's limits see everything.
// A job's bytes go to a worker and its answer's big part comes back through
// memory files (memfd). A worker that dies, overruns its limits or misses
// its wall-clock deadline is killed and replaced: that job fails as any
// refused input does, and the next one runs in a fresh worker.
//
// Made current for the process with a Scope, ImageDecoder::Decode sends
// every decode through it. Safe from any thread; a caller waits while every
// worker is busy.
class DecodeWorkerPool {
public:
    // At most `workers` processes of the program at `workerPath`, started
    // as decodes need them.
    explicit DecodeWorkerPool(std::string workerPath, int workers = 3);
    ~DecodeWorkerPool();
    DecodeWorkerPool(const DecodeWorkerPool&) = delete;
    DecodeWorkerPool& operator=(const DecodeWorkerPool&) = delete;

    // Runs one job in a worker. The answer (at most decodewire::kMaxAnswer
    // bytes) is filled where the outcome is not Failed; `data`, where given,
    // takes the answer's big part of a job that was Done.
    WorkerOutcome Call(const WorkerJob& job, std::span<std::uint8_t> answer, WorkerData* data = nullptr);

    // Decodes as ImageDecoder::DecodeHere does, in a worker; false, the
    // bitmap empty, where the decoder refuses the bytes or the worker fails.
    // `file`, where not -1, holds the bytes at its start (WorkerJob::inputFile).
    [[nodiscard]] bool Decode(ImageType type, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                              Bitmap32& bitmap, ImageInfo& info, int file = -1);

    // The processes of the workers running now, for a test that kills one.
    std::vector<pid_t> Workers() const;

    // The pool ImageDecoder::Decode uses, or null: decodes run in process.
    // Inside a module loaded by the program, the program's.
    static DecodeWorkerPool* Current() noexcept;

    class Scope {
    public:
        explicit Scope(DecodeWorkerPool& pool) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DecodeWorkerPool* m_previous;
    };

private:
    struct Worker;

    std::unique_ptr<Worker> Acquire();
    void Release(std::unique_ptr<Worker> worker, bool broken);
    std::unique_ptr<Worker> Start() const;
    // One job on one worker; Failed with `broken` set when the worker
    // cannot go on (it died, overran or answered nonsense), and `unsent` too
    // when it was gone before it took the job.
    WorkerOutcome Run(Worker& worker, const WorkerJob& job, std::span<std::uint8_t> answer, WorkerData* data,
                      bool& broken, bool& unsent) const;

    const std::string m_workerPath;
    const int m_limit;
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    std::vector<std::unique_ptr<Worker>> m_free;
    std::vector<pid_t> m_running;
    int m_busy = 0;
};
