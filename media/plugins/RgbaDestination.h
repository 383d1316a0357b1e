#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

#include <cstddef>

// A growable buffer that a media plug-in renders a 32-bit picture into. The
// block comes from the task allocator and never grows past kMaxBytes. Its
// description is an "IMAGE.RGBA" bag whose "REQUIRED" child carries WIDTH,
// HEIGHT and BPP. Used by one thread at a time.
class CRgbaDestination final : public platform::ComObject<IRgbaDestination, IID_IRgbaDestination> {
public:
    static constexpr std::size_t kMaxBytes = 0x10000000; // 256 MiB
    static constexpr std::size_t kFirstBlock = 0x40000;  // 256 KiB

    // Makes the description through `callback` (a failure leaves it null).
    explicit CRgbaDestination(IAppCallback* callback);

    platform::HRESULT IsAllocated(platform::VARIANT_BOOL* allocated) override;
    platform::HRESULT SetSize(platform::ULONG* sizeHigh, platform::ULONG* size) override;
    platform::HRESULT GetSize(platform::ULONG* sizeHigh, platform::ULONG* size) override;
    platform::HRESULT GetDescription(IDataBag** description) override;
    platform::HRESULT Write(const std::uint8_t* data, platform::ULONG* bytes) override;
    platform::HRESULT Free() override;

    // Host side, not part of the interface.
    // Room for width x height 32-bit pixels, and that size as "REQUIRED".
    // E_INVALIDARG for a negative size or one above kMaxBytes.
    platform::HRESULT Allocate(std::int32_t width, std::int32_t height);
    // The block (null when none) and the bytes written into it.
    const std::uint8_t* Buffer() const { return m_buffer; }
    std::size_t Used() const { return m_used; }

private:
    ~CRgbaDestination() override;
    platform::HRESULT Grow(std::size_t required);

    std::uint8_t* m_buffer = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    platform::ComPtr<IAppCallback> m_callback;
    platform::ComPtr<IDataBag> m_description;
};

// The "REQUIRED" size of a destination's description. E_POINTER without a
// description, E_FAIL when the type is not "IMAGE.RGBA" or a value is not
// VT_I4; failures of the bag are passed on.
platform::HRESULT GetRgbaImageSize(IRgbaDestination* destination, std::int32_t* width, std::int32_t* height,
                                   std::int32_t* bpp);
// Sets the "REQUIRED" size, making the child through `callback` when missing.
platform::HRESULT SetRgbaImageSize(IAppCallback* callback, IDataBag* description, std::int32_t width,
                                   std::int32_t height, std::int32_t bpp);
