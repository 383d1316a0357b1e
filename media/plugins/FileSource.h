#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

// A read-only file handed to a media plug-in. Its description is an
// "UNKNOWN" bag whose "REQUIRED" child carries the file size in two 32-bit
// halves. Used by one thread at a time.
class CFileSource final : public platform::ComObject<IFileSource, IID_IFileSource> {
public:
    // Makes the description through `callback` (a failure leaves it null).
    explicit CFileSource(IAppCallback* callback);

    // Opens a UTF-16 path (converted to UTF-8 exactly) for reading. E_FAIL
    // when the path is not valid text or the file cannot be opened.
    platform::HRESULT Open(platform::LPCWSTR path);

    platform::HRESULT IsOpen(platform::VARIANT_BOOL* open) override;
    // Moves by a signed 64-bit distance from the current position; S_OK when
    // the new position is inside 0 .. the file size.
    platform::HRESULT Seek(std::int32_t* distanceHigh, platform::ULONG* distanceLow) override;
    platform::HRESULT GetPosition(std::int32_t* positionHigh, platform::ULONG* positionLow) override;
    platform::HRESULT GetDescription(IDataBag** description) override;
    platform::HRESULT Read(std::uint8_t* buffer, platform::ULONG* bytes) override;
    platform::HRESULT Close() override;

private:
    ~CFileSource() override;

    platform::ULONG m_sizeHigh = 0;
    platform::ULONG m_sizeLow = 0;
    int m_file = -1;
    platform::ComPtr<IAppCallback> m_callback;
    platform::ComPtr<IDataBag> m_description;
};
