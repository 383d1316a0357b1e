/*
 * Creates the platform's media objects by class id and lists its filters for the graph. One static
 * table pairs each filter's registration with its maker: CoCreateMediaInstance searches it, and
 * SystemFilters copies out the registrations alone. The filter graph and the media detector are
 * matched ahead of the table and have no entry in it, so they do not appear in the list. A class
 * id still unmatched goes on to COM.
 */
#include "platform/dshow/SystemClasses.h"

#include "core/threads/Clock.h"
#include "platform/com/ComActivation.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/SystemFilters.h"

namespace platform {

namespace {

struct SystemClass {
    RegisteredFilter registration;
    HRESULT (*create)(IBaseFilter**);
};

RegisteredPin InputOf(std::vector<std::pair<GUID, GUID>> types)
{
    // The flag gives the direction: false for an input, true in OutputOf.
    return RegisteredPin{false, std::move(types)};
}

RegisteredPin OutputOf(std::vector<std::pair<GUID, GUID>> types)
{
    return RegisteredPin{true, std::move(types)};
}

const std::vector<SystemClass>& Classes()
{
    // A row added here becomes both creatable and visible to the graph. Higher merit is tried
    // first, so the order of specific and general filters matters: the MP3 decoder at MERIT_NORMAL
    // comes before the audio decoder at MERIT_NORMAL - 1, whose GUID_NULL subtype matches all
    // audio. MERIT_DO_NOT_USE keeps a filter out of automatic choice, though it can still be
    // created by class id.
    static const std::vector<SystemClass> classes = {
        {{CLSID_VideoRenderer, u"Video Renderer", MERIT_NORMAL + 1,
          {InputOf({{MEDIATYPE_Video, MEDIASUBTYPE_RGB32}, {MEDIATYPE_Video, MEDIASUBTYPE_I420}})}},
         CreateVideoRenderer},
        {{CLSID_AudioRender, u"Audio Renderer", MERIT_NORMAL + 1, {InputOf({{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}})}},
         CreateAudioRenderer},
        {{CLSID_NullRenderer, u"Null Renderer", MERIT_DO_NOT_USE, {InputOf({{GUID_NULL, GUID_NULL}})}},
         CreateNullRenderer},
        {{CLSID_MP3Decoder, u"MPEG Layer-3 Decoder", MERIT_NORMAL,
          {InputOf({{MEDIATYPE_Audio, MEDIASUBTYPE_MP3}, {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload}}),
           OutputOf({{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}})}},
         CreateMp3Decoder},
        {{CLSID_AudioDecoder, u"Audio Decoder", MERIT_NORMAL - 1,
          {InputOf({{MEDIATYPE_Audio, GUID_NULL}}), OutputOf({{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}})}},
         CreateAudioDecoder},
        {{CLSID_VideoDecoder, u"Video Decoder", MERIT_NORMAL - 1,
          {InputOf({{MEDIATYPE_Video, GUID_NULL}}),
           OutputOf({{MEDIATYPE_Video, MEDIASUBTYPE_I420}, {MEDIATYPE_Video, MEDIASUBTYPE_RGB32}})}},
         CreateVideoDecoder},
        {{CLSID_AviSplitter, u"AVI Splitter", MERIT_NORMAL,
          {InputOf({{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}}), OutputOf({{GUID_NULL, GUID_NULL}})}},
         CreateAviSplitter},
        {{CLSID_AsyncReader, u"File Source (Async.)", MERIT_UNLIKELY, {OutputOf({{MEDIATYPE_Stream, GUID_NULL}})}},
         CreateAsyncFileSource},
        {{CLSID_MediaDemuxSource, u"Media Source", MERIT_UNLIKELY, {OutputOf({{GUID_NULL, GUID_NULL}})}},
         CreateDemuxSource},
        {{CLSID_WMAsfReader, u"WM ASF Reader", MERIT_UNLIKELY, {OutputOf({{GUID_NULL, GUID_NULL}})}},
         CreateAsfReader},
        {{CLSID_AviDest, u"AVI Mux", MERIT_DO_NOT_USE,
          {InputOf({{GUID_NULL, GUID_NULL}}), OutputOf({{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}})}},
         CreateAviMux},
        {{CLSID_FileWriter, u"File writer", MERIT_DO_NOT_USE, {InputOf({{MEDIATYPE_Stream, GUID_NULL}})}},
         CreateFileWriter},
    };
    return classes;
}

} // namespace

const std::vector<RegisteredFilter>& SystemFilters()
{
    // Built once, on the first call, in the table's order; the reference handed out stays valid
    // until the program's statics are destroyed.
    static const std::vector<RegisteredFilter> filters = [] {
        std::vector<RegisteredFilter> list;
        for (const SystemClass& entry : Classes())
            list.push_back(entry.registration);
        return list;
    }();
    return filters;
}

HRESULT CoCreateMediaInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Tested before the context flags, so the graph and the detector are created whatever context
    // is asked for.
    if (clsid == CLSID_FilterGraph) {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateFilterGraph(Clock::Real(), iid, object);
    }
    if (clsid == CLSID_MediaDet) {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return CreateMediaDet(iid, object);
    }
    // Without the in-process flag the table is skipped, and even a class id it holds goes to COM.
    if (context & CLSCTX_INPROC_SERVER) {
        for (const SystemClass& entry : Classes()) {
            if (!(entry.registration.clsid == clsid))
                continue;
            if (outer)
                return CLASS_E_NOAGGREGATION;
            // Holds the maker's reference while QueryInterface adds the caller's. If the filter
            // lacks the interface, this reference is released on return and the caller gets the
            // error.
            ComPtr<IBaseFilter> filter;
            const HRESULT hr = entry.create(filter.Out());
            if (FAILED(hr))
                return hr;
            return filter->QueryInterface(iid, object);
        }
    }
    // The outer object is passed on, so here COM decides about aggregation.
    return CoCreateInstance(clsid, outer, context, iid, object);
}

} // namespace platform
