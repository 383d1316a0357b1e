/*
 * Builds the filter graph of a local file along one of three routes chosen from its path, and
 * finds the stream source in a graph that already exists. Two routes add a source filter, load the
 * file into it and render pins; the MP3 route also puts a decoder between those steps. Everything
 * else goes to the graph's own RenderFile. The first failing HRESULT ends a build and is returned.
 */
#include "ui/account/player/PlayerGraphBuilder.h"

#include "media/graphs/GraphUtilities.h"
#include "media/graphs/MediaExtensionLists.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "ui/account/player/MediaPlayback.h"

#include <filesystem>

using namespace platform;

namespace player_graph {

namespace {

// Loads the file into a source filter through its file-source interface.
HRESULT LoadSource(IBaseFilter* source, const std::u16string& path)
{
    ComPtr<IFileSourceFilter> file;
    HRESULT hr = source->QueryInterface(IID_IFileSourceFilter, file.OutVoid());
    if (FAILED(hr))
        return hr;
    return file->Load(path.c_str(), nullptr);
}

// Renders every output pin of the filter, in pin order.
HRESULT RenderOutputs(IGraphBuilder* graph, IBaseFilter* filter, bool everyPin)
{
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> pin;
    // A filter without pins leaves the loop at once and counts as success.
    while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        // With everyPin the direction is not even queried; without it, a pin whose direction
        // cannot be read is skipped like an input.
        if (!everyPin && (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT))
            continue;
        hr = graph->Render(pin.Get());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

HRESULT BuildGraphForFile(const std::u16string& path, IGraphBuilder* graph)
{
    if (!graph)
        return E_POINTER;
    // The list checks take UTF-8, while the filters get the original UTF-16 path.
    std::string narrow;
    if (!Utf16ToUtf8(path, narrow))
        return E_INVALIDARG;
    // Tested first, so a name that matched both checks would take the QuickTime route.
    if (GetMediaExtensionLists().IsQuickTimeFile(narrow))
        return AddSourceAndRender(path, graph, CLSID_QuickTimeSourceFilter, kQuickTimeSourceName);
    if (MediaExtensionLists::IsMp3FileName(narrow))
        return BuildMp3Graph(path, graph);
    return graph->RenderFile(path.c_str(), nullptr);
}

HRESULT AddSourceAndRender(const std::u16string& path, IGraphBuilder* graph, REFCLSID clsid, const char16_t* name)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddFilterByClsid(graph, clsid, name, source.Out());
    if (FAILED(hr))
        return hr;
    hr = LoadSource(source.Get(), path);
    if (FAILED(hr))
        return hr;
    // The source has only outputs; each is rendered as the pins come.
    return RenderOutputs(graph, source.Get(), true);
}

HRESULT BuildMp3Graph(const std::u16string& path, IGraphBuilder* graph)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddFilterByClsid(graph, CLSID_Mp3SourceFilter, kMp3SourceName, source.Out());
    if (FAILED(hr))
        return hr;
    hr = LoadSource(source.Get(), path);
    if (FAILED(hr))
        return hr;
    ComPtr<IBaseFilter> decoder;
    hr = AddFilterByClsid(graph, CLSID_MP3Decoder, kMp3DecoderName, decoder.Out());
    if (FAILED(hr))
        return hr;
    // Joining the two filters here fixes which decoder is used; rendering the source's pin would
    // leave that choice to the graph.
    hr = ConnectPins(graph, source.Get(), 0, decoder.Get(), 0, true);
    if (FAILED(hr))
        return hr;
    // The decoder also has an input, already connected above, so only its outputs are rendered.
    return RenderOutputs(graph, decoder.Get(), false);
}

HRESULT FindStreamSource(IGraphBuilder* graph, INetReaderStatus** source)
{
    if (!graph || !source)
        return E_POINTER;
    *source = nullptr;
    // Any failed search gives kNoStreamSource, with *source left null. On success the caller owns
    // the reference that QueryInterface added.
    ComPtr<IBaseFilter> filter;
    if (FAILED(FindFilterWithInterface(graph, IID_INetReaderStatus, filter.Out())))
        return MediaPlayback::kNoStreamSource;
    return filter->QueryInterface(IID_INetReaderStatus, reinterpret_cast<void**>(source));
}

// Only the last extension goes: "clips/a.b.mp3" gives "a.b".
std::string DisplayName(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

} // namespace player_graph
