/*
 * Assembles a DirectShow graph from a media file to one output filter, either passing streams on
 * or encoding them. An output has to be chosen first; the build then picks a source stage by the
 * kind of file and falls back to the graph's own choice of source. Stages hand their filters to
 * the connect methods, which end each stream at the output's next free input pin and record that
 * pin's index. These indexes, -1 until a stream is connected, decide whether the build succeeded
 * and which sink pins get a bit rate. Steps that add several filters take a snapshot first and
 * roll back to it on failure.
 */
#include "media/graphs/MediaGraphBuilder.h"

#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/GraphUtilities.h"
#include "media/graphs/MediaSourceClass.h"
#include "media/graphs/StopFilter.h"
#include "media/streaming/IMediaStreamChannel.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/RemoteControlHandler.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemClasses.h"

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

// The window of a peer stream that carries media: small, so that a full
// window holds the graph back soon.
constexpr std::size_t kSinkChunkSize = 10240;
// How far ahead of play time a peer stream's pins send.
constexpr REFERENCE_TIME kSinkLead = 60'000'000;
// The bit-rate hint of a stream of MP3 frames sent as they are.
constexpr int kMp3StreamBitrate = 96000;

// The filters of a graph at one moment, so that a step that fails can take
// out everything it added, decoders the graph chose on its way included.
class GraphSnapshot {
public:
    // The snapshot keeps a reference to each filter it saw, so no address in it can be reused by a
    // later filter and mistaken for an old one.
    explicit GraphSnapshot(IGraphBuilder* graph) : m_graph(graph) { m_filters = Filters(graph); }

    // Compares by interface pointer: with two filters at the snapshot and five now, the three new
    // ones go. The current filters are collected in full before the first removal, because
    // removing a filter puts a running enumerator out of step with the graph.
    void RemoveAddedSince()
    {
        for (const ComPtr<IBaseFilter>& filter : Filters(m_graph)) {
            if (std::none_of(m_filters.begin(), m_filters.end(),
                             [&](const ComPtr<IBaseFilter>& old) { return old.Get() == filter.Get(); }))
                (void)m_graph->RemoveFilter(filter.Get());
        }
    }

private:
    // An enumeration that cannot start gives an empty list. Next hands over a reference with each
    // filter, which Attach takes without adding another.
    static std::vector<ComPtr<IBaseFilter>> Filters(IGraphBuilder* graph)
    {
        std::vector<ComPtr<IBaseFilter>> filters;
        ComPtr<IEnumFilters> list;
        if (FAILED(graph->EnumFilters(list.Out())) || !list)
            return filters;
        IBaseFilter* filter = nullptr;
        while (list->Next(1, &filter, nullptr) == S_OK)
            filters.push_back(ComPtr<IBaseFilter>::Attach(filter));
        return filters;
    }

    // Not a counted reference: the graph must outlive the snapshot, which holds for the local
    // snapshots in the builder's methods.
    IGraphBuilder* m_graph;
    std::vector<ComPtr<IBaseFilter>> m_filters;
};

// Only the explicit "not connected" answer counts as free; another error from the pin rules it
// out.
bool IsFreeOutput(IPin* pin)
{
    PIN_DIRECTION dir = PINDIR_INPUT;
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT
           && pin->ConnectedTo(peer.Out()) == VFW_E_NOT_CONNECTED;
}

// The filter's output pins that are not connected, in pin order.
std::vector<ComPtr<IPin>> FreeOutputs(IBaseFilter* filter)
{
    // The pins are held by reference, so the list stays usable while the caller changes the graph.
    // It is a picture of one moment, though, and connecting one pin does not update it.
    std::vector<ComPtr<IPin>> free;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins)
        return free;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        ComPtr<IPin> held = ComPtr<IPin>::Attach(pin);
        if (IsFreeOutput(held.Get()))
            free.push_back(std::move(held));
    }
    return free;
}

} // namespace

// A failure here cannot be answered to the caller, so it is kept as a null graph, which the output
// and build methods test before they start.
MediaGraphBuilder::MediaGraphBuilder() : m_profile(*GetEncoderProfile(4))
{
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, m_graph.OutVoid())))
        m_graph.Reset();
}

