#pragma once

#include "platform/image/ImageType.h"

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
struct DecodeLimits;
struct ImageInfo;

// Decodes pictures in a few worker processes of the program's own (the
// tulkdecode program beside it), each held by the kernel: an address-space
// limit of about a decode's budget, CPU seconds by the size of the file, no
// network. Every reader and library allocates and loops its own way, and a
// budget sees only what goes through it; a worker's limits see everything.
// The picture's bytes go to a worker and its pixels come back through
// memory files (memfd). A worker that dies, overruns its limits or misses
// its wall-clock deadline is killed and replaced: that picture fails as any
// refused picture does, and the next one decodes in a fresh worker.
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

    // Decodes as ImageDecoder::DecodeHere does, in a worker; false, the
    // bitmap empty, where the decoder refuses the bytes or the worker fails.
    [[nodiscard]] bool Decode(ImageType type, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                              Bitmap32& bitmap, ImageInfo& info);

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
    // One request on one worker; false with `broken` set when the worker
    // cannot go on (it died, overran or answered nonsense), and `unsent` too
    // when it was gone before it took the request.
    bool Run(Worker& worker, ImageType type, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
             Bitmap32& bitmap, ImageInfo& info, bool& broken, bool& unsent) const;

    const std::string m_workerPath;
    const int m_limit;
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    std::vector<std::unique_ptr<Worker>> m_free;
    std::vector<pid_t> m_running;
    int m_busy = 0;
};
