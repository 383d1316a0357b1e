#pragma once

#include "media/graphs/MediaTranscoderInterfaces.h"
#include "platform/com/ComObject.h"

class MediaGraphBuilder;

// The transcoder's one class: transcodes a media file into an AVI file (or an
// MP3 file from an MP3 source) with the graph builder's file output, one
// graph per pass, asking the caller's handler about once a second how far it
// is allowed to go.
class MediaTranscoder final : public platform::ComObject<IMediaTranscoder, IID_IMediaTranscoder> {
public:
    MediaTranscoder() = default;

    platform::HRESULT TranscodeMediaFile(platform::LPCWSTR pszOrigFile, platform::LPCWSTR pszTranscodedFile,
                                         EncoderProfile* pProfile, std::int64_t llLength,
                                         std::int32_t bOptimizeForStream,
                                         IMediaTranscoderEventHandler* pEvHdlr) override;

private:
    ~MediaTranscoder() override = default;

    struct Job;
    // One pass on a graph of its own; the graph is stopped again whatever
    // the outcome.
    static platform::HRESULT RunPass(const Job& job, int pass);
    static platform::HRESULT BuildPass(const Job& job, int pass, MediaGraphBuilder& builder);
};