MediaGraphBuilder::~MediaGraphBuilder()
{
    // The control first: its queued commands still use the graph, and its
    // thread is joined here, on the builder's owner's thread. The stream lets
    // go of it before.
    if (m_connection)
        m_connection->SetUpstreamListener(nullptr);
    m_remoteControl.reset();
    m_sink.Reset();
    m_connection.reset();
    m_mp3Encoder.Reset();
    m_videoEncoder.Reset();
    m_output.Reset();
    m_mux.Reset();
    m_graph.Reset();
}

// The profile is copied, so the caller's may go away afterwards. This call does not itself set up
// an encoder already in the graph; SetEncoderPass does that with the stored profile.
HRESULT MediaGraphBuilder::SetEncoderProfile(const EncoderProfile* profile, bool transcode)
{
    if (!profile)
        return E_POINTER;
    m_profile = *profile;
    m_transcode = transcode;
    if (m_remoteControl)
        m_remoteControl->SetProfile(m_profile);
    return S_OK;
}

HRESULT MediaGraphBuilder::GetGraph(IGraphBuilder** graph)
{
    if (!graph)
        return E_POINTER;
    *graph = nullptr;
    if (!m_graph)
        return E_INVALIDARG;
    *graph = ComPtr<IGraphBuilder>::Share(m_graph.Get()).Detach();
    return S_OK;
}

HRESULT MediaGraphBuilder::AttachNetworkSink(std::shared_ptr<IMediaStreamChannel> channel)
{
    if (!channel)
        return E_POINTER;
    if (!m_graph)
        return E_UNEXPECTED;
    // The old channel must stop calling the old remote control before either is replaced below.
    if (m_connection)
        m_connection->SetUpstreamListener(nullptr);
    m_connection = std::move(channel);
    auto sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(m_connection));
    if (!sink)
        return E_OUTOFMEMORY;
    // A seek re-encodes only where the graph has a video encoder to swap.
    m_remoteControl.reset();
    m_remoteControl = std::make_unique<RemoteControlHandler>(m_graph.Get(), sink.Get(), m_profile, true);
    m_connection->SetUpstreamListener(m_remoteControl.get());
    if (const HRESULT hr = m_graph->AddFilter(sink.Get(), u"VadroNet Sink"); FAILED(hr))
        return hr;
    // Set only after the graph has accepted the filter. Both members refer to the same object:
    // m_sink for its streaming calls, m_output as the place where branches end.
    m_sink = sink;
    m_output = ComPtr<IBaseFilter>::Share(sink.Get());
    return S_OK;
}

HRESULT MediaGraphBuilder::StartSinkStreaming()
{
    if (!m_sink)
        return E_NOINTERFACE;
    return m_sink->SendStreamStart();
}

// Returns at once when no sink is attached.
void MediaGraphBuilder::WaitUntilDone()
{
    if (m_sink)
        (void)m_sink->WaitUntilDone(INFINITE);
}

