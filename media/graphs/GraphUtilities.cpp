/*
 * Helps build and inspect DirectShow graphs: it creates filters, finds and connects their pins,
 * searches media types and sets up the video encoder. Pins are addressed by a zero-based index
 * among those of one direction, which GetPin resolves for ConnectPins and the size queries, and
 * which FindFreeInputPinIndex produces. Returned pins and filters carry a reference the caller
 * releases, and a returned media type owns a format block the caller frees. Connect the encoder's
 * input before ConfigureVideoEncoder, which reads the picture size from that connection to decide
 * on shrinking.
 */
#include "media/graphs/GraphUtilities.h"

#include "media/MediaEngineCache.h"
#include "media/graphs/VideoEncoderSettings.h"
#include "platform/com/ComPtr.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/ZepaInterfaces.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

// No side of a fitted picture goes below this.
constexpr int kMinVideoSide = 16;

// Takes the absolute height, because a negative biHeight only marks a top-down picture: 320 by
// -240 gives 320 by 240. A zero side or a negative width fails and leaves both outputs untouched.
HRESULT SizeFromType(const AM_MEDIA_TYPE& type, int* width, int* height)
{
    BITMAPINFOHEADER header;
    if (!GetVideoHeader(type, &header))
        return E_FAIL;
    const std::int64_t w = header.biWidth;
    const std::int64_t h = std::llabs(header.biHeight);
    if (w <= 0 || h <= 0)
        return E_FAIL;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return S_OK;
}

} // namespace

HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION dir, int index, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!filter)
        return E_POINTER;
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr))
        return hr;
    IPin* candidate = nullptr;
    while (pins->Next(1, &candidate, nullptr) == S_OK) {
        PIN_DIRECTION candidateDir = PINDIR_INPUT;
        // The index drops only when the direction matches, so index 1 means the second pin of that
        // direction, whatever other pins lie between.
        if (SUCCEEDED(candidate->QueryDirection(&candidateDir)) && candidateDir == dir && index-- == 0) {
            *pin = candidate;
            return S_OK;
        }
        candidate->Release();
    }
    return E_FAIL;
}

HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    return CoCreateMediaInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT AddFilterByClsid(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter)
{
    if (!graph || !filter)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IBaseFilter> created;
    HRESULT hr = CreateFilter(clsid, created.Out());
    if (FAILED(hr))
        return hr;
    // The caller gets its pointer only once the graph has accepted the filter; on failure the
    // ComPtr releases it.
    hr = graph->AddFilter(created.Get(), name);
    if (FAILED(hr))
        return hr;
    *filter = created.Detach();
    return S_OK;
}

HRESULT ConnectPins(IGraphBuilder* graph, IBaseFilter* upstream, int outIndex, IBaseFilter* downstream, int inIndex,
                    bool direct)
{
    if (!graph)
        return E_POINTER;
    ComPtr<IPin> out;
    HRESULT hr = GetPin(upstream, PINDIR_OUTPUT, outIndex, out.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> in;
    hr = GetPin(downstream, PINDIR_INPUT, inIndex, in.Out());
    if (FAILED(hr))
        return hr;
    // Connect may put other filters between the two pins, while ConnectDirect joins them as they
    // are or fails.
    hr = direct ? graph->ConnectDirect(out.Get(), in.Get(), nullptr) : graph->Connect(out.Get(), in.Get());
    return FAILED(hr) ? hr : S_OK;
}

HRESULT FindPinMediaType(const GUID& major, IPin* pin, AM_MEDIA_TYPE* type)
{
    if (!pin || !type)
        return E_POINTER;
    PIN_DIRECTION dir = PINDIR_INPUT;
    if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
        return E_FAIL;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Out())) || !types)
        return E_FAIL;
    AM_MEDIA_TYPE* candidate = nullptr;
    while (types->Next(1, &candidate, nullptr) == S_OK) {
        const bool match = candidate->majortype == major;
        if (match) {
            *type = *candidate; // takes over the format block
            // Only the outer structure is freed here; the format block now belongs to the caller's
            // copy and is released with FreeMediaType.
            CoTaskMemFree(candidate);
            return S_OK;
        }
        DeleteMediaType(candidate);
    }
    return E_FAIL;
}

bool PinOffersMajorType(const GUID& major, IPin* pin)
{
    AM_MEDIA_TYPE type{};
    if (FAILED(FindPinMediaType(major, pin, &type)))
        return false;
    FreeMediaType(type);
    return true;
}

