#include "platform/image/DecodeWorker.h"

#include "platform/DecodeBudget.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWire.h"
#include "platform/PositionalRead.h"
#include "platform/image/ImageDecoder.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>

namespace {

// What a decode may map beyond its budget and the picture's bytes: the
// readers' libraries' own state and the allocator's slack.
constexpr std::uint64_t kAddressSlack = std::uint64_t{96} << 20;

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

// This picture's limits: CPU seconds from now, and the address space in use
// now, the picture's bytes and a decode's budget. The hard limits stay open
// so that the next picture's can be set.
void HoldTo(const decodewire::Request& request)
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1 + request.cpuSeconds;
    const rlimit cpu{seconds, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
    // An address-space limit breaks the sanitizers' shadow memory: the pool
    // watches a sanitized worker's resident memory instead.
    if (!decodewire::kSanitized) {
        const rlimit space{static_cast<rlim_t>(AddressSpaceInUse() + request.bytes + platform::DecodeBudget::kDefaultLimit
                                               + kAddressSlack),
                           RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &space);
    }
}

void LetGo()
{
    const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &open);
}

// Decodes the request's picture; the reply, and the memory file of the
// pixels and EXIF bytes in `output` where it decoded.
decodewire::Reply Decode(const decodewire::Request& request, int input, int& output)
{
    decodewire::Reply reply;
    output = -1;
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(static_cast<ImageType>(request.type));
    if (!decoder || request.bytes == 0)
        return reply;
    HoldTo(request);
    Bitmap32 bitmap;
    ImageInfo info;
    bool decoded = false;
    try {
        // Read into the worker's own memory: the readers run a quarter
        // slower over a mapping of the memory file.
        const auto size = static_cast<std::size_t>(request.bytes);
        const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        const DecodeLimits limits{request.maxPixels, request.scaleDenominator, request.fitWidth, request.fitHeight};
        decoded = platform::ReadAllAt(input, bytes.get(), size, 0)
            && decoder->DecodeHere(std::span<const std::uint8_t>(bytes.get(), size), limits, bitmap, info);
    } catch (const std::bad_alloc&) {
        decoded = false; // past the address-space limit
    }
    LetGo();
    reply.infoType = static_cast<std::int32_t>(info.type);
    reply.infoWidth = info.width;
    reply.infoHeight = info.height;
    reply.infoHasAlpha = info.hasAlpha ? 1 : 0;
    reply.infoGrayscale = info.grayscale ? 1 : 0;
    reply.infoResolutionX = info.resolutionX;
    reply.infoResolutionY = info.resolutionY;
    if (!decoded || bitmap.IsEmpty())
        return reply;
    const std::span<const std::uint8_t> pixels = bitmap.Bits();
    const int file = decodewire::MemoryFile("tulk-pixels", pixels.data(), pixels.size());
    if (file < 0)
        return reply;
    std::size_t written = 0;
    while (written < info.exif.size()) {
        const ssize_t wrote = pwrite(file, info.exif.data() + written, info.exif.size() - written,
                                     static_cast<off_t>(pixels.size() + written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            close(file);
            return reply;
        }
        written += static_cast<std::size_t>(wrote);
    }
    output = file;
    reply.decoded = 1;
    reply.width = bitmap.Width();
    reply.height = bitmap.Height();
    reply.hasAlpha = bitmap.HasAlpha() ? 1 : 0;
    reply.resolutionX = bitmap.ResolutionX();
    reply.resolutionY = bitmap.ResolutionY();
    reply.exifBytes = info.exif.size();
    return reply;
}

} // namespace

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
        int output = -1;
        const decodewire::Reply reply = Decode(request, input, output);
        close(input);
        const bool sent = decodewire::Send(m_socket, &reply, sizeof reply, output);
        if (output >= 0)
            close(output);
        if (!sent)
            return 1;
    }
}
