#pragma once

#include "filters/spindle/FileReader.h"
#include "filters/spindle/Mp3FrameIndex.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/SourceStream.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace spindle {

// The MP3 frame source: Load opens the file; the first media-type request
// indexes its frames once (read-only afterwards); the pin reads each frame
// from the file into its sample, and the stream ends where the file now does. IEmbeddedPicture answers the first attached
// picture of the ID3v2 tag; GetPicture copies the picture whose size the
// last GetPictureSize answered, and pictures over 16 MiB count as none.
class Mp3SourceFilter : public platform::CSource, public platform::IFileSourceFilter,
                        public platform::IEmbeddedPicture {
public:
    DECLARE_IUNKNOWN
    static constexpr std::size_t kMaxPicture = 16u << 20;
    // The picture frame read from the tag: the picture and its text fields.
    static constexpr std::size_t kMaxPictureFrame = kMaxPicture + (64u << 10);

    Mp3SourceFilter();
    ~Mp3SourceFilter() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;

    platform::HRESULT Load(platform::LPCOLESTR file, const platform::AM_MEDIA_TYPE* type) override;
    platform::HRESULT GetCurFile(platform::LPOLESTR* file, platform::AM_MEDIA_TYPE* type) override;

    platform::HRESULT GetPictureSize(platform::LONG* size) override;
    platform::HRESULT GetPicture(platform::BYTE* buffer) override;

    // Builds the index on the first call; false when the file has no frames.
    bool EnsureIndex();
    const Mp3FrameIndex& Index() const { return m_index; }
    const FileReader& File() const { return m_file; }

private:
    std::mutex m_indexLock;
    std::string m_path;
    FileReader m_file;
    Mp3FrameIndex m_index;
    bool m_indexed = false;
    bool m_indexFailed = false;
    std::mutex m_pictureLock;
    std::vector<platform::BYTE> m_picture; // what the last GetPictureSize answered
    bool m_pictureKnown = false;
};

platform::HRESULT CreateMp3SourceFilter(platform::IBaseFilter** filter);

} // namespace spindle
