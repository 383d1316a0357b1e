#pragma once

#include "platform/dshow/TransInPlaceFilter.h"

// {59A488AA-6AE8-483E-8105-1C29AA14DED5}
inline constexpr platform::CLSID CLSID_StopFilter = {0x59A488AA, 0x6AE8, 0x483E,
                                                     {0x81, 0x05, 0x1C, 0x29, 0xAA, 0x14, 0xDE, 0xD5}};

// Passes samples unchanged until the first one that starts after the stop
// time: that one ends the stream (EndOfStream goes downstream) and it and
// every later sample are dropped, as is upstream's own end of the stream.
// The stop time starts at -1, so without SetStopTime the first sample with
// a start of 0 or more ends the stream.
class StopFilter : public platform::CTransInPlaceFilter {
public:
    StopFilter();

    platform::HRESULT SetStopTime(const platform::REFERENCE_TIME* stop);

    platform::HRESULT Transform(platform::IMediaSample*) override { return platform::S_OK; }
    platform::HRESULT CheckInputType(const platform::CMediaType*) override { return platform::S_OK; }
    platform::HRESULT Receive(platform::IMediaSample* sample) override;
    platform::HRESULT EndOfStream() override;
    platform::HRESULT EndFlush() override;

private:
    platform::REFERENCE_TIME m_stop = -1;
    bool m_ended = false;
};

// A new stop filter with one reference on its IBaseFilter.
platform::HRESULT CreateStopFilter(platform::IBaseFilter** filter);
