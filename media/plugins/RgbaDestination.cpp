/*
 * Collects 32-bit pixel bytes in one growing CoTaskMemAlloc buffer and keeps the image's size in a
 * data bag typed IMAGE.RGBA. Allocate has to come first: SetSize, GetSize, Write and Free answer
 * E_FAIL without a buffer. It reserves room and records the dimensions through SetRgbaImageSize,
 * while the count of used bytes moves with Write and SetSize. GetRgbaImageSize reads the same
 * fields back through GetDescription.
 */
#include "media/plugins/RgbaDestination.h"

#include "platform/com/TaskMemory.h"

#include <cstring>

using namespace platform;

// Without a callback or a bag the description stays empty, and Allocate then ends in E_POINTER
// from SetRgbaImageSize.
CRgbaDestination::CRgbaDestination(IAppCallback* callback) : m_callback(ComPtr<IAppCallback>::Share(callback))
{
    if (callback && SUCCEEDED(callback->CreateDataBag(m_description.Out())) && m_description)
        (void)m_description->SetType(u"IMAGE.RGBA");
}

CRgbaDestination::~CRgbaDestination()
{
    CoTaskMemFree(m_buffer);
}

// Doubles the capacity until it fits: from 1000 bytes, a need of 3500 gives 2000, then 4000. A
// need of 0 without a buffer still allocates the first block, so a non-null m_buffer can stand for
// allocated. If no new block can be had, the old buffer and its content stay.
HRESULT CRgbaDestination::Grow(std::size_t required)
{
    if (m_buffer && m_capacity >= required && required != 0)
        return S_OK;
    if (required > kMaxBytes)
        return E_INVALIDARG;
    std::size_t capacity = m_buffer ? m_capacity : kFirstBlock;
    while (capacity < required)
        capacity *= 2;
    auto* block = static_cast<std::uint8_t*>(CoTaskMemAlloc(capacity));
    if (!block)
        return E_OUTOFMEMORY;
    if (m_used > 0)
        std::memcpy(block, m_buffer, m_used);
    CoTaskMemFree(m_buffer);
    m_buffer = block;
    m_capacity = capacity;
    return S_OK;
}

HRESULT CRgbaDestination::IsAllocated(VARIANT_BOOL* allocated)
{
    if (!allocated)
        return E_POINTER;
    *allocated = m_buffer ? VARIANT_TRUE : VARIANT_FALSE;
    return m_buffer ? S_OK : E_FAIL;
}

HRESULT CRgbaDestination::SetSize(ULONG* sizeHigh, ULONG* size)
{
    if (!m_buffer)
        return E_FAIL;
    if (!sizeHigh || !size)
        return E_POINTER;
    if (*size > kMaxBytes)
        *size = static_cast<ULONG>(kMaxBytes);
    if (const HRESULT hr = Grow(*size); FAILED(hr))
        return hr;
    m_used = *size;
    return S_OK;
}

HRESULT CRgbaDestination::GetSize(ULONG* sizeHigh, ULONG* size)
{
    if (!m_buffer)
        return E_FAIL;
    if (!sizeHigh || !size)
        return E_POINTER;
    *size = static_cast<ULONG>(m_used);
    return S_OK;
}

HRESULT CRgbaDestination::GetDescription(IDataBag** description)
{
    if (!description)
        return E_POINTER;
    *description = ComPtr<IDataBag>(m_description).Detach();
    return S_OK;
}

HRESULT CRgbaDestination::Write(const std::uint8_t* data, ULONG* bytes)
{
    if (!m_buffer)
        return E_FAIL;
    if (!data || !bytes)
        return E_POINTER;
    if (*bytes == 0)
        return E_INVALIDARG;
    // A short write is still S_OK, so the caller has to check *bytes: with 10 bytes of room, a
    // write of 25 stores 10 and the next one stores 0. m_used never exceeds kMaxBytes, so the
    // subtraction cannot wrap.
    if (m_used + *bytes > kMaxBytes)
        *bytes = static_cast<ULONG>(kMaxBytes - m_used);
    if (*bytes == 0)
        return S_OK;
    if (const HRESULT hr = Grow(m_used + *bytes); FAILED(hr))
        return hr;
    std::memcpy(m_buffer + m_used, data, *bytes);
    m_used += *bytes;
    return S_OK;
}

