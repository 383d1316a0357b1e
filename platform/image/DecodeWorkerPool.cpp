#include "platform/image/DecodeWorkerPool.h"

#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/PictureWork.h"
#include "platform/image/WorkerData.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/PictureBudget.h"
#include "platform/DecodeBudget.h"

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
// A sanitized worker's resident memory beyond this, and what a job's budget
// has above the default, is an overrun: room for a decode's budget, the
// sanitizers' shadow and quarantine, and the program.
constexpr std::uint64_t kSanitizedResidentLimit = std::uint64_t{1} << 30;
// Pixels from this size on are mapped from the worker's answer; a smaller
// copy costs less than a mapping.
constexpr std::size_t kMapPixelsFrom = std::size_t{8} << 20;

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
    if (!ended)
        return;
    ended.reset();
    // The replacement starts now, while the caller reports the failure: a
    // worker's start (loading its libraries) is then off the next job's time.
    std::unique_ptr<Worker> replacement = Start();
    if (!replacement)
        return;
    const std::lock_guard guard(m_lock);
    if (m_busy + static_cast<int>(m_free.size()) >= m_limit)
        return; // others started meanwhile; this one is ended on the way out
    m_running.push_back(replacement->pid);
    m_free.push_back(std::move(replacement));
    m_idle.notify_one();
}

WorkerOutcome DecodeWorkerPool::Call(const WorkerJob& job, std::span<std::uint8_t> answer, WorkerData* data)
{
    if (data)
        data->Reset();
    if (job.arguments.size() > decodewire::kMaxArguments)
        return WorkerOutcome::Failed;
    // A worker that died while idle (killed from outside) never took the
    // job: the next worker gets it. One that took it failed on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<Worker> worker = Acquire();
        if (!worker)
            return WorkerOutcome::Failed;
        bool broken = false;
        bool unsent = false;
        const WorkerOutcome outcome = Run(*worker, job, answer, data, broken, unsent);
        Release(std::move(worker), broken);
        if (outcome != WorkerOutcome::Failed || !unsent)
            return outcome;
    }
    return WorkerOutcome::Failed;
}

bool DecodeWorkerPool::Decode(ImageType type, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                              Bitmap32& bitmap, ImageInfo& info, int file)
{
    bitmap.Clear();
    if (bytes.empty())
        return false;
    PictureArguments arguments;
    arguments.type = static_cast<std::int32_t>(type);
    arguments.scaleDenominator = limits.scaleDenominator;
    arguments.maxPixels = limits.maxPixels;
    arguments.fitWidth = limits.fitWidth;
    arguments.fitHeight = limits.fitHeight;
    WorkerJob job;
    job.kind = WorkerKind::Picture;
    job.arguments = std::span(reinterpret_cast<const std::uint8_t*>(&arguments), sizeof arguments);
    job.input = bytes;
    job.inputFile = file;
    // What the picture's bytes justify: its decode's budget in the worker
    // and the seconds to fill it.
    job.memoryBudget = PictureBudget::ForBytes(type, bytes.size());
    job.cpuSeconds = PictureBudget::CpuSeconds(type, bytes.size());
    PictureAnswer answer;
    WorkerData data;
    const WorkerOutcome outcome =
        Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer), &data);
    if (outcome == WorkerOutcome::Failed)
        return false;
    // What the header said, also of a picture the reader then refused.
    answer.header.To(info);
    if (outcome != WorkerOutcome::Done)
        return false;
    std::size_t pixelBytes = 0;
    if (!Bitmap32::ByteSize(answer.width, answer.height, pixelBytes, limits.maxPixels)
        || answer.exifBytes > kMaxPictureExif || data.Size() < pixelBytes + answer.exifBytes)
        return false;
    std::vector<std::uint8_t> exif(static_cast<std::size_t>(answer.exifBytes));
    // A large picture is mapped from its sealed memory file rather than
    // copied out of it: hundreds of megabytes of a whole picture.
    const bool mapped = pixelBytes >= kMapPixelsFrom
        && bitmap.MapSealedFile(data.File(), answer.width, answer.height, limits.maxPixels);
    if ((!mapped
         && (!bitmap.CreateZeroed(answer.width, answer.height, limits.maxPixels)
             || !data.Read(bitmap.Row(0), pixelBytes, 0)))
        || !data.Read(exif.data(), exif.size(), pixelBytes)) {
        bitmap.Clear();
        return false;
    }
    bitmap.SetHasAlpha(answer.hasAlpha != 0);
    bitmap.SetResolution(answer.resolutionX, answer.resolutionY);
    info.exif = std::move(exif);
    return true;
}

