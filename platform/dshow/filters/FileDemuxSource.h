#pragma once

#include "platform/dshow/filters/DemuxFilter.h"

#include <string>

namespace platform {

// A demultiplexer that opens its file itself: the system's media source
// (compressed pins) and the ASF reader (decoded pins).
class FileDemuxSource : public DemuxFilter, public IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    FileDemuxSource(const CLSID& clsid, bool decode);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

    // The path is UTF-16; a second load is refused.
    HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
    HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

private:
    std::u16string m_file;
};

} // namespace platform
