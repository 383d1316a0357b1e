#include "platform/image/DecodeWorkerPool.h"

#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWire.h"
#include "platform/PositionalRead.h"
#include "platform/image/ImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

std::atomic<DecodeWorkerPool*> g_current{nullptr};

// The descriptor a worker reads its requests from.
constexpr int kWorkerSocket = 3;
// The kernel bounds a worker's CPU seconds; the wall clock ends one that
// waits outside the CPU. It gives a loaded machine room: four times the CPU
// seconds and this much more, so that a busy machine fails no genuine picture.
constexpr int kWallTimesCpu = 4;
constexpr int kWallSlackSeconds = 4;
// How often the sanitized builds' watchdog looks at a worker's memory.
constexpr int kWatchStepMs = 50;
// A sanitized worker's resident memory beyond this is an overrun: room for a
// decode's budget, the sanitizers' shadow and quarantine, and the program.
constexpr std::uint64_t kSanitizedResidentLimit = std::uint64_t{1} << 30;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

std::uint64_t ResidentBytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

struct DecodeWorkerPool::Worker {
    pid_t pid = -1;
    int socket = -1;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Ends the process, whatever it is doing: a worker holds nothing of the
    // program's that a kill could leave half done.
    ~Worker()
    {
        if (socket >= 0)
            close(socket);
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

DecodeWorkerPool::DecodeWorkerPool(std::string workerPath, int workers)
    : m_workerPath(std::move(workerPath)), m_limit(std::max(1, workers))
{
}

DecodeWorkerPool::~DecodeWorkerPool() = default;

// The program's current pool, exported for the modules it loads.
extern "C" __attribute__((visibility("default"))) DecodeWorkerPool* TulkCurrentDecodeWorkerPool() noexcept
{
    return g_current.load(std::memory_order_acquire);
}

DecodeWorkerPool* DecodeWorkerPool::Current() noexcept
{
    if (DecodeWorkerPool* const pool = g_current.load(std::memory_order_acquire))
        return pool;
    // A module that keeps a copy of the image layer of its own (the media
    // plug-in) asks the program for its pool: the program exports its
    // symbols, and the copy's own function is hidden inside the module.
    using Getter = DecodeWorkerPool* (*)() noexcept;
    static const auto program = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "TulkCurrentDecodeWorkerPool"));
    return program && program != &TulkCurrentDecodeWorkerPool ? program() : nullptr;
}

DecodeWorkerPool::Scope::Scope(DecodeWorkerPool& pool) noexcept
    : m_previous(g_current.exchange(&pool, std::memory_order_acq_rel))
{
}

DecodeWorkerPool::Scope::~Scope()
{
    g_current.store(m_previous, std::memory_order_release);
}

std::vector<pid_t> DecodeWorkerPool::Workers() const
{
    const std::lock_guard guard(m_lock);
    return m_running;
}

std::unique_ptr<DecodeWorkerPool::Worker> DecodeWorkerPool::Start() const
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    // dup2 onto the same number would keep close-on-exec.
    const Descriptor moved(theirs.Get() == kWorkerSocket ? fcntl(theirs.Get(), F_DUPFD_CLOEXEC, kWorkerSocket + 1)
                                                         : -1);
    const int child = moved.Get() >= 0 ? moved.Get() : theirs.Get();
    if (child == kWorkerSocket)
        return nullptr;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return nullptr;
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(m_workerPath.c_str()), nullptr};
    const bool spawned = posix_spawn_file_actions_adddup2(&actions, child, kWorkerSocket) == 0
        && posix_spawn(&pid, m_workerPath.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return nullptr;
    auto worker = std::make_unique<Worker>();
    worker->pid = pid;
    worker->socket = ours.Release();
    return worker;
}

std::unique_ptr<DecodeWorkerPool::Worker> DecodeWorkerPool::Acquire()
{
    {
        std::unique_lock lock(m_lock);
        m_idle.wait(lock, [this] { return !m_free.empty() || m_busy < m_limit; });
        ++m_busy;
        if (!m_free.empty()) {
            std::unique_ptr<Worker> worker = std::move(m_free.back());
            m_free.pop_back();
            return worker;
        }
    }
    std::unique_ptr<Worker> worker = Start();
    const std::lock_guard guard(m_lock);
    if (worker)
        m_running.push_back(worker->pid);
    else
        --m_busy;
    m_idle.notify_one();
    return worker;
}

void DecodeWorkerPool::Release(std::unique_ptr<Worker> worker, bool broken)
{
    std::unique_ptr<Worker> ended;
    {
        const std::lock_guard guard(m_lock);
        --m_busy;
        if (broken) {
            m_running.erase(std::remove(m_running.begin(), m_running.end(), worker->pid), m_running.end());
            ended = std::move(worker);
        } else {
            m_free.push_back(std::move(worker));
        }
    }
    m_idle.notify_one();
    // `ended` is killed and reaped here, outside the lock.
}

