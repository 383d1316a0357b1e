/*
 * Holds a picture's JPEG bytes and the bitmap decoded from them, each of which can go without the
 * other. SetData brings bytes, GetBitmap decodes them once and keeps the result, and FreeData and
 * ReleaseBitmap drop one half each.
 */
#include "imaging/LiveImageObject.h"

#include "platform/image/ImageDecoder.h"
#include "platform/image/JpegDecoder.h"

#include <atomic>
#include <cstdlib>
#include <span>

namespace {

std::uint64_t NextBitmapSerial()
{
    // Shared by all objects and starting at 1, so 0 stays free to mean no bitmap.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

CLiveImageObject::~CLiveImageObject()
{
    std::free(m_pData);
}

void CLiveImageObject::SetData(void* bytes, std::uint32_t count)
{
    const std::lock_guard lock(m_mutex);
    // Setting the block already held only updates the count; freeing it first would leave m_pData
    // pointing at freed memory.
    if (bytes != m_pData) {
        std::free(m_pData);
        m_undecodable = false;
    }
    m_pData = bytes;
    m_size = count;
}

void CLiveImageObject::FreeData()
{
    const std::lock_guard lock(m_mutex);
    std::free(m_pData);
    m_pData = nullptr;
    // The mark belongs to the bytes and goes with them. m_size stays, which is why readers test
    // the pointer too.
    m_undecodable = false;
}

bool CLiveImageObject::HasData() const
{
    const std::lock_guard lock(m_mutex);
    return m_pData && m_size > 0;
}

bool CLiveImageObject::CopyData(std::vector<std::uint8_t>& bytes) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_pData || m_size == 0)
        return false;
    const auto* const data = static_cast<const std::uint8_t*>(m_pData);
    bytes.assign(data, data + m_size);
    return true;
}

Bitmap32* CLiveImageObject::GetBitmap()
{
    const std::lock_guard lock(m_mutex);
    // Tested before the bytes, so a bitmap outlives FreeData.
    if (m_bitmap)
        return m_bitmap.get();
    if (!m_pData || m_size == 0 || m_undecodable)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap32>();
    ImageInfo info;
    // Decoding runs under the lock, so the bytes cannot be freed meanwhile; other callers wait for
    // it.
    if (!JpegDecoder().Decode(std::span(static_cast<const std::uint8_t*>(m_pData), m_size), DecodeLimits{}, *bitmap,
                              info)) {
        m_undecodable = true;
        return nullptr;
    }
    m_bitmap = std::move(bitmap);
    m_bitmapSerial = NextBitmapSerial();
    return m_bitmap.get();
}

Bitmap32* CLiveImageObject::GetDecodedBitmap()
{
    const std::lock_guard lock(m_mutex);
    return m_bitmap.get();
}

bool CLiveImageObject::NeedsDecoding() const
{
    const std::lock_guard lock(m_mutex);
    return !m_bitmap && m_pData && m_size > 0 && !m_undecodable;
}

void CLiveImageObject::SetBitmap(std::unique_ptr<Bitmap32> bitmap)
{
    const std::lock_guard lock(m_mutex);
    m_bitmap = std::move(bitmap);
    // Adopting null works as a release and sets the serial to 0.
    m_bitmapSerial = m_bitmap ? NextBitmapSerial() : 0;
}

void CLiveImageObject::ReleaseBitmap()
{
    const std::lock_guard lock(m_mutex);
    m_bitmap.reset();
    m_bitmapSerial = 0;
}

std::uint64_t CLiveImageObject::GetBitmapSerial() const
{
    const std::lock_guard lock(m_mutex);
    return m_bitmapSerial;
}

void CLiveImageObject::Reset()
{
    const std::lock_guard lock(m_mutex);
    std::free(m_pData);
    m_pData = nullptr;
    m_bitmap.reset();
    m_bitmapSerial = 0;
    m_undecodable = false;
    m_size = 0;
    m_width = 0;
    m_height = 0;
    m_guidText.clear();
}
