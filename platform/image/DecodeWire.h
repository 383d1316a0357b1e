#pragma once

#include <cstddef>
#include <cstdint>

// The messages between DecodeWorkerPool and its workers, over a socket pair
// of the same build: one request, one reply, each a datagram that may carry
// one file descriptor (the picture's bytes, the decoded pixels).
namespace decodewire {

inline constexpr std::uint32_t kRequestMagic = 0x54444531; // "TDE1"
inline constexpr std::uint32_t kReplyMagic = 0x54444431;   // "TDD1"
// The most EXIF bytes a reply may carry: a JPEG segment holds under 64 KiB.
inline constexpr std::uint64_t kMaxExif = 1u << 20;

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

struct Request {
    std::uint32_t magic = kRequestMagic;
    std::int32_t type = 0;
    std::uint64_t maxPixels = 0;
    std::int32_t scaleDenominator = 1;
    std::int32_t fitWidth = 0;
    std::int32_t fitHeight = 0;
    std::uint32_t cpuSeconds = 1;
    std::uint64_t bytes = 0; // the picture's length in the memory file
};

struct Reply {
    std::uint32_t magic = kReplyMagic;
    std::int32_t decoded = 0;
    // The picture: its pixels first in the memory file, then the EXIF bytes.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hasAlpha = 0;
    std::int32_t resolutionX = 0;
    std::int32_t resolutionY = 0;
    // What the header said (ImageInfo).
    std::int32_t infoType = 0;
    std::int32_t infoWidth = 0;
    std::int32_t infoHeight = 0;
    std::int32_t infoHasAlpha = 0;
    std::int32_t infoGrayscale = 0;
    std::int32_t infoResolutionX = 0;
    std::int32_t infoResolutionY = 0;
    std::uint64_t exifBytes = 0;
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
