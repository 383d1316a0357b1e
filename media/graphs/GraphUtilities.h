#pragma once

#include "media/graphs/EncoderProfile.h"
#include "platform/dshow/Interfaces.h"

#include <string>

// Free functions over filter graphs that the graph builders, the playback
// graph, the player and the remote control share. All answer HRESULTs,
// release what they obtained on every path and never throw.

// The index-th pin of a direction (counting only those), add-ref'd.
platform::HRESULT GetPin(platform::IBaseFilter* filter, platform::PIN_DIRECTION dir, int index, platform::IPin** pin);
// Creates the class in process and adds it to the graph under the name.
platform::HRESULT AddFilterByClsid(platform::IGraphBuilder* graph, platform::REFCLSID clsid, platform::LPCWSTR name,
                                   platform::IBaseFilter** filter);
platform::HRESULT CreateFilter(platform::REFCLSID clsid, platform::IBaseFilter** filter);
// Output `outIndex` of one filter to input `inIndex` of another, directly or
// through the graph's choice of filters in between.
platform::HRESULT ConnectPins(platform::IGraphBuilder* graph, platform::IBaseFilter* upstream, int outIndex,
                              platform::IBaseFilter* downstream, int inIndex, bool direct);
// The first preferred type of an output pin with that major type.
platform::HRESULT FindPinMediaType(const platform::GUID& major, platform::IPin* pin, platform::AM_MEDIA_TYPE* type);
bool PinOffersMajorType(const platform::GUID& major, platform::IPin* pin);
// From the filter of `start` upstream: the output pin offering the (n+1)-th
// type of that major type, with the type.
platform::HRESULT FindUpstreamOutputPin(platform::IPin* start, const platform::GUID& major, int n, platform::IPin** pin,
                                        platform::AM_MEDIA_TYPE* type);
platform::HRESULT FindFreeInputPinIndex(platform::IBaseFilter* filter, int* index);
// The size of a video format block (its absolute height); E_FAIL for another
// format, a block too short for its header or a side of 0.
platform::HRESULT GetOutputVideoSize(platform::IBaseFilter* filter, int* width, int* height);
platform::HRESULT GetInputVideoSize(platform::IBaseFilter* filter, int* width, int* height);
// Fits the size into the limits keeping its aspect; no side below 16.
void FitVideoSize(int* width, int* height, int maxWidth, int maxHeight);
// Writes the profile into the video encoder's settings record; pass mode 0
// one pass, 1 first of two, 2 second of two. S_OK without doing anything for
// an encoder without the settings interface.
platform::HRESULT ConfigureVideoEncoder(platform::IBaseFilter* encoder, const EncoderProfile& profile, int passMode);
platform::HRESULT FindFilterWithInterface(platform::IGraphBuilder* graph, platform::REFIID iid,
                                          platform::IBaseFilter** filter);

// The encoder's log of the first pass: a file of this process in the
// temporary folder.
std::string VideoEncoderLogPath();