HRESULT CRgbaDestination::Free()
{
    if (!m_buffer)
        return E_FAIL;
    CoTaskMemFree(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    // Has to fall with the buffer, because Grow copies m_used bytes out of m_buffer.
    m_used = 0;
    if (m_description) {
        (void)m_description->ClearValues();
        (void)m_description->ClearBags();
    }
    return S_OK;
}

HRESULT CRgbaDestination::Allocate(std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    // 640 by 480 needs 1,228,800 bytes. The factors are widened before multiplying: even
    // 2147483647 squared, times 4, stays below 2 to the power of 64.
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4u;
    if (bytes > kMaxBytes)
        return E_INVALIDARG;
    if (const HRESULT hr = Grow(static_cast<std::size_t>(bytes)); FAILED(hr))
        return hr;
    return SetRgbaImageSize(m_callback.Get(), m_description.Get(), width, height, 32);
}

namespace {

bool HasImageType(IDataBag* description)
{
    BSTR type = nullptr;
    if (FAILED(description->GetType(&type)))
        return false;
    const bool image = type && std::u16string_view(type) == u"IMAGE.RGBA";
    SysFreeString(type);
    return image;
}

} // namespace

HRESULT GetRgbaImageSize(IRgbaDestination* destination, std::int32_t* width, std::int32_t* height,
                         std::int32_t* bpp)
{
    if (!destination || !width || !height || !bpp)
        return E_POINTER;
    ComPtr<IDataBag> description;
    if (const HRESULT hr = destination->GetDescription(description.Out()); FAILED(hr))
        return hr;
    if (!description)
        return E_POINTER;
    if (!HasImageType(description.Get()))
        return E_FAIL;
    ComPtr<IDataBag> required;
    if (const HRESULT hr = description->GetKeyBag(u"REQUIRED", 0, required.Out()); FAILED(hr))
        return hr;
    const std::pair<const char16_t*, std::int32_t*> fields[] = {{u"WIDTH", width}, {u"HEIGHT", height}, {u"BPP", bpp}};
    for (const auto& [key, out] : fields) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT hr = required->GetKeyValue(key, 0, &value);
        if (FAILED(hr))
            return hr;
        // A value of another type may own a string or an object, so it is cleared; VT_I4 owns
        // nothing. Outputs are filled one by one, so a failure at HEIGHT leaves *width already
        // changed.
        if (value.vt != VT_I4) {
            (void)VariantClear(&value);
            return E_FAIL;
        }
        *out = value.lVal;
    }
    return S_OK;
}

HRESULT SetRgbaImageSize(IAppCallback* callback, IDataBag* description, std::int32_t width, std::int32_t height,
                         std::int32_t bpp)
{
    if (!callback || !description)
        return E_POINTER;
    if (!HasImageType(description))
        return E_FAIL;
    ComPtr<IDataBag> required;
    if (FAILED(description->GetKeyBag(u"REQUIRED", 0, required.Out()))) {
        if (const HRESULT hr = callback->CreateDataBag(required.Out()); FAILED(hr))
            return hr;
        if (const HRESULT hr = required->SetType(u"REQUIRED"); FAILED(hr))
            return hr;
        if (const HRESULT hr = description->AddBag(required.Get()); FAILED(hr))
            return hr;
    }
    const std::pair<const char16_t*, std::int32_t> fields[] = {{u"WIDTH", width}, {u"HEIGHT", height}, {u"BPP", bpp}};
    for (const auto& [key, value] : fields) {
        // Removing the key first lets a repeated call replace the value. This also runs on a newly
        // made bag, where RemoveKey has to succeed for the absent key or the size is not stored.
        if (const HRESULT hr = required->RemoveKey(key); FAILED(hr))
            return hr;
        if (const HRESULT hr = required->AddLong(key, value); FAILED(hr))
            return hr;
    }
    return S_OK;
}