// Searches the filter that owns the start pin, then follows a connected input to the filter before
// it, and so on towards the source. n counts matching media types, not pins, and keeps counting
// down across filters: with n = 1, a first filter offering one match uses it up, and the next
// match found upstream is returned. A null start gives E_FAIL.
HRESULT FindUpstreamOutputPin(IPin* start, const GUID& major, int n, IPin** pin, AM_MEDIA_TYPE* type)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    ComPtr<IPin> current = ComPtr<IPin>::Share(start);
    // A graph has no cycles; the bound guards a broken one.
    for (int depth = 0; current && depth < 64; ++depth) {
        PIN_INFO info{};
        if (FAILED(current->QueryPinInfo(&info)) || !info.pFilter)
            return E_FAIL;
        ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Attach(info.pFilter);
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(pins.Out())))
            return E_FAIL;
        ComPtr<IPin> upstream;
        IPin* candidate = nullptr;
        while (pins->Next(1, &candidate, nullptr) == S_OK) {
            ComPtr<IPin> held = ComPtr<IPin>::Attach(candidate);
            PIN_DIRECTION dir = PINDIR_INPUT;
            (void)held->QueryDirection(&dir);
            if (dir == PINDIR_INPUT) {
                // With several connected inputs the last one enumerated is followed; with none,
                // upstream stays null and the walk ends after this filter.
                ComPtr<IPin> peer;
                if (SUCCEEDED(held->ConnectedTo(peer.Out())) && peer)
                    upstream = peer;
                continue;
            }
            ComPtr<IEnumMediaTypes> types;
            if (FAILED(held->EnumMediaTypes(types.Out())) || !types)
                continue;
            AM_MEDIA_TYPE* offered = nullptr;
            while (types->Next(1, &offered, nullptr) == S_OK) {
                if (offered->majortype == major && n-- == 0) {
                    if (type) {
                        *type = *offered;
                        CoTaskMemFree(offered);
                    } else {
                        DeleteMediaType(offered);
                    }
                    *pin = held.Detach();
                    return S_OK;
                }
                DeleteMediaType(offered);
            }
        }
        current = upstream;
    }
    return E_FAIL;
}

HRESULT FindFreeInputPinIndex(IBaseFilter* filter, int* index)
{
    if (!filter || !index)
        return E_POINTER;
    ComPtr<IEnumPins> pins;
    const HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr))
        return hr;
    // Counts input pins alone, so the result can be passed to ConnectPins as inIndex.
    int inputs = 0;
    IPin* candidate = nullptr;
    while (pins->Next(1, &candidate, nullptr) == S_OK) {
        ComPtr<IPin> held = ComPtr<IPin>::Attach(candidate);
        PIN_DIRECTION dir = PINDIR_OUTPUT;
        (void)held->QueryDirection(&dir);
        if (dir != PINDIR_INPUT)
            continue;
        ComPtr<IPin> peer;
        // Only this exact answer marks a free pin; any other result counts the pin as taken.
        if (held->ConnectedTo(peer.Out()) == VFW_E_NOT_CONNECTED) {
            *index = inputs;
            return S_OK;
        }
        ++inputs;
    }
    return VFW_E_NOT_FOUND;
}

