#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Pictures from this size on are backed by huge pages where the system
// offers them: a 24-megapixel picture then costs some fifty page faults
// rather than some twenty-four thousand, and the faults, not the pixels,
// were most of its making.
constexpr std::size_t kHugePagesFrom = std::size_t{8} << 20;

// Reserves the bytes untouched and asks for huge pages under them; the
// zero fill that follows then faults them in.
void ReserveLarge(std::vector<std::uint8_t>& bits, std::size_t bytes)
{
    bits.reserve(bytes);
    if (bytes < kHugePagesFrom)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bits.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (page > 0 && end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

bool Bitmap32::ByteSize(int width, int height, std::size_t& bytes, std::uint64_t maxPixels)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::uint64_t pixels = std::uint64_t(unsigned(width)) * std::uint64_t(unsigned(height));
    if (pixels > maxPixels || pixels > kMaxPixels)
        return false;
    bytes = static_cast<std::size_t>(pixels * 4);
    return true;
}

bool Bitmap32::Create(int width, int height, std::uint64_t maxPixels)
{
    Clear();
    std::size_t bytes = 0;
    if (!ByteSize(width, height, bytes, maxPixels))
        return false;
    try {
        ReserveLarge(m_bits, bytes);
        m_bits.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 3; i < bytes; i += 4)
        m_bits[i] = 255;
    m_width = width;
    m_height = height;
    return true;
}

bool Bitmap32::CreateFromBuffer(const std::uint8_t* bytes, std::size_t length, int width, int height,
                                std::size_t stride)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
    if (!bytes || stride < rowBytes || height <= 0)
        return false;
    // The last row needs only its own bytes, not a whole stride.
    const std::uint64_t needed = std::uint64_t{stride} * std::uint64_t(unsigned(height - 1)) + rowBytes;
    if (needed > length || !Create(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        std::copy_n(bytes + stride * static_cast<std::size_t>(y), rowBytes, Row(y));
    return true;
}

bool Bitmap32::Adopt(std::vector<std::uint8_t> bits, int width, int height)
{
    std::size_t bytes = 0;
    if (!ByteSize(width, height, bytes) || bits.size() != bytes)
        return false;
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    return true;
}

void Bitmap32::Clear()
{
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_width = 0;
    m_height = 0;
    m_hasAlpha = false;
}

Bitmap32View Bitmap32::View() const
{
    return Bitmap32View{m_bits.data(), m_width, m_height, static_cast<std::ptrdiff_t>(Stride())};
}