bool DecodeWorkerPool::Decode(ImageType type, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                              Bitmap32& bitmap, ImageInfo& info)
{
    bitmap.Clear();
    // A worker that died while idle (killed from outside) never took the
    // request: the next worker gets it. One that took it failed on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<Worker> worker = Acquire();
        if (!worker)
            return false;
        bool broken = false;
        bool unsent = false;
        const bool decoded = Run(*worker, type, bytes, limits, bitmap, info, broken, unsent);
        Release(std::move(worker), broken);
        if (decoded)
            return true;
        bitmap.Clear();
        if (!unsent)
            return false;
    }
    return false;
}

bool DecodeWorkerPool::Run(Worker& worker, ImageType type, std::span<const std::uint8_t> bytes,
                           const DecodeLimits& limits, Bitmap32& bitmap, ImageInfo& info, bool& broken,
                           bool& unsent) const
{
    const Descriptor input(decodewire::MemoryFile("tulk-picture", bytes.data(), bytes.size()));
    if (input.Get() < 0)
        return false;
    // A worker that ended while it waited (killed from outside) shows the
    // end of its socket: it never takes this request.
    pollfd gone{worker.socket, POLLIN, 0};
    if (poll(&gone, 1, 0) != 0) {
        broken = unsent = true;
        return false;
    }
    decodewire::Request request;
    request.type = static_cast<std::int32_t>(type);
    request.maxPixels = limits.maxPixels;
    request.scaleDenominator = limits.scaleDenominator;
    request.fitWidth = limits.fitWidth;
    request.fitHeight = limits.fitHeight;
    request.cpuSeconds = decodewire::CpuSeconds(bytes.size());
    request.bytes = bytes.size();
    if (!decodewire::Send(worker.socket, &request, sizeof request, input.Get())) {
        broken = unsent = true;
        return false;
    }

    // The kernel ends a worker past its CPU seconds; this ends one that
    // waits, and in sanitized builds one whose memory runs away.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::seconds(kWallTimesCpu * request.cpuSeconds + kWallSlackSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            broken = true;
            return false;
        }
        pollfd wait{worker.socket, POLLIN, 0};
        const int step = decodewire::kSanitized ? std::min<int>(kWatchStepMs, static_cast<int>(left.count()))
                                                : static_cast<int>(left.count());
        const int ready = poll(&wait, 1, step);
        if (ready < 0 && errno != EINTR) {
            broken = true;
            return false;
        }
        if (ready > 0)
            break;
        if (decodewire::kSanitized && ResidentBytes(worker.pid) > kSanitizedResidentLimit) {
            broken = true;
            return false;
        }
    }

    decodewire::Reply reply;
    int received = -1;
    const long length = decodewire::Receive(worker.socket, &reply, sizeof reply, received);
    const Descriptor output(received);
    if (length != static_cast<long>(sizeof reply) || reply.magic != decodewire::kReplyMagic) {
        broken = true; // died on the picture, or answered what it never would
        return false;
    }
    // What the header said, also of a picture the reader then refused.
    info.type = static_cast<ImageType>(reply.infoType);
    info.width = reply.infoWidth;
    info.height = reply.infoHeight;
    info.hasAlpha = reply.infoHasAlpha != 0;
    info.grayscale = reply.infoGrayscale != 0;
    info.resolutionX = reply.infoResolutionX;
    info.resolutionY = reply.infoResolutionY;
    if (!reply.decoded)
        return false;
    std::size_t pixelBytes = 0;
    struct stat held {};
    if (output.Get() < 0 || !Bitmap32::ByteSize(reply.width, reply.height, pixelBytes, limits.maxPixels)
        || reply.exifBytes > decodewire::kMaxExif || fstat(output.Get(), &held) != 0
        || static_cast<std::uint64_t>(held.st_size) < pixelBytes + reply.exifBytes) {
        broken = true;
        return false;
    }
    std::vector<std::uint8_t> exif(static_cast<std::size_t>(reply.exifBytes));
    // The pixels are read, never mapped: the worker's end of the file could
    // shrink under a mapping.
    if (!bitmap.CreateZeroed(reply.width, reply.height, limits.maxPixels)
        || !platform::ReadAllAt(output.Get(), bitmap.Row(0), pixelBytes, 0)
        || !platform::ReadAllAt(output.Get(), exif.data(), exif.size(), pixelBytes))
        return false;
    bitmap.SetHasAlpha(reply.hasAlpha != 0);
    bitmap.SetResolution(reply.resolutionX, reply.resolutionY);
    info.exif = std::move(exif);
    return true;
}
