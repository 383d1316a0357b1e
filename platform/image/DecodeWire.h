#pragma once

#include <cstddef>
#include <cstdint>

// The messages between DecodeWorkerPool and its workers, over a socket pair
// of the same build: one request, one reply, each a datagram that may carry
// one file descriptor (the picture's bytes, the decoded pixels).
namespace decodewire {

inline constexpr std::uint32_t kRequestMagic = 0x54444531; // "TDE1"
inline constexpr std::uint32_t kReplyMagic = 0x54444431;   // "TDD1"

// Builds whose sanitizers reserve terabytes of shadow memory: an address
// space limit breaks them, so the pool watches the worker's resident memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// CPU seconds a worker may spend on a picture: about a second, and a second
// more for every 8 MiB of it, so that a file's cost follows what its bytes
// can justify (a genuine 100-megapixel photo has tens of megabytes).
// Sanitized builds run several times slower.
inline std::uint32_t CpuSeconds(std::uint64_t bytes)
{
    const std::uint64_t seconds = 1 + bytes / (std::uint64_t{8} << 20);
    return static_cast<std::uint32_t>((seconds < 60 ? seconds : 60) * (kSanitized ? 10 : 1));
}

// One job: its kind, its small arguments, and the outside bytes (in the
// attached memory file, `bytes` long) or the file itself (attached as is,
// `bytes` 0).
inline constexpr std::size_t kMaxArguments = 512;
inline constexpr std::size_t kMaxAnswer = 512;

struct Request {
    std::uint32_t magic = kRequestMagic;
    std::uint32_t kind = 0;
    std::uint32_t cpuSeconds = 1;
    std::uint32_t argumentBytes = 0;
    std::uint64_t memoryBudget = 0;
    std::uint64_t bytes = 0;
    std::uint8_t arguments[kMaxArguments] = {};
};

// Its answer: done or refused, a small answer, and the big part (pixels,
// frames) in the attached memory file, `dataBytes` long.
struct Reply {
    std::uint32_t magic = kReplyMagic;
    std::int32_t done = 0;
    std::uint32_t answerBytes = 0;
    std::uint32_t reserved = 0;
    std::uint64_t dataBytes = 0;
    std::uint8_t answer[kMaxAnswer] = {};
};

// Sends one message with `fd` attached (none when negative); false when the
// other end is gone. Never raises SIGPIPE.
bool Send(int socket, const void* message, std::size_t size, int fd);
// Receives one message into `message`; its length (0 when the other end is
// gone, negative on error), and the attached descriptor in `fd` (or -1).
long Receive(int socket, void* message, std::size_t size, int& fd);
// Writes all of `bytes` at the start of a new memory file; its descriptor,
// or -1.
int MemoryFile(const char* name, const std::uint8_t* bytes, std::size_t size);

} // namespace decodewire
