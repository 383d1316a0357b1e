#pragma once

#include "platform/dshow/Interfaces.h"

namespace platform {

// The part of IMediaSeeking that is the same for every seeking object of the
// layer: media time is the only time format, the rate is 1.0, there is no
// preroll, and CheckCapabilities keeps the asked bits that GetCapabilities
// has (S_OK all, S_FALSE some, E_FAIL none).
class CMediaTimeSeeking : public IMediaSeeking {
public:
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                              const GUID* sourceFormat) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

protected:
    ~CMediaTimeSeeking() = default;
};

} // namespace platform
