#pragma once

#include "platform/dshow/Interfaces.h"

class Clock;

// Makers of the platform's own classes; each answers a new object with one
// reference on the asked interface.
namespace platform {

// The filter graph manager, whose reference clock runs on `clock`.
HRESULT CreateFilterGraph(Clock& clock, REFIID iid, void** object);

HRESULT CreateNullRenderer(IBaseFilter** filter);
HRESULT CreateVideoRenderer(IBaseFilter** filter);
HRESULT CreateAudioRenderer(IBaseFilter** filter);
HRESULT CreateAsyncFileSource(IBaseFilter** filter);
HRESULT CreateAviSplitter(IBaseFilter** filter);
HRESULT CreateDemuxSource(IBaseFilter** filter);
HRESULT CreateAsfReader(IBaseFilter** filter);
HRESULT CreateVideoDecoder(IBaseFilter** filter);
HRESULT CreateAudioDecoder(IBaseFilter** filter);
HRESULT CreateMp3Decoder(IBaseFilter** filter);
HRESULT CreateAviMux(IBaseFilter** filter);
HRESULT CreateFileWriter(IBaseFilter** filter);
// The media detector, answered on `iid`.
HRESULT CreateMediaDet(REFIID iid, void** object);

} // namespace platform