// Reads the first type the output pin offers, whereas GetInputVideoSize reads the type its
// connection has agreed on.
HRESULT GetOutputVideoSize(IBaseFilter* filter, int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    ComPtr<IPin> out;
    HRESULT hr = GetPin(filter, PINDIR_OUTPUT, 0, out.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IEnumMediaTypes> types;
    hr = out->EnumMediaTypes(types.Out());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* type = nullptr;
    if (types->Next(1, &type, nullptr) != S_OK)
        return E_FAIL;
    hr = SizeFromType(*type, width, height);
    DeleteMediaType(type);
    return hr;
}

HRESULT GetInputVideoSize(IBaseFilter* filter, int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    ComPtr<IPin> in;
    HRESULT hr = GetPin(filter, PINDIR_INPUT, 0, in.Out());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE type{};
    // Fails while the pin is unconnected, which ConfigureVideoEncoder takes as no need to resize.
    hr = in->ConnectionMediaType(&type);
    if (FAILED(hr))
        return hr;
    hr = SizeFromType(type, width, height);
    FreeMediaType(type);
    return hr;
}

// Gives the longer side its limit and derives the other from the aspect ratio: 1000 by 400 with
// limits of 500 becomes 500 by 200, as the ratio is 2.5. It would enlarge a smaller picture as
// well, so call it only when a side exceeds its limit.
void FitVideoSize(int* width, int* height, int maxWidth, int maxHeight)
{
    if (*width <= 0 || *height <= 0)
        return;
    const double ratio = static_cast<double>(*width) / static_cast<double>(*height);
    if (ratio > 1.0) {
        *width = maxWidth;
        *height = static_cast<int>(maxWidth / ratio);
    } else {
        *height = maxHeight;
        *width = static_cast<int>(ratio * maxHeight);
    }
    // A very wide or tall picture would lose a side altogether.
    *width = std::max(*width, kMinVideoSide);
    *height = std::max(*height, kMinVideoSide);
}

std::string VideoEncoderLogPath()
{
    // The process id keeps processes that share the work folder from using one log, while calls
    // within a process get the same file name.
    return (MediaEngineWorkFolder() / ("VaDRO_ZepA_Enc." + std::to_string(getpid()) + ".log")).string();
}

HRESULT ConfigureVideoEncoder(IBaseFilter* encoder, const EncoderProfile& profile, int passMode)
{
    if (!encoder)
        return E_POINTER;
    ComPtr<IZepaEncoderSettings> settings;
    // An encoder without this interface is left as it is and counts as success, with no size check
    // either.
    if (FAILED(encoder->QueryInterface(IID_IZepaEncoderSettings, settings.OutVoid())) || !settings)
        return S_OK;
    VideoEncoderRecord record{};
    // Defaults come first because the later calls overwrite single fields of them.
    SetVideoEncoderDefaults(record);
    ApplyVideoSizeClass(record, 3);
    SetRecordInt(record, VideoEncoderField::kBitrate, profile.videoBitrate);
    if (profile.videoQuality == EPVQ_Fast)
        SetRecordInt(record, VideoEncoderField::kQuality, 1);
    else if (profile.videoQuality == EPVQ_Normal)
        SetRecordInt(record, VideoEncoderField::kQuality, 5);
    else if (profile.videoQuality == EPVQ_High)
        SetRecordInt(record, VideoEncoderField::kQuality, 64);
    // A passMode other than 0, 1 or 2 leaves these fields as the steps above set them.
    if (passMode == 0) {
        SetRecordInt(record, VideoEncoderField::kPassMode, 0);
    } else if (passMode == 1) {
        SetRecordInt(record, 404, 0);
        SetRecordInt(record, 408, 1);
        SetRecordInt(record, 436, 0);
        SetRecordInt(record, VideoEncoderField::kPassMode, 2);
    } else if (passMode == 2) {
        SetRecordInt(record, 404, 0);
        SetRecordInt(record, 408, 0);
        SetRecordInt(record, 436, 0);
        SetRecordInt(record, VideoEncoderField::kPassMode, 3);
    }
    const auto slot = static_cast<std::int32_t>(VideoEncoderField::kLogPath);
    SetRecordInt(record, VideoEncoderField::kLogPathSlot1, slot);
    SetRecordInt(record, VideoEncoderField::kLogPathSlot2, slot);
    if (!SetRecordText(record, VideoEncoderField::kLogPath, VideoEncoderLogPath(),
                       VideoEncoderField::kLogPathEnd))
        return E_FAIL;
    SetRecordInt(record, VideoEncoderField::kResize, 0);
    int width = 0;
    int height = 0;
    if (SUCCEEDED(GetInputVideoSize(encoder, &width, &height))
        && (width > profile.maxVideoWidth || height > profile.maxVideoHeight)) {
        FitVideoSize(&width, &height, profile.maxVideoWidth, profile.maxVideoHeight);
        SetRecordInt(record, VideoEncoderField::kResize, 1);
        // Rounds down to a multiple of 16, so 500 by 200 becomes 496 by 192. The minimum side of
        // 16 in FitVideoSize keeps this from reaching zero.
        SetRecordInt(record, VideoEncoderField::kOutputWidth, width & ~15);
        SetRecordInt(record, VideoEncoderField::kOutputHeight, height & ~15);
    }
    FinishVideoEncoderSettings(record);
    HRESULT hr = settings->SetSettings(record.data());
    if (FAILED(hr))
        return hr;
    // Asks the encoder what it will put out, since accepted settings alone do not prove that the
    // picture fits the profile.
    hr = GetOutputVideoSize(encoder, &width, &height);
    if (FAILED(hr))
        return hr;
    return width > profile.maxVideoWidth || height > profile.maxVideoHeight ? E_FAIL : S_OK;
}

HRESULT FindFilterWithInterface(IGraphBuilder* graph, REFIID iid, IBaseFilter** filter)
{
    if (!graph || !filter)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out())) || !filters)
        return E_NOINTERFACE;
    IBaseFilter* candidate = nullptr;
    while (filters->Next(1, &candidate, nullptr) == S_OK) {
        // The answer serves only as a test and is released each round; the caller gets the filter
        // pointer and must query the interface itself.
        ComPtr<IUnknown> answer;
        if (SUCCEEDED(candidate->QueryInterface(iid, answer.OutVoid())) && answer) {
            *filter = candidate;
            return S_OK;
        }
        candidate->Release();
    }
    return E_NOINTERFACE;
}
