#pragma once

#include "media/graphs/EncoderProfile.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <cstdint>

// The transcoder server's COM contract, shared by the program that creates it
// and the qorvmt program that serves it.

// {0A5C3267-A0DE-4207-8DB0-8270D04DF6CF} "MediaTranscoderServer 1.0 Type Library"
inline constexpr platform::GUID LIBID_MediaTranscoderServerLib = {
    0x0A5C3267, 0xA0DE, 0x4207, {0x8D, 0xB0, 0x82, 0x70, 0xD0, 0x4D, 0xF6, 0xCF}};
// {1FF16EA2-ACAC-4B7F-99E7-498E9E68CF94} "MediaTranscoderServer"
inline constexpr platform::GUID APPID_MediaTranscoderServer = {
    0x1FF16EA2, 0xACAC, 0x4B7F, {0x99, 0xE7, 0x49, 0x8E, 0x9E, 0x68, 0xCF, 0x94}};
// {B679B59C-4580-4D01-9CEA-3EE39F3B550A} "MediaTranscoder Class"
inline constexpr platform::CLSID CLSID_MediaTranscoder = {
    0xB679B59C, 0x4580, 0x4D01, {0x9C, 0xEA, 0x3E, 0xE3, 0x9F, 0x3B, 0x55, 0x0A}};
// {D46296AE-BB83-409E-9CB1-86207BB44AF9}
inline constexpr platform::IID IID_IMediaTranscoder = {
    0xD46296AE, 0xBB83, 0x409E, {0x9C, 0xB1, 0x86, 0x20, 0x7B, 0xB4, 0x4A, 0xF9}};
// {315E1275-3CDF-4810-87BE-235C0215AAB7}
inline constexpr platform::IID IID_IMediaTranscoderEventHandler = {
    0x315E1275, 0x3CDF, 0x4810, {0x87, 0xBE, 0x23, 0x5C, 0x02, 0x15, 0xAA, 0xB7}};

inline constexpr const char* kMediaTranscoderProgId = "MediaTranscoderServer.MediaTranscoder.1";
inline constexpr const char* kMediaTranscoderIndependentProgId = "MediaTranscoderServer.MediaTranscoder";

struct MediaTranscoderEventHandler_ProgressInfo {
    double dComplete; // fraction of the whole job done, 0 to 1
};
static_assert(sizeof(MediaTranscoderEventHandler_ProgressInfo) == 8);

// Implemented by the caller of TranscodeMediaFile.
class IMediaTranscoderEventHandler : public platform::IUnknown {
public:
    virtual platform::HRESULT SetProgress(MediaTranscoderEventHandler_ProgressInfo* progress) = 0;
    // S_FALSE: go on; anything else: stop.
    virtual platform::HRESULT Cancel() = 0;

protected:
    ~IMediaTranscoderEventHandler() = default;
};

class IMediaTranscoder : public platform::IUnknown {
public:
    // Transcodes the whole file (or up to `llLength`, 100-ns units, -1 for
    // all of it) and returns when the job has finished, failed or been
    // cancelled. The paths are UTF-16.
    virtual platform::HRESULT TranscodeMediaFile(platform::LPCWSTR pszOrigFile, platform::LPCWSTR pszTranscodedFile,
                                                 EncoderProfile* pProfile, std::int64_t llLength,
                                                 std::int32_t bOptimizeForStream,
                                                 IMediaTranscoderEventHandler* pEvHdlr) = 0;

protected:
    ~IMediaTranscoder() = default;
};
