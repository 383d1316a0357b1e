/*
 * Runs one transcode from start to end: converts the paths, creates the transcoder server, lets
 * the caller see it, then blocks in the job and returns its result.
 */
#include "media/graphs/RunTranscoder.h"

#include "platform/com/ComActivation.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"

using namespace platform;

HRESULT RunTranscoder(const std::string& source, const std::string& target, const EncoderProfile& profile,
                      std::int64_t length, bool optimizeForStream, IMediaTranscoderEventHandler* handler,
                      const std::function<void(IMediaTranscoder*)>& created)
{
    // The paths cross as UTF-8 and stay so: no locale's code page in between.
    std::u16string wideSource;
    std::u16string wideTarget;
    // Both paths are checked before creation, so a bad one starts no process.
    if (!Utf8ToUtf16(source, wideSource) || !Utf8ToUtf16(target, wideTarget))
        return E_INVALIDARG;
    // Drops its reference on return; one the caller added in the created callback keeps the object
    // alive longer.
    ComPtr<IMediaTranscoder> transcoder;
    const HRESULT hr = CoCreateInstance(CLSID_MediaTranscoder, nullptr, CLSCTX_LOCAL_SERVER, IID_IMediaTranscoder,
                                        transcoder.OutVoid());
    if (FAILED(hr))
        return hr;
    if (created)
        created(transcoder.Get());
    // The interface takes a non-const pointer, so it gets a copy and the caller's profile stays
    // unchanged.
    EncoderProfile copy = profile;
    return transcoder->TranscodeMediaFile(wideSource.c_str(), wideTarget.c_str(), &copy, length,
                                          optimizeForStream ? 1 : 0, handler);
}
