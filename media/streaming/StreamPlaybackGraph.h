#pragma once

#include "media/streaming/NetReaderFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

class CodecFilterLoader;
class IncomingPeerStream;

// The graph that plays a media stream received from a peer: the network
// reader as its source ("Source Filter"), and every pin it offers decoded
// and rendered here: through the maker's video decoder or the MP3 decoder
// when one takes the pin's type as it is, else through the graph's own
// choice of filters. A decoder that cannot serve a pin leaves the graph
// again.
class StreamPlaybackGraph {
public:
    // The graph; when it cannot be made, every later step fails. The codec
    // loader makes the video decoder (the process's loader by default).
    explicit StreamPlaybackGraph(CodecFilterLoader* codecs = nullptr);
    // Lets go of the reader, then of the graph.
    virtual ~StreamPlaybackGraph();
    StreamPlaybackGraph(const StreamPlaybackGraph&) = delete;
    StreamPlaybackGraph& operator=(const StreamPlaybackGraph&) = delete;

    // Adds the reader over the stream, reads the stream's set-up and renders
    // each pin; the first failure is returned (E_UNEXPECTED without a graph),
    // what was added until then stays.
    platform::HRESULT Build(IncomingPeerStream* stream);
    // The graph, add-ref'd; E_UNEXPECTED without one.
    platform::HRESULT GetGraph(platform::IGraphBuilder** graph);
    // Handed to the reader, which calls it once when it is destroyed;
    // E_UNEXPECTED before Build.
    platform::HRESULT SetCompletionCallback(NetReaderFilter::CompletionCallback callback, void* argument);
    NetReaderFilter* Reader() const { return m_reader.Get(); }

private:
    // The decoder added under `name`, fed from `pin` directly
    // and its output rendered; removed again on any failure.
    platform::HRESULT TryDecoder(platform::IPin* pin, platform::IBaseFilter* decoder, const char16_t* name);

    CodecFilterLoader* m_codecs;
    platform::ComPtr<platform::IGraphBuilder> m_graph;
    platform::ComPtr<NetReaderFilter> m_reader;
};