WorkerOutcome DecodeWorkerPool::Run(Worker& worker, const WorkerJob& job, std::span<std::uint8_t> answer,
                                    WorkerData* data, bool& broken, bool& unsent) const
{
    // The outside bytes go in a memory file, unless the file they were read
    // from can go; a file goes as it is.
    const int given = job.file >= 0 ? job.file : job.inputFile;
    const Descriptor copied(given >= 0 ? -1
                                       : decodewire::MemoryFile("tulk-input", job.input.data(), job.input.size()));
    const int input = given >= 0 ? given : copied.Get();
    if (input < 0)
        return WorkerOutcome::Failed;
    // A worker that ended while it waited (killed from outside) shows the
    // end of its socket: it never takes this job.
    pollfd gone{worker.socket, POLLIN, 0};
    if (poll(&gone, 1, 0) != 0) {
        broken = unsent = true;
        return WorkerOutcome::Failed;
    }
    decodewire::Request request;
    request.kind = static_cast<std::uint32_t>(job.kind);
    request.bytes = job.file >= 0 ? 0 : job.input.size();
    std::uint64_t size = job.input.size();
    struct stat file {};
    if (job.file >= 0 && fstat(job.file, &file) == 0)
        size = static_cast<std::uint64_t>(file.st_size);
    request.cpuSeconds = job.cpuSeconds != 0 ? job.cpuSeconds : decodewire::CpuSeconds(size);
    request.memoryBudget = job.memoryBudget;
    request.argumentBytes = static_cast<std::uint32_t>(job.arguments.size());
    std::copy(job.arguments.begin(), job.arguments.end(), request.arguments);
    if (!decodewire::Send(worker.socket, &request, sizeof request, input)) {
        broken = unsent = true;
        return WorkerOutcome::Failed;
    }

    // The kernel ends a worker past its CPU seconds; this ends one that
    // waits, and in sanitized builds one whose memory runs away.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::seconds(kWallTimesCpu * request.cpuSeconds + kWallSlackSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            broken = true;
            return WorkerOutcome::Failed;
        }
        pollfd wait{worker.socket, POLLIN, 0};
        const int step = decodewire::kSanitized ? std::min<int>(kWatchStepMs, static_cast<int>(left.count()))
                                                : static_cast<int>(left.count());
        const int ready = poll(&wait, 1, step);
        if (ready < 0 && errno != EINTR) {
            broken = true;
            return WorkerOutcome::Failed;
        }
        if (ready > 0)
            break;
        if (decodewire::kSanitized
            && ResidentBytes(worker.pid)
                   > kSanitizedResidentLimit
                         + (request.memoryBudget > platform::DecodeBudget::kDefaultLimit
                                ? request.memoryBudget - platform::DecodeBudget::kDefaultLimit
                                : 0)) {
            broken = true;
            return WorkerOutcome::Failed;
        }
    }

    decodewire::Reply reply;
    int received = -1;
    const long length = decodewire::Receive(worker.socket, &reply, sizeof reply, received);
    Descriptor output(received);
    struct stat held {};
    if (length != static_cast<long>(sizeof reply) || reply.magic != decodewire::kReplyMagic
        || reply.answerBytes > decodewire::kMaxAnswer
        || (output.Get() >= 0
            && (fstat(output.Get(), &held) != 0 || static_cast<std::uint64_t>(held.st_size) < reply.dataBytes))) {
        broken = true; // died on the job, or answered what it never would
        return WorkerOutcome::Failed;
    }
    std::fill(answer.begin(), answer.end(), std::uint8_t{0});
    std::copy_n(reply.answer, std::min<std::size_t>(answer.size(), reply.answerBytes), answer.begin());
    if (!reply.done)
        return WorkerOutcome::Refused;
    if (data)
        data->Reset(output.Get() >= 0 ? output.Release() : -1, reply.dataBytes);
    return WorkerOutcome::Done;
}
