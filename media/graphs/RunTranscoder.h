#pragma once

#include "media/graphs/MediaTranscoderInterfaces.h"

#include <cstdint>
#include <functional>
#include <string>

// Transcodes `source` into `target` (UTF-8 paths) with the profile in a
// transcoder process of its own, created through the registry as a local
// server and released when the job is over; up to `length` (100-ns units,
// -1 for all of it). Progress and cancel questions reach `handler` (may be
// null) on the calling thread. The creation error, E_INVALIDARG for a path
// that is not UTF-8, or the job's HRESULT. `created`, when given, is called
// with the transcoder right after its creation, so that the caller can keep
// a reference to end a server that stops answering.
platform::HRESULT RunTranscoder(const std::string& source, const std::string& target, const EncoderProfile& profile,
                                std::int64_t length, bool optimizeForStream, IMediaTranscoderEventHandler* handler,
                                const std::function<void(IMediaTranscoder*)>& created = {});
