#include "platform/image/DecodeWorker.h"

#include "platform/DecodeBudget.h"
#include "platform/image/DecodeWire.h"
#include "platform/PositionalRead.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>
#include <utility>

namespace {

// What a decode may map beyond its budget and the picture's bytes: the
// readers' libraries' own state and the allocator's slack.
constexpr std::uint64_t kAddressSlack = std::uint64_t{96} << 20;
// What a worker's start and a job's hand-over take of a job's seconds.
constexpr long kHandOverMicroseconds = 250'000;

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif

// No new sockets: whatever a reader's fault lets a file do, it reaches no
// network. The worker keeps the socket it was given.
void ShutOffNetwork()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || kAuditArch == 0)
        return;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without SPEC_ALLOW the kernel turns its speculative-store-bypass
    // mitigation on for the filtered process, which slows every decode.
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &program) != 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        std::fprintf(stderr, "tulkdecode: no system call filter (%d)\n", errno);
}

std::uint64_t AddressSpaceInUse()
{
    FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file)
        return 0;
    unsigned long long pages = 0;
    const int read = std::fscanf(file, "%llu", &pages);
    std::fclose(file);
    return read == 1 ? pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// This job's limits: CPU seconds from now, and the address space in use
// now, the job's bytes and its memory budget. The hard limits stay open so
// that the next job's can be set.
void HoldTo(const decodewire::Request& request)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    // The kernel's CPU limit counts whole seconds of the process's life, so
    // it is only the backstop; the profiling timer ends the job (its signal's
    // default action ends the process) after exactly its CPU time.
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 2 + request.cpuSeconds;
    const rlimit cpu{seconds, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
    // A member's second runs from asking to answer: the job's own CPU gets
    // its seconds less what starting a worker and handing it the bytes take.
    const long microseconds = static_cast<long>(request.cpuSeconds) * 1'000'000 - kHandOverMicroseconds;
    itimerval job{};
    job.it_value.tv_sec = static_cast<time_t>(microseconds / 1'000'000);
    job.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1'000'000);
    setitimer(ITIMER_PROF, &job, nullptr);
    // An address-space limit breaks the sanitizers' shadow memory: the pool
    // watches a sanitized worker's resident memory instead.
    if (!decodewire::kSanitized) {
        const std::uint64_t budget =
            request.memoryBudget != 0 ? request.memoryBudget : platform::DecodeBudget::kDefaultLimit;
        const rlimit space{static_cast<rlim_t>(AddressSpaceInUse() + request.bytes + budget + kAddressSlack),
                           RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &space);
    }
}

void LetGo()
{
    const itimerval stop{};
    setitimer(ITIMER_PROF, &stop, nullptr);
    const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &open);
}

} // namespace

WorkerReply::~WorkerReply()
{
    if (m_data >= 0)
        close(m_data);
}

bool WorkerReply::AppendData(std::span<const std::uint8_t> bytes)
{
    if (m_data < 0) {
        m_data = decodewire::MemoryFile("tulk-answer", bytes.data(), bytes.size());
        if (m_data < 0)
            return false;
        m_dataBytes = bytes.size();
        return true;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = pwrite(m_data, bytes.data() + written, bytes.size() - written,
                                     static_cast<off_t>(m_dataBytes + written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        written += static_cast<std::size_t>(wrote);
    }
    m_dataBytes += written;
    return true;
}

int WorkerReply::TakeData()
{
    return std::exchange(m_data, -1);
}

void DecodeWorker::Serve(WorkerKind kind, WorkerHandler handler)
{
    m_handlers[static_cast<std::uint32_t>(kind)] = std::move(handler);
}

bool DecodeWorker::Answer(const decodewire::Request& request, int input)
{
    WorkerReply reply;
    bool done = false;
    const auto handler = m_handlers.find(request.kind);
    if (handler != m_handlers.end() && request.argumentBytes <= decodewire::kMaxArguments) {
        HoldTo(request);
        try {
            const std::span<const std::uint8_t> arguments(request.arguments, request.argumentBytes);
            if (request.bytes == 0) {
                done = handler->second(arguments, WorkerInput{{}, input}, reply);
            } else {
                // Read into the worker's own memory: the readers run a
                // quarter slower over a mapping of the memory file.
                const auto size = static_cast<std::size_t>(request.bytes);
                const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
                done = platform::ReadAllAt(input, bytes.get(), size, 0)
                    && handler->second(arguments, WorkerInput{std::span<const std::uint8_t>(bytes.get(), size), -1},
                                       reply);
            }
        } catch (const std::bad_alloc&) {
            done = false; // past the address-space limit
        }
        LetGo();
    }
    decodewire::Reply message;
    message.answerBytes = reply.AnswerBytes();
    std::memcpy(message.answer, reply.Answer().data(), decodewire::kMaxAnswer);
    const int data = done ? reply.TakeData() : -1;
    // Sealed, the data can be mapped by the program: nothing here can then
    // change or cut it under the mapping.
    if (data >= 0)
        (void)fcntl(data, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    message.done = done ? 1 : 0;
    message.dataBytes = data >= 0 ? reply.DataBytes() : 0;
    const bool sent = decodewire::Send(m_socket, &message, sizeof message, data);
    if (data >= 0)
        close(data);
    return sent;
}

int DecodeWorker::Run()
{
    ShutOffNetwork();
    for (;;) {
        decodewire::Request request;
        int input = -1;
        const long length = decodewire::Receive(m_socket, &request, sizeof request, input);
        if (length == 0)
            return 0;
        if (length != static_cast<long>(sizeof request) || request.magic != decodewire::kRequestMagic || input < 0) {
            if (input >= 0)
                close(input);
            return 1;
        }
        const bool sent = Answer(request, input);
        close(input);
        if (!sent)
            return 1;
    }
}