HRESULT MediaGraphBuilder::SetAviOutput(const std::string& path, bool optimizeForStream)
{
    if (!m_graph)
        return E_UNEXPECTED;
    // Only remembered here; BuildFromSource applies it to the multiplexer once the streams are
    // connected.
    m_fullInterleave = optimizeForStream;
    std::u16string wide;
    if (!Utf8ToUtf16(path, wide))
        return E_INVALIDARG;
    ComPtr<IBaseFilter> writer;
    HRESULT hr = CreateFilter(CLSID_FileWriter, writer.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSinkFilter> file;
    if (FAILED(writer.As(IID_IFileSinkFilter, file)) || !file)
        return E_NOINTERFACE;
    // The file receives an AVI byte stream, so the writer is told this type together with the
    // name.
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Stream;
    type.subtype = MEDIASUBTYPE_Avi;
    if (hr = file->SetFileName(wide.c_str(), &type); FAILED(hr))
        return hr;
    ComPtr<IBaseFilter> mux;
    if (hr = CreateFilter(CLSID_AviDest, mux.Out()); FAILED(hr))
        return hr;
    // Up to here both filters exist outside the graph and a failure needs no cleanup. From here
    // on, one rollback covers the multiplexer, the writer and their connection.
    GraphSnapshot before(m_graph.Get());
    hr = m_graph->AddFilter(mux.Get(), u"AVI Dest");
    if (SUCCEEDED(hr))
        hr = m_graph->AddFilter(writer.Get(), u"File Writer");
    if (SUCCEEDED(hr))
        hr = ConnectPins(m_graph.Get(), mux.Get(), 0, writer.Get(), 0, true);
    if (FAILED(hr)) {
        before.RemoveAddedSince();
        return hr;
    }
    // Branches end at the multiplexer, not at the writer, whose input it already occupies.
    m_mux = mux;
    m_output = mux;
    return S_OK;
}

HRESULT MediaGraphBuilder::SetMp3Output(const std::string& path, FilterMaker makeWriter)
{
    if (!makeWriter)
        return E_POINTER;
    if (!m_graph)
        return E_UNEXPECTED;
    std::u16string wide;
    if (!Utf8ToUtf16(path, wide))
        return E_INVALIDARG;
    m_targetPath = path;
    ComPtr<IBaseFilter> writer;
    HRESULT hr = makeWriter(writer.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSinkFilter> file;
    if (FAILED(writer.As(IID_IFileSinkFilter, file)) || !file)
        return E_NOINTERFACE;
    // The name is set before the writer joins the graph, so a path it refuses leaves nothing to
    // remove.
    if (hr = file->SetFileName(wide.c_str(), nullptr); FAILED(hr))
        return hr;
    if (hr = m_graph->AddFilter(writer.Get(), u"MP3 File Writer"); FAILED(hr))
        return hr;
    // The sound branch ends directly at the writer. No multiplexer is set here, so the
    // interleaving step of the build has nothing to act on.
    m_output = writer;
    return S_OK;
}

// The encoder is known only after BuildFromSource has connected an encoded video stream, so this
// call has to come later.
HRESULT MediaGraphBuilder::SetEncoderPass(int pass)
{
    if (!m_videoEncoder)
        return E_NOINTERFACE;
    return ConfigureVideoEncoder(m_videoEncoder.Get(), m_profile, pass);
}

HRESULT MediaGraphBuilder::BuildFromSource(const std::string& path)
{
    if (!m_graph || !m_output)
        return E_UNEXPECTED;
    std::u16string wide;
    if (!Utf8ToUtf16(path, wide))
        return E_INVALIDARG;

    // Anything but S_OK leads to the fallback. Starting with S_FALSE sends kinds without a stage
    // there, and also Windows Media files when the ASF reader is not wanted.
    HRESULT hr = S_FALSE;
    switch (GetMediaSourceClass(wide)) {
    case MediaSource_WindowsMedia:
        if (m_useAsfReader)
            hr = WindowsMediaStage(wide);
        break;
    case MediaSource_QuickTime:
        hr = MovieStage(wide);
        break;
    case MediaSource_Avi:
        hr = AviStage(wide);
        break;
    case MediaSource_Mp3:
        hr = Mp3Stage(wide);
        break;
    case MediaSource_Other:
        break;
    }
    // The movie, AVI and Windows Media stages answer S_OK once their sources are set up, even if
    // no stream could be connected. Such a file does not get a second try here; the pin check
    // below reports it.
    if (hr != S_OK)
        (void)FileSourceStage(wide);
    // One stream is enough: a file with sound only ends with video pin -1 and audio pin 0, and the
    // build succeeds.
    if (m_videoPin == -1 && m_audioPin == -1)
        return VFW_E_CANNOT_RENDER;

    // Only the AVI output has a multiplexer. Interleaving is a preference, so a multiplexer that
    // refuses it does not fail the build.
    if (m_mux) {
        ComPtr<IConfigInterleaving> interleaving;
        if (SUCCEEDED(m_mux.As(IID_IConfigInterleaving, interleaving)) && interleaving)
            (void)interleaving->put_Mode(m_fullInterleave ? INTERLEAVE_FULL : INTERLEAVE_NONE);
    }
    ApplySinkSettings();
    return S_OK;
}

// Runs after the branches are connected, because the pin indexes they stored select the sink pins
// here. A stream that was not connected still has -1 and is skipped.
void MediaGraphBuilder::ApplySinkSettings()
{
    if (!m_sink)
        return;
    if (m_connection)
        m_connection->SetChunkSize(kSinkChunkSize);
    if (m_videoPin >= 0)
        m_sink->SetPinBitrate(m_videoPin, m_profile.videoBitrate);
    // MP3 frames bypass the encoder, so the profile's audio rate says nothing about them and the
    // fixed hint is used instead.
    if (m_audioPin >= 0)
        m_sink->SetPinBitrate(m_audioPin, m_mp3Source ? kMp3StreamBitrate : m_profile.audioBitrate);
    // In 100-ns units, 60,000,000 is a lead of 6 seconds.
    m_sink->AddTimeOffset(kSinkLead);
}

HRESULT MediaGraphBuilder::AddLoadedSource(REFCLSID clsid, const char16_t* name, const std::u16string& path,
                                           IBaseFilter** filter)
{
    // The local reference keeps the filter alive while a failed load takes it out of the graph.
    // The caller's pointer is written only on success.
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddFilterByClsid(m_graph.Get(), clsid, name, source.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load;
    if (FAILED(source.As(IID_IFileSourceFilter, load)) || !load) {
        Remove(source.Get());
        return E_NOINTERFACE;
    }
    if (hr = load->Load(path.c_str(), nullptr); FAILED(hr)) {
        Remove(source.Get());
        return hr;
    }
    *filter = source.Detach();
    return S_OK;
}

HRESULT MediaGraphBuilder::WindowsMediaStage(const std::u16string& path)
{
    // Sound first, each stream from a reader of its own; a reader whose
    // stream cannot be connected leaves again.
    ComPtr<IBaseFilter> audio;
    // With sound first, no video encoder exists yet, so ConnectAudio uses this reader's own pins.
    // The other way round it would trace upstream from the encoder into the video reader.
    HRESULT hr = AddLoadedSource(CLSID_WMAsfReader, u"WM Audio Source", path, audio.Out());
    if (FAILED(hr))
        return hr;
    if (FAILED(ConnectAudio(audio.Get())))
        Remove(audio.Get());
    ComPtr<IBaseFilter> video;
    if (hr = AddLoadedSource(CLSID_WMAsfReader, u"WM Video Source", path, video.Out()); FAILED(hr))
        return hr;
    if (FAILED(ConnectVideo(video.Get())))
        Remove(video.Get());
    // Answers that both readers loaded, not that a stream was connected; the stored pin indexes
    // tell that.
    return S_OK;
}

HRESULT MediaGraphBuilder::MovieStage(const std::u16string& path)
{
    // Video goes first, so that when transcoding ConnectAudio can start from the video encoder and
    // look upstream for the sound. Both results are dropped because a file may hold just one of
    // the two streams.
    ComPtr<IBaseFilter> source;
    if (const HRESULT hr = AddLoadedSource(CLSID_QuickTimeSourceFilter, u"QuickTime Source Filter", path, source.Out());
        FAILED(hr))
        return hr;
    (void)ConnectVideo(source.Get());
    (void)ConnectAudio(source.Get());
    return S_OK;
}

HRESULT MediaGraphBuilder::AviStage(const std::u16string& path)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = m_graph->AddSourceFilter(path.c_str(), u"File Source", source.Out());
    if (FAILED(hr))
        return hr;
    // The splitter is named here instead of being left to the graph, and its outputs, not those of
    // the file source, are offered to the connect methods.
    ComPtr<IBaseFilter> splitter;
    if (hr = AddFilterByClsid(m_graph.Get(), CLSID_AviSplitter, u"AVI Splitter", splitter.Out()); FAILED(hr))
        return hr;
    if (hr = ConnectPins(m_graph.Get(), source.Get(), 0, splitter.Get(), 0, true); FAILED(hr))
        return hr;
    (void)ConnectVideo(splitter.Get());
    (void)ConnectAudio(splitter.Get());
    return S_OK;
}

HRESULT MediaGraphBuilder::Mp3Stage(const std::u16string& path)
{
    ComPtr<IBaseFilter> source;
    if (FAILED(AddLoadedSource(CLSID_Mp3SourceFilter, u"MP3 Source Filter", path, source.Out())))
        return E_FAIL;
    // Noted once the file has loaded; ApplySinkSettings reads it to choose the audio bit rate.
    m_mp3Source = true;
    const std::vector<ComPtr<IPin>> outputs = FreeOutputs(source.Get());
    if (outputs.empty())
        return E_FAIL;
    // MP3 frames go on as they are, even when transcoding.
    return ConnectAudioDirect(outputs.front().Get());
}

// The graph picks the source filter for the file. When transcoding, its output may still be an
// unsplit byte stream: Connect then lets the graph add a splitter and decoders on the way to the
// encoder.
HRESULT MediaGraphBuilder::FileSourceStage(const std::u16string& path)
{
    ComPtr<IBaseFilter> source;
    const HRESULT hr = m_graph->AddSourceFilter(path.c_str(), u"File Source", source.Out());
    if (FAILED(hr))
        return hr;
    (void)ConnectVideo(source.Get());
    (void)ConnectAudio(source.Get());
    // Says only whether the source could be added. BuildFromSource ignores it and judges by the
    // pin indexes.
    return hr;
}

// Tries the free outputs in pin order and stops at the first that connects, so at most one video
// stream is taken from a filter.
HRESULT MediaGraphBuilder::ConnectVideo(IBaseFilter* filter)
{
    for (const ComPtr<IPin>& pin : FreeOutputs(filter)) {
        // The list dates from before the first try, and a try can change what is connected, so
        // each pin is asked again.
        if (!IsFreeOutput(pin.Get()))
            continue;
        const HRESULT hr = m_transcode ? ConnectVideoEncoded(pin.Get()) : ConnectVideoDirect(pin.Get());
        if (SUCCEEDED(hr))
            return S_OK;
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT MediaGraphBuilder::ConnectVideoDirect(IPin* pin)
{
    // Without an encoder to force the kind of data, the pin itself must offer video; otherwise a
    // sound pin could be connected and recorded as the picture.
    if (!PinOffersMajorType(MEDIATYPE_Video, pin))
        return VFW_E_UNSUPPORTED_STREAM;
    int index = -1;
    // Not direct: the graph may put filters between the pin and the output if the two do not agree
    // on a type.
    if (const HRESULT hr = ConnectToOutput(pin, false, &index); FAILED(hr))
        return hr;
    m_videoPin = index;
    return S_OK;
}

HRESULT MediaGraphBuilder::ConnectVideoEncoded(IPin* pin)
{
    ComPtr<IBaseFilter> encoder;
    // Made before the snapshot, so a missing encoder returns with the graph untouched.
    if (const HRESULT hr = GetCodecFilterLoader()->CreateZepaEncoder(encoder.Out()); FAILED(hr))
        return hr;
    // Taken before the encoder is added, so the rollback also finds the splitters and decoders
    // that the graph inserts while connecting. Each step below runs only if the ones before it
    // succeeded, and a single cleanup serves them all.
    GraphSnapshot before(m_graph.Get());
    ComPtr<IPin> last;
    HRESULT hr = AddEncoder(pin, encoder.Get(), u"Video Encoder", last.Out());
    // An encoder that cannot be set up would send what the profile does not
    // ask for: it goes as well.
    if (SUCCEEDED(hr))
        hr = ConfigureVideoEncoder(encoder.Get(), m_profile, m_profile.multipass != 0 ? 1 : 0);
    // The encoded stream is connected directly, so the graph cannot slip a decoder or converter in
    // behind the encoder.
    int index = -1;
    if (SUCCEEDED(hr))
        hr = EndBranch(last.Get(), u"Video Stop Filter", true, &index);
    if (FAILED(hr)) {
        before.RemoveAddedSince();
        return hr;
    }
    // Stored only for a complete branch. A set m_videoEncoder changes how ConnectAudio searches
    // and lets SetEncoderPass work, so a failed try must not leave one behind.
    m_videoPin = index;
    m_videoEncoder = encoder;
    return S_OK;
}

// With a video encoder in place, sound is looked for upstream of it first, since the splitter that
// separates the streams may be one the graph inserted and not the filter passed in. If that search
// finds nothing, the filter's own free outputs are used.
HRESULT MediaGraphBuilder::ConnectAudio(IBaseFilter* filter)
{
    if (m_videoEncoder) {
        // The sound of the stream the encoder reads, wherever upstream it is.
        ComPtr<IPin> input;
        // The pin that feeds the encoder, often a decoder's output; the search goes upstream from
        // its filter and takes the first audio type.
        ComPtr<IPin> feeding;
        ComPtr<IPin> audio;
        AM_MEDIA_TYPE type{};
        if (SUCCEEDED(GetPin(m_videoEncoder.Get(), PINDIR_INPUT, 0, input.Out()))
            && SUCCEEDED(input->ConnectedTo(feeding.Out()))
            && SUCCEEDED(FindUpstreamOutputPin(feeding.Get(), MEDIATYPE_Audio, 0, audio.Out(), &type))) {
            // The search hands back a type whose format block belongs to this method. Only the pin
            // is needed, so the block is freed before connecting.
            FreeMediaType(type);
            return m_transcode ? ConnectAudioEncoded(audio.Get()) : ConnectAudioDirect(audio.Get());
        }
    }
    // The first free pin that offers sound; a reader may list its picture
    // first, and a picture that could not be connected stays free.
    const std::vector<ComPtr<IPin>> outputs = FreeOutputs(filter);
    if (outputs.empty())
        return VFW_E_CANNOT_RENDER;
    const auto audio = std::find_if(outputs.begin(), outputs.end(),
                                    [](const ComPtr<IPin>& pin) { return PinOffersMajorType(MEDIATYPE_Audio, pin.Get()); });
    // If no pin offers sound, the first free one is tried. That can work when encoding, where the
    // graph may split a byte stream; the direct way turns such a pin down. The raw pointer stays
    // valid because the list above holds the reference.
    IPin* pin = (audio != outputs.end() ? *audio : outputs.front()).Get();
    return m_transcode ? ConnectAudioEncoded(pin) : ConnectAudioDirect(pin);
}

HRESULT MediaGraphBuilder::ConnectAudioDirect(IPin* pin)
{
    if (!PinOffersMajorType(MEDIATYPE_Audio, pin))
        return VFW_E_UNSUPPORTED_STREAM;
    // Covers the stop filter as well as converters the graph may add on the way to the output.
    GraphSnapshot before(m_graph.Get());
    int index = -1;
    // A stop filter left hanging off the source would end its stream with
    // nowhere to deliver: it goes with the failed connection.
    if (const HRESULT hr = EndBranch(pin, u"Audio Stop Filter", false, &index); FAILED(hr)) {
        before.RemoveAddedSince();
        return hr;
    }
    m_audioPin = index;
    return S_OK;
}

// Works like the video branch, but sets the bit rate before the encoder enters the graph, so a
// rate it refuses needs no rollback.
HRESULT MediaGraphBuilder::ConnectAudioEncoded(IPin* pin)
{
    ComPtr<IBaseFilter> encoder;
    if (FAILED(CreateFilter(CLSID_Mp3EncoderFilter, encoder.Out())))
        return E_FAIL;
    ComPtr<IMp3EncoderControl> control;
    if (FAILED(encoder.As(IID_IMp3EncoderControl, control)) || !control)
        return E_FAIL;
    if (const HRESULT hr = control->SetBitrate(m_profile.audioBitrate); FAILED(hr))
        return hr;
    GraphSnapshot before(m_graph.Get());
    ComPtr<IPin> last;
    HRESULT hr = AddEncoder(pin, encoder.Get(), u"Audio Encoder", last.Out());
    int index = -1;
    if (SUCCEEDED(hr))
        hr = EndBranch(last.Get(), u"Audio Stop Filter", true, &index);
    if (FAILED(hr)) {
        before.RemoveAddedSince();
        return hr;
    }
    // Both members change only after the whole branch stands; until then the audio pin stays -1.
    m_audioPin = index;
    m_mp3Encoder = encoder;
    return S_OK;
}

HRESULT MediaGraphBuilder::AddEncoder(IPin* pin, IBaseFilter* encoder, const char16_t* name, IPin** output)
{
    // Connect, unlike ConnectDirect, may insert splitters and decoders between the source pin and
    // the encoder. They are not reported back, which is why callers compare the graph with a
    // snapshot.
    HRESULT hr = m_graph->AddFilter(encoder, name);
    ComPtr<IPin> input;
    if (SUCCEEDED(hr))
        hr = GetPin(encoder, PINDIR_INPUT, 0, input.Out());
    if (SUCCEEDED(hr))
        hr = m_graph->Connect(pin, input.Get());
    if (SUCCEEDED(hr))
        hr = GetPin(encoder, PINDIR_OUTPUT, 0, output);
    return hr;
}

// Starts with the given pin as the end and moves it to the stop filter's output if one is
// inserted. Only -1 means no stop filter; a stop time of 50,000,000, for example, cuts the stream
// at 5 seconds.
HRESULT MediaGraphBuilder::EndBranch(IPin* last, const char16_t* stopName, bool direct, int* index)
{
    ComPtr<IPin> end = ComPtr<IPin>::Share(last);
    if (m_stopTime != -1) {
        ComPtr<IBaseFilter> stop;
        HRESULT hr = InsertStopFilter(last, stopName, stop.Out());
        if (SUCCEEDED(hr))
            hr = GetPin(stop.Get(), PINDIR_OUTPUT, 0, end.Out());
        if (FAILED(hr))
            return hr;
    }
    return ConnectToOutput(end.Get(), direct, index);
}

HRESULT MediaGraphBuilder::InsertStopFilter(IPin* upstream, const char16_t* name, IBaseFilter** filter)
{
    ComPtr<IBaseFilter> stop;
    HRESULT hr = CreateStopFilter(stop.Out());
    if (FAILED(hr))
        return hr;
    // The cast relies on CreateStopFilter handing out a StopFilter. The time is set before the
    // filter joins the graph, so a refusal leaves nothing to remove.
    if (hr = static_cast<StopFilter*>(stop.Get())->SetStopTime(&m_stopTime); FAILED(hr))
        return hr;
    if (hr = m_graph->AddFilter(stop.Get(), name); FAILED(hr))
        return hr;
    ComPtr<IPin> input;
    hr = GetPin(stop.Get(), PINDIR_INPUT, 0, input.Out());
    if (SUCCEEDED(hr))
        hr = m_graph->ConnectDirect(upstream, input.Get(), nullptr);
    // Removes just the stop filter; whatever the caller added before it is left to the caller's
    // snapshot.
    if (FAILED(hr)) {
        Remove(stop.Get());
        return hr;
    }
    *filter = stop.Detach();
    return S_OK;
}

// The index counts the output's input pins in the order streams arrive: video connected first
// normally gets 0 and sound 1, while the Windows Media stage connects sound first.
HRESULT MediaGraphBuilder::ConnectToOutput(IPin* out, bool direct, int* index)
{
    int free = -1;
    HRESULT hr = FindFreeInputPinIndex(m_output.Get(), &free);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> in;
    if (hr = GetPin(m_output.Get(), PINDIR_INPUT, free, in.Out()); FAILED(hr))
        return hr;
    hr = direct ? m_graph->ConnectDirect(out, in.Get(), nullptr) : m_graph->Connect(out, in.Get());
    // The index is left unwritten on failure, so a pin that was found but not connected is never
    // recorded.
    if (FAILED(hr))
        return hr;
    *index = free;
    return S_OK;
}

// Removing a filter also breaks its pin connections. The result is dropped because callers are
// already handling an earlier failure.
void MediaGraphBuilder::Remove(IBaseFilter* filter)
{
    (void)m_graph->RemoveFilter(filter);
}
