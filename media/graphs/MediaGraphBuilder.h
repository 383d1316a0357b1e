#pragma once

#include "media/graphs/EncoderProfile.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <memory>
#include <string>

class IMediaStreamChannel;
class NetworkSink;
class RemoteControlHandler;

// Builds one filter graph that reads a media file and delivers its video and
// audio streams to one output: the network sink of a peer stream (nothing
// re-encoded), or an AVI or MP3 file of the transcoder (video through the
// maker's encoder and sound through the MP3 encoder when transcoding). One
// builder serves one graph run and one thread at a time. Filters a failed
// step added are removed again, so they leave no trace in the graph.
class MediaGraphBuilder {
public:
    // Makes the MP3 file writer, which the transcoder creates directly.
    using FilterMaker = platform::HRESULT (*)(platform::IBaseFilter** filter);

    // The graph; when it cannot be made, every later step fails.
    MediaGraphBuilder();
    // Ends the remote control first (its command thread is joined here, never
    // from itself), then lets go of the sink, the stream and the filters, the
    // graph last.
    virtual ~MediaGraphBuilder();
    MediaGraphBuilder(const MediaGraphBuilder&) = delete;
    MediaGraphBuilder& operator=(const MediaGraphBuilder&) = delete;

    platform::HRESULT SetEncoderProfile(const EncoderProfile* profile, bool transcode);
    void SetUseAsfReader(bool use) { m_useAsfReader = use; }
    // Builds the source side of the file (a UTF-8 path) and connects its
    // streams to the output chosen before; VFW_E_CANNOT_RENDER when no stream
    // could be connected.
    platform::HRESULT BuildFromSource(const std::string& path);
    // The graph, add-ref'd; E_INVALIDARG without one.
    platform::HRESULT GetGraph(platform::IGraphBuilder** graph);

    // The peer stream's form: the network sink over the channel becomes the
    // output, and the remote control, owned by the builder, acts on the graph
    // for what the viewer sends back along the channel, for as long as the
    // builder lives.
    platform::HRESULT AttachNetworkSink(std::shared_ptr<IMediaStreamChannel> channel);
    // The stream header and a pin description per connected sink pin;
    // VFW_E_NOT_CONNECTED when none is connected, E_NOINTERFACE without a sink.
    platform::HRESULT StartSinkStreaming();
    // Waits, without a limit, until the stream is over.
    void WaitUntilDone();
    NetworkSink* Sink() const { return m_sink.Get(); }

    // The transcoder's forms: the AVI multiplexer and file writer, or the MP3
    // file writer made by `makeWriter` (UTF-8 paths).
    platform::HRESULT SetAviOutput(const std::string& path, bool optimizeForStream);
    platform::HRESULT SetMp3Output(const std::string& path, FilterMaker makeWriter);
    // End of the wanted part of the source in 100-ns units; -1 for all of it.
    void SetStopTime(platform::REFERENCE_TIME stop) { m_stopTime = stop; }
    // Sets the inserted video encoder up for pass 1 or 2; E_NOINTERFACE
    // without one.
    platform::HRESULT SetEncoderPass(int pass);

    int AudioPin() const { return m_audioPin; }
    int VideoPin() const { return m_videoPin; }

private:
    platform::HRESULT WindowsMediaStage(const std::u16string& path);
    platform::HRESULT MovieStage(const std::u16string& path);
    platform::HRESULT AviStage(const std::u16string& path);
    platform::HRESULT Mp3Stage(const std::u16string& path);
    platform::HRESULT FileSourceStage(const std::u16string& path);
    // Adds a filter of the class under the name and loads the file into it;
    // a filter that cannot load it leaves the graph again.
    platform::HRESULT AddLoadedSource(platform::REFCLSID clsid, const char16_t* name, const std::u16string& path,
                                      platform::IBaseFilter** filter);

    platform::HRESULT ConnectVideo(platform::IBaseFilter* filter);
    platform::HRESULT ConnectVideoDirect(platform::IPin* pin);
    platform::HRESULT ConnectVideoEncoded(platform::IPin* pin);
    platform::HRESULT ConnectAudio(platform::IBaseFilter* filter);
    platform::HRESULT ConnectAudioDirect(platform::IPin* pin);
    platform::HRESULT ConnectAudioEncoded(platform::IPin* pin);
    // Adds the encoder under the name, feeds it from `pin` and answers its
    // output; the caller takes out what a failure leaves.
    platform::HRESULT AddEncoder(platform::IPin* pin, platform::IBaseFilter* encoder, const char16_t* name,
                                 platform::IPin** output);
    // The end of every branch: a stop filter after `last` when a stop time is
    // set, then the output's next free pin. The caller takes out what a
    // failure leaves.
    platform::HRESULT EndBranch(platform::IPin* last, const char16_t* stopName, bool direct, int* index);
    // A stop filter at the stop time after `upstream`'s output 0, connected
    // directly; removed again when that fails.
    platform::HRESULT InsertStopFilter(platform::IPin* upstream, const char16_t* name, platform::IBaseFilter** filter);
    // The output's first free input pin, connected from `out` directly or
    // through the graph's choice of filters.
    platform::HRESULT ConnectToOutput(platform::IPin* out, bool direct, int* index);
    void Remove(platform::IBaseFilter* filter);
    void ApplySinkSettings();

    platform::ComPtr<platform::IGraphBuilder> m_graph;
    platform::ComPtr<NetworkSink> m_sink;
    platform::ComPtr<platform::IBaseFilter> m_mux;
    platform::ComPtr<platform::IBaseFilter> m_output;
    platform::ComPtr<platform::IBaseFilter> m_videoEncoder;
    platform::ComPtr<platform::IBaseFilter> m_mp3Encoder;
    std::shared_ptr<IMediaStreamChannel> m_connection;
    std::unique_ptr<RemoteControlHandler> m_remoteControl;
    int m_audioPin = -1;
    int m_videoPin = -1;
    EncoderProfile m_profile;
    bool m_transcode = false;
    bool m_fullInterleave = false;
    bool m_mp3Source = false;
    bool m_useAsfReader = false;
    platform::REFERENCE_TIME m_stopTime = -1;
    std::string m_targetPath;
};
