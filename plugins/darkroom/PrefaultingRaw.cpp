#include "plugins/darkroom/PrefaultingRaw.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Smaller blocks are not worth the calls: malloc keeps them in its heap,
// whose pages are mostly mapped already.
constexpr std::size_t kMappedFrom = std::size_t{8} << 20;
// The most sensor data one byte of a file can fill: 16 bits a value from a
// single bit of the densest lossless coding. A header may claim any size;
// only what the file's bytes can fill is mapped ahead, the rest faults in
// as LibRaw writes it, if it ever does.
constexpr std::size_t kSensorBytesPerFileByte = 16;
// The working picture holds four values for each sensor value.
constexpr std::size_t kPictureBytesPerFileByte = 4 * kSensorBytesPerFileByte;

// What `perFileByte` bytes for each byte of a file of `fileSize` cover of a block.
std::size_t Fillable(std::size_t bytes, std::int64_t fileSize, std::size_t perFileByte)
{
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(fileSize, 0));
    return size > bytes / perFileByte ? bytes : size * perFileByte;
}

// Maps the whole pages of [begin, begin + bytes). Both calls are advice to
// the system: a refusal (an older kernel, huge pages off) costs nothing,
// and neither changes the content of a page.
void Prefault(const void* begin, std::size_t bytes)
{
    if (!begin || bytes < kMappedFrom)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
    if (end <= first)
        return;
    void* const area = reinterpret_cast<void*>(first);
    (void)madvise(area, end - first, MADV_HUGEPAGE);
    (void)madvise(area, end - first, MADV_POPULATE_WRITE);
}

} // namespace

PrefaultingRaw::PrefaultingRaw(const std::uint8_t* data, std::size_t size)
    : LibRaw(LIBRAW_OPTIONS_NONE), m_stream(*this, data, size)
{
}

PrefaultingRaw::~PrefaultingRaw()
{
    // LibRaw lets go of the stream here, before the stream itself goes.
    recycle();
}

int PrefaultingRaw::Open()
{
    return open_datastream(&m_stream);
}

void PrefaultingRaw::copy_bayer(unsigned short cblack[4], unsigned short* dmaxp)
{
    // The 4-channel picture was just allocated for this copy, its first write.
    Prefault(imgdata.image, Fillable(std::size_t{imgdata.sizes.iheight} * imgdata.sizes.iwidth * sizeof *imgdata.image,
                                     m_stream.size(), kPictureBytesPerFileByte));
    LibRaw::copy_bayer(cblack, dmaxp);
}

PrefaultingRaw::Stream::Stream(PrefaultingRaw& owner, const std::uint8_t* data, std::size_t size)
    // The stream only reads; its signature is older than const.
    : LibRaw_buffer_datastream(const_cast<std::uint8_t*>(data), size), m_owner(owner)
{
}

int PrefaultingRaw::Stream::read(void* to, std::size_t size, std::size_t count)
{
    MapSensorData();
    return LibRaw_buffer_datastream::read(to, size, count);
}

int PrefaultingRaw::Stream::seek(INT64 offset, int whence)
{
    MapSensorData();
    return LibRaw_buffer_datastream::seek(offset, whence);
}

void PrefaultingRaw::Stream::MapSensorData()
{
    // Only Bayer sensor data (one value a pixel) is mapped; the rarer kinds
    // of several values a pixel fault in as before.
    const auto& raw = m_owner.imgdata.rawdata;
    if (!raw.raw_image || m_mapped.load(std::memory_order_relaxed) == raw.raw_image
        || m_mapped.exchange(raw.raw_image) == raw.raw_image)
        return;
    Prefault(raw.raw_image, Fillable(std::size_t{m_owner.imgdata.sizes.raw_pitch} * m_owner.imgdata.sizes.raw_height,
                                     size(), kSensorBytesPerFileByte));
}
