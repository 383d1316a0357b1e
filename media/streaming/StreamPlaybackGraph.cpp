/*
 * Builds a DirectShow graph that plays a peer's stream. Build puts the network reader into the
 * graph, has it read the stream's set-up, then offers each output pin to two decoders in turn
 * through TryDecoder before leaving it to the graph. The other calls depend on what exists by
 * then: GetGraph needs only the graph, SetCompletionCallback needs the reader that Build makes.
 */
#include "media/streaming/StreamPlaybackGraph.h"

#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/GraphUtilities.h"
#include "platform/dshow/SystemClasses.h"

using namespace platform;

// The loader is kept as a plain pointer and never released here, so it must outlive this object.
StreamPlaybackGraph::StreamPlaybackGraph(CodecFilterLoader* codecs)
    : m_codecs(codecs ? codecs : GetCodecFilterLoader())
{
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, m_graph.OutVoid())))
        m_graph.Reset();
}

StreamPlaybackGraph::~StreamPlaybackGraph()
{
    m_reader.Reset();
    m_graph.Reset();
}

HRESULT StreamPlaybackGraph::GetGraph(IGraphBuilder** graph)
{
    if (!graph)
        return E_POINTER;
    if (!m_graph)
        return E_UNEXPECTED;
    *graph = m_graph.Get();
    (*graph)->AddRef();
    return S_OK;
}

HRESULT StreamPlaybackGraph::SetCompletionCallback(NetReaderFilter::CompletionCallback callback, void* argument)
{
    // The reader is kept even when Build fails after making it, so a callback can still be set
    // then.
    if (!m_reader)
        return E_UNEXPECTED;
    m_reader->SetCompletionCallback(callback, argument);
    return S_OK;
}

HRESULT StreamPlaybackGraph::TryDecoder(IPin* pin, IBaseFilter* decoder, const char16_t* name)
{
    HRESULT hr = m_graph->AddFilter(decoder, name);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input;
    ComPtr<IPin> output;
    hr = GetPin(decoder, PINDIR_INPUT, 0, input.Out());
    // ConnectDirect puts no other filter in between, so a decoder that does not accept the pin's
    // type fails here.
    if (SUCCEEDED(hr))
        hr = m_graph->ConnectDirect(pin, input.Get(), nullptr);
    if (SUCCEEDED(hr))
        hr = GetPin(decoder, PINDIR_OUTPUT, 0, output.Out());
    if (SUCCEEDED(hr))
        hr = m_graph->Render(output.Get());
    // Removing the filter also breaks its connections, which frees the pin for the next attempt.
    if (FAILED(hr))
        (void)m_graph->RemoveFilter(decoder);
    return hr;
}

HRESULT StreamPlaybackGraph::Build(IncomingPeerStream* stream)
{
    if (!m_graph)
        return E_UNEXPECTED;
    m_reader = ComPtr<NetReaderFilter>::Attach(CreateNetReaderFilter(stream));
    HRESULT hr = m_graph->AddFilter(m_reader.Get(), u"Source Filter");
    if (FAILED(hr))
        return hr;
    // Has to come before the loop, which goes by the reader's pin count.
    if (hr = m_reader->ReadStreamSetup(); FAILED(hr))
        return hr;
    for (int i = 0; i < m_reader->GetPinCount(); ++i) {
        ComPtr<IPin> pin;
        if (hr = GetPin(m_reader.Get(), PINDIR_OUTPUT, i, pin.Out()); FAILED(hr))
            return hr;
        ComPtr<IBaseFilter> decoder;
        if (SUCCEEDED(m_codecs->CreateZepaDecoder(decoder.Out())) &&
            SUCCEEDED(TryDecoder(pin.Get(), decoder.Get(), u"ZepA Decoder")))
            continue;
        // Drops the refused decoder before the pointer is filled again.
        decoder.Reset();
        if (SUCCEEDED(CreateFilter(CLSID_MP3Decoder, decoder.Out())) &&
            SUCCEEDED(TryDecoder(pin.Get(), decoder.Get(), u"MP3 Decoder Filter")))
            continue;
        // Failed decoder attempts are not errors; only this last resort ends Build.
        if (hr = m_graph->Render(pin.Get()); FAILED(hr))
            return hr;
    }
    return S_OK;
}
