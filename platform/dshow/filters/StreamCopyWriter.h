#pragma once

#include "platform/dshow/DShowTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Writes the compressed samples of several streams, as they arrive, into a
// file at a path in the form the media file cache keeps: AVI when there is
// a picture (H.264 with start codes), else MP3 frames. A file that was not
// finished is removed again when the writer goes.
class StreamCopyWriter {
public:
    StreamCopyWriter();
    ~StreamCopyWriter();
    StreamCopyWriter(const StreamCopyWriter&) = delete;
    StreamCopyWriter& operator=(const StreamCopyWriter&) = delete;

    // Makes the file with one stream per type, in order, and writes its
    // header; false (and no file) when it cannot be made or a type names no
    // codec the file can hold (sound alone that is not MP3).
    [[nodiscard]] bool Open(const std::string& path, const std::vector<const AM_MEDIA_TYPE*>& types);
    // One sample of a stream: its bytes, its start time (null for none) and
    // whether it is a sync point. False once the file cannot be written.
    [[nodiscard]] bool Write(std::size_t stream, const BYTE* data, std::size_t length, const REFERENCE_TIME* start,
                             bool syncPoint);
    // Writes the index and closes the file, which then stays; false when it
    // could not be finished.
    [[nodiscard]] bool Finish();

private:
    struct Muxing;
    // Closes the file; an unfinished one is removed.
    void Close();

    std::unique_ptr<Muxing> m_muxing;
    std::string m_path;
};

} // namespace platform
