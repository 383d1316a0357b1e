#pragma once

#include "platform/dshow/MediaType.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One demultiplexed packet, its times in 100-ns units from the start of the
// file.
struct DemuxPacket {
    int stream = -1;
    std::vector<BYTE> data;
    bool hasStart = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0; // 0 when unknown
    bool keyFrame = false;
};

// A media file read through libavformat, from a path or through a byte
// reader. Streams whose codec no media type names are left out.
class MediaDemuxer {
public:
    // Reads `length` bytes at `position`; answers the count read (0 at the
    // end), or -1 on failure.
    using ReadAt = std::function<long(std::int64_t position, BYTE* buffer, long length)>;

    MediaDemuxer();
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;

    // VFW_E_NOT_FOUND for a missing file, VFW_E_UNKNOWN_FILE_TYPE for bytes
    // no demultiplexer reads and for a movie whose sample tables claim more
    // than its data holds or the decode budget allows.
    HRESULT Open(const std::string& path);
    HRESULT Open(ReadAt read, std::int64_t size);

    int StreamCount() const;
    const CMediaType& StreamType(int stream) const;
    bool IsVideo(int stream) const;
    REFERENCE_TIME Duration() const;

    // S_OK with a packet, S_FALSE at the end, an error when the file is bad.
    HRESULT Read(DemuxPacket& packet);
    // To the last key frame at or before `position`.
    HRESULT Seek(REFERENCE_TIME position);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
