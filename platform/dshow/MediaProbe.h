#pragma once

#include "platform/dshow/Interfaces.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class Bitmap32;

namespace platform {

// What the media detector finds in a file: its streams, the first video
// stream's frame, and an embedded picture (an MP3 file's cover).
struct MediaFacts {
    // Of opening the file and reading what follows; the rest counts only
    // where it succeeded.
    HRESULT result = E_FAIL;
    std::int32_t audioStreams = 0;
    // The first video stream, which width, height and frameRate describe
    // (its format block checked for size first).
    std::int32_t hasVideo = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double frameRate = 0;
    // The first stream's length, and the video stream's, in seconds.
    double length = 0;
    double videoLength = 0;
    // The embedded picture's size; 0 where there is none or it does not decode.
    std::int32_t coverWidth = 0;
    std::int32_t coverHeight = 0;
};

// The media detector's look at one file from outside: its facts, and frames
// of its video. FFmpeg and the source filters parse the file's bytes, so
// both run in the program's decode workers where it has them (each under the
// worker's limits of memory and CPU, without network), else in this process.
// A worker that dies on the file or overruns a limit fails it as an
// unreadable file fails; the next file gets a fresh worker.
class MediaProbe {
public:
    // The file at `path`, read by a source filter of class `source`.
    MediaProbe(std::string path, const CLSID& source);

    // The file's facts; its embedded picture in `cover` too unless null.
    HRESULT Probe(MediaFacts& facts, Bitmap32* cover) const;
    // `count` frames of the video, the first at `first` seconds and each
    // next `step` later, each width x height as a packed 24-bit DIB
    // (MediaDet::DibSize bytes), handed to `frame` in order; the first
    // failure stops.
    HRESULT GrabFrames(double first, double step, std::uint32_t count, LONG width, LONG height,
                       const std::function<HRESULT(std::span<const BYTE> dib)>& frame) const;

    // The same in this process, as a worker does them.
    HRESULT ProbeHere(MediaFacts& facts, Bitmap32* cover) const;
    HRESULT GrabHere(double first, double step, std::uint32_t count, LONG width, LONG height,
                     const std::function<HRESULT(std::span<const BYTE> dib)>& frame) const;

    // What a detector holding a file tells of it, its embedded picture aside.
    static HRESULT ReadFacts(IMediaDet* detector, MediaFacts& facts);

private:
    HRESULT Open(ComPtr<IMediaDet>& detector) const;

    std::string m_path;
    CLSID m_source;
};

} // namespace platform
