#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pictures from this size on are backed by huge pages where the system
// offers them: a 24-megapixel picture then costs some fifty page faults
// rather than some twenty-four thousand, and the faults, not the pixels,
// were most of its making. Only for pictures written densely: a write
// scattered over the rows would fault in a whole huge page each.
constexpr std::size_t kHugePagesFrom = std::size_t{8} << 20;

// Asks for huge pages under a fresh block before its first write.
void AdviseHugePages(void* bits, std::size_t bytes)
{
    if (bytes < kHugePagesFrom)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bits);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (page > 0 && end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

std::size_t PageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t WholePages(std::size_t bytes)
{
    const std::size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

void Bitmap32::Free::operator()(std::uint8_t* bits) const
{
    if (mapped != 0)
        munmap(bits, mapped);
    else
        std::free(bits);
}

Bitmap32::Bitmap32(const Bitmap32& other)
    : m_width(other.m_width), m_height(other.m_height), m_hasAlpha(other.m_hasAlpha),
      m_resolutionX(other.m_resolutionX), m_resolutionY(other.m_resolutionY)
{
    if (other.IsEmpty())
        return;
    // Running out of memory (or of the decode's budget) is the caller's, as
    // it was for any copy.
    if (!Allocate(other.m_width, other.m_height, kMaxPixels, Writes::Rows))
        throw std::bad_alloc();
    std::memcpy(m_bits.get(), other.m_bits.get(), m_size);
}

Bitmap32& Bitmap32::operator=(const Bitmap32& other)
{
    if (this != &other)
        *this = Bitmap32(other);
    return *this;
}

Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : m_bits(std::move(other.m_bits)), m_charge(std::move(other.m_charge)), m_size(std::exchange(other.m_size, 0)),
      m_width(std::exchange(other.m_width, 0)), m_height(std::exchange(other.m_height, 0)),
      m_hasAlpha(std::exchange(other.m_hasAlpha, false)), m_resolutionX(std::exchange(other.m_resolutionX, 0)),
      m_resolutionY(std::exchange(other.m_resolutionY, 0))
{
}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept
{
    if (this != &other) {
        m_bits = std::move(other.m_bits);
        m_charge = std::move(other.m_charge);
        m_size = std::exchange(other.m_size, 0);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_hasAlpha = std::exchange(other.m_hasAlpha, false);
        m_resolutionX = std::exchange(other.m_resolutionX, 0);
        m_resolutionY = std::exchange(other.m_resolutionY, 0);
    }
    return *this;
}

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

bool Bitmap32::Allocate(int width, int height, std::uint64_t maxPixels, Writes writes)
{
    Clear();
    std::size_t bytes = 0;
    if (!ByteSize(width, height, bytes, maxPixels) || !m_charge.TakeFromCurrent(bytes))
        return false;
    // calloc hands large blocks over as fresh pages that it does not write.
    m_bits = Pixels(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
    if (!m_bits) {
        m_charge.Release();
        return false;
    }
    if (writes == Writes::Rows)
        AdviseHugePages(m_bits.get(), bytes);
    m_size = bytes;
    m_width = width;
    m_height = height;
    return true;
}

bool Bitmap32::Create(int width, int height, std::uint64_t maxPixels)
{
    if (!Allocate(width, height, maxPixels, Writes::Rows))
        return false;
    for (std::size_t i = 3; i < m_size; i += 4)
        m_bits[i] = 255;
    return true;
}

bool Bitmap32::CreateZeroed(int width, int height, std::uint64_t maxPixels, Writes writes)
{
    return Allocate(width, height, maxPixels, writes);
}

bool Bitmap32::CreateFromBuffer(const std::uint8_t* bytes, std::size_t length, int width, int height,
                                std::size_t stride)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
    if (!bytes || stride < rowBytes || height <= 0)
        return false;
    // The last row needs only its own bytes, not a whole stride.
    const std::uint64_t needed = std::uint64_t{stride} * std::uint64_t(unsigned(height - 1)) + rowBytes;
    if (needed > length || !CreateZeroed(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        std::copy_n(bytes + stride * static_cast<std::size_t>(y), rowBytes, Row(y));
    return true;
}

bool Bitmap32::Halve()
{
    if (IsEmpty())
        return false;
    const int width = (m_width + 1) / 2;
    const int height = (m_height + 1) / 2;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Row y of the result lies at or before row 2y of the picture, and each
    // pixel before the two it reads: written in order, nothing is
    // overwritten before it is read.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* const top = Row(2 * y);
        const std::uint8_t* const bottom = Row(std::min(2 * y + 1, m_height - 1));
        std::uint8_t* target = m_bits.get() + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, target += 4) {
            const std::size_t left = static_cast<std::size_t>(2 * x) * 4;
            const std::size_t right = static_cast<std::size_t>(std::min(2 * x + 1, m_width - 1)) * 4;
            for (std::size_t c = 0; c < 4; ++c)
                target[c] = static_cast<std::uint8_t>(
                    (unsigned{top[left + c]} + top[right + c] + bottom[left + c] + bottom[right + c] + 2) / 4);
        }
    }
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    Free& taken = m_bits.get_deleter();
    if (taken.mapped != 0) {
        // The mapped pages past the smaller picture go back.
        const std::size_t kept = WholePages(bytes);
        if (kept < taken.mapped && munmap(m_bits.get() + kept, taken.mapped - kept) == 0)
            taken.mapped = kept;
    } else if (auto* const smaller = static_cast<std::uint8_t*>(std::realloc(m_bits.get(), bytes))) {
        // A smaller block from realloc gives the pages past it back; where
        // it cannot, the picture keeps its block.
        (void)m_bits.release();
        m_bits.reset(smaller);
    }
    m_charge.Keep(bytes);
    m_size = bytes;
    m_width = width;
    m_height = height;
    return true;
}

bool Bitmap32::Assign(std::span<const std::uint8_t> bits, int width, int height)
{
    std::size_t bytes = 0;
    if (!ByteSize(width, height, bytes) || bits.size() != bytes)
        return false;
    // Copied before the old pixels go, which `bits` may be; the flags stay.
    platform::DecodeBudget::Charge charge;
    if (!charge.TakeFromCurrent(bytes))
        return false;
    Pixels copy(static_cast<std::uint8_t*>(std::malloc(bytes)));
    if (!copy)
        return false;
    AdviseHugePages(copy.get(), bytes);
    std::memcpy(copy.get(), bits.data(), bytes);
    m_bits = std::move(copy);
    m_charge = std::move(charge);
    m_size = bytes;
    m_width = width;
    m_height = height;
    return true;
}

void Bitmap32::Clear()
{
    // A fresh pointer, so that no mapping's record outlives it.
    m_bits = Pixels();
    m_charge.Release();
    m_size = 0;
    m_width = 0;
    m_height = 0;
    m_hasAlpha = false;
}

bool Bitmap32::MapSealedFile(int file, int width, int height, std::uint64_t maxPixels)
{
    Clear();
    constexpr int kSealed = F_SEAL_WRITE | F_SEAL_SHRINK;
    std::size_t bytes = 0;
    struct stat held {};
    const int seals = file >= 0 ? fcntl(file, F_GET_SEALS) : -1;
    if (seals < 0 || (seals & kSealed) != kSealed || fstat(file, &held) != 0 || !ByteSize(width, height, bytes, maxPixels)
        || static_cast<std::uint64_t>(held.st_size) < bytes || !m_charge.TakeFromCurrent(bytes))
        return false;
    const std::size_t mapped = WholePages(bytes);
    void* const bits = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE, file, 0);
    if (bits == MAP_FAILED) {
        m_charge.Release();
        return false;
    }
    m_bits = Pixels(static_cast<std::uint8_t*>(bits), Free(mapped));
    m_size = bytes;
    m_width = width;
    m_height = height;
    return true;
}

Bitmap32View Bitmap32::View() const
{
    return Bitmap32View{m_bits.get(), m_width, m_height, static_cast<std::ptrdiff_t>(Stride())};
}
