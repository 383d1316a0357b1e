/*
 * Opens a media file by its path and turns it into a filter with output pins. Load converts the
 * path, opens a demuxer on it and passes that to the base class, which builds the pins. The two
 * factory functions make the same class and differ only in class id and decode flag.
 */
#include "platform/dshow/filters/FileDemuxSource.h"

#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

#include <algorithm>

namespace platform {

FileDemuxSource::FileDemuxSource(const CLSID& clsid, bool decode) : DemuxFilter(clsid, decode) {}

HRESULT FileDemuxSource::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    return DemuxFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT FileDemuxSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE*)
{
    if (!file)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    // A demuxer already in place means a file was loaded before.
    if (Demuxer())
        return E_UNEXPECTED;
    std::string path;
    if (!Utf16ToUtf8(file, path))
        return E_INVALIDARG;
    auto demuxer = std::make_unique<MediaDemuxer>();
    // The demuxer stays local until it has opened, so a failure leaves no file name or pins behind
    // and Load can be called again.
    const HRESULT hr = demuxer->Open(path);
    if (FAILED(hr))
        return hr;
    m_file = file;
    return CreatePins(std::move(demuxer));
}

HRESULT FileDemuxSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    return CopyCurrentFile(m_file, file, type);
}

HRESULT CreateDemuxSource(IBaseFilter** filter)
{
    return MakeFilter<FileDemuxSource>(filter, CLSID_MediaDemuxSource, false);
}

HRESULT CreateAsfReader(IBaseFilter** filter)
{
    return MakeFilter<FileDemuxSource>(filter, CLSID_WMAsfReader, true);
}

} // namespace platform
