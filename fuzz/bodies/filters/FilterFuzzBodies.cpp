/*
 * Drives the media filters over fuzzed files: the MP3 source, the demultiplexer with its decoders,
 * the movie source, a running filter graph, the media detector and the transcoder. The bodies
 * check the results against one another, such as an index against the frames served from it, or a
 * size that was answered against the bytes written. Buffers handed out have a guard area behind
 * them, so an overrun is noticed even where memory tools are not in use. A file that is refused is
 * usually a proper end, and an empty string means no fault.
 */
#include "fuzz/bodies/filters/FilterFuzzBodies.h"

#include "core/threads/Clock.h"
#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "filters/qorvmt/MediaTranscoder.h"
#include "filters/spindle/Mp3FrameStream.h"
#include "filters/spindle/Mp3SourceFilter.h"
#include "fuzz/bodies/MemoryFile.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "fuzz/bodies/modules/FuzzModules.h"
#include "media/graphs/EncoderProfile.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaSample.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/filters/FrameDecoder.h"
#include "platform/dshow/filters/MediaDemuxer.h"
#include "platform/image/ImageDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace platform;

namespace {

std::u16string WidePath(const MemoryFile& file)
{
    std::u16string wide;
    (void)Utf8ToUtf16(file.Path(), wide);
    return wide;
}

// A sample over a buffer with a guard area after it that nothing may touch.
class GuardedSample {
public:
    // The sample is told only the size asked for, not the guard: for 100 bytes the buffer has 164,
    // and the last 64 must keep their fill.
    explicit GuardedSample(LONG size)
        : m_buffer(static_cast<std::size_t>(size) + kGuard, kFill), m_sample(nullptr, m_buffer.data(), size)
    {
    }
    IMediaSample* Get() { return &m_sample; }
    const BYTE* Data() const { return m_buffer.data(); }
    bool GuardIntact() const
    {
        return std::all_of(m_buffer.end() - kGuard, m_buffer.end(), [](BYTE b) { return b == kFill; });
    }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr BYTE kFill = 0xA5;
    // Must stay declared before m_sample, which is constructed with a pointer into it.
    std::vector<BYTE> m_buffer;
    CMediaSample m_sample;
};

std::string CheckCover(IEmbeddedPicture& cover)
{
    LONG size = 0;
    const HRESULT found = cover.GetPictureSize(&size);
    // This is the one failure that means the file has no cover; any other code is a fault.
    if (found == VFW_E_NOT_FOUND)
        return "";
    if (found != S_OK)
        return "GetPictureSize answers neither a cover nor none";
    if (size <= 0 || static_cast<std::size_t>(size) > spindle::Mp3SourceFilter::kMaxPicture)
        return "a cover of a size outside the cap";
    // The buffer is exactly as large as the answer, so a picture longer than announced runs into
    // the guard.
    GuardedSample buffer(size);
    BYTE* into = nullptr;
    (void)buffer.Get()->GetPointer(&into);
    if (cover.GetPicture(into) != S_OK)
        return "GetPicture fails after GetPictureSize found a cover";
    if (!buffer.GuardIntact())
        return "GetPicture wrote past the size it answered";
    // Decoded as the media plug-in decodes a cover, under the program's cap.
    Bitmap32 picture;
    ImageInfo info;
    // A decoder that fails must leave the bitmap empty, since a caller could otherwise show half a
    // picture.
    if (!DecodeImage(std::span<const std::uint8_t>(into, static_cast<std::size_t>(size)), DecodeLimits{}, picture,
                     info))
        return picture.IsEmpty() ? "" : "a cover that did not decode left a bitmap";
    return picture.Width() == info.width && picture.Height() == info.height ? ""
                                                                            : "a cover decoded at another size";
}

std::string CheckFrames(spindle::Mp3SourceFilter& filter, std::size_t fileSize)
{
    auto* const pin = static_cast<spindle::Mp3FrameStream*>(filter.GetPin(0));
    CMediaType type;
    // The type and the index must agree: a pin without a type is right only when no frame was
    // found, and the reverse is tested below.
    if (pin->GetMediaType(0, &type) != S_OK)
        return filter.Index().Entries().empty() ? "" : "frames were indexed but the pin offers no type";
    const auto& entries = filter.Index().Entries();
    if (entries.empty())
        return "the pin offers a type without frames";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const spindle::Mp3FrameEntry& entry = entries[i];
        // Only the start of a frame must lie inside the file. Its end may pass it, because a file
        // can be cut off in its last frame.
        if (entry.offset >= fileSize || entry.length == 0 || entry.length > filter.Index().MaxFrameLength())
            return "an indexed frame lies outside the file or its largest length";
        if (entry.start >= entry.end)
            return "an indexed frame has no duration";
        // Offsets may skip bytes between frames, but times may not: each frame starts exactly
        // where the one before it ended.
        if (i > 0 && (entry.offset < entries[i - 1].offset + entries[i - 1].length || entry.start != entries[i - 1].end))
            return "indexed frames overlap or leave a gap in time";
    }
    // One sample serves all frames, so it needs room for the largest.
    GuardedSample sample(static_cast<LONG>(filter.Index().MaxFrameLength()));
    std::size_t served = 0;
    for (; served <= entries.size(); ++served) {
        const HRESULT filled = pin->FillBuffer(sample.Get());
        if (filled == S_FALSE)
            break;
        if (filled != S_OK)
            return "the pin fails a frame it indexed";
        if (!sample.GuardIntact())
            return "a frame was written past its sample";
        const spindle::Mp3FrameEntry& entry = entries[served];
        // A frame cut off by the end of the file is served short: in a file of 1000 bytes, an
        // entry at 900 with length 144 gives 100.
        const auto expected = static_cast<LONG>(std::min<std::uint64_t>(entry.length, fileSize - entry.offset));
        if (sample.Get()->GetActualDataLength() != expected)
            return "a served frame is not as long as its entry";
    }
    return served == entries.size() ? "" : "the pin served other than every indexed frame once";
}

} // namespace

std::string FuzzMp3Source(const std::uint8_t* data, std::size_t size)
{
    // Declared first so that it outlives the filter that reads from it.
    const MemoryFile file(data, size);
    ComPtr<IBaseFilter> filter;
    if (spindle::CreateMp3SourceFilter(filter.Out()) != S_OK)
        return "the MP3 source cannot be made";
    ComPtr<IFileSourceFilter> load;
    ComPtr<IEmbeddedPicture> cover;
    if (filter.As(IID_IFileSourceFilter, load) != S_OK || filter.As(IID_IEmbeddedPicture, cover) != S_OK)
        return "the MP3 source lacks its interfaces";
    // With a file that can be read, only an empty one may be refused; bytes that hold no frames
    // must still load.
    if (load->Load(WidePath(file).c_str(), nullptr) != S_OK)
        return size == 0 ? "" : "a file in memory does not load";
    if (std::string fault = CheckCover(*cover.Get()); !fault.empty())
        return fault;
    // The cover is read before the frames, from the same filter, so reading it must not disturb
    // the frames served afterwards.
    return CheckFrames(*static_cast<spindle::Mp3SourceFilter*>(filter.Get()), size);
}

namespace {

// The demultiplexer over the bytes: at most this many packets are read from
// the start and again after a seek to the middle.
constexpr int kPackets = 64;

// The decoder the program puts after a demuxer's stream, writing into
// buffers of exactly the size it asks for.
class StreamDecoder {
public:
    // Video offers two output types; the input's last byte picks one, so
    // that the fuzzer reaches both.
    bool Open(const CMediaType& type, std::uint8_t choice)
    {
        if (!FrameDecoder::CanDecode(type) || m_decoder.Open(type) != S_OK)
            return false;
        CMediaType output;
        // The remainder keeps the index valid for a decoder with any number of types; with two, a
        // last byte of 7 picks type 1.
        m_decoder.OutputType(choice % m_decoder.OutputTypeCount(), &output);
        // A large picture takes seconds to decode and check, and what goes
        // wrong in a frame's layout shows at small sizes as well.
        if (m_decoder.SetOutputType(output) != S_OK || m_decoder.OutputSize() <= 0
            || m_decoder.OutputSize() > (4 << 20))
            return false;
        // Made only after the output type is set, because the size of a frame depends on it. The
        // limit above is 4 MiB.
        m_frame = std::make_unique<GuardedSample>(m_decoder.OutputSize());
        return true;
    }
    // Hands over one packet (none drains) and takes every frame it gives.
    std::string Decode(const DemuxPacket* packet)
    {
        // A packet the decoder refuses is no fault, as fuzzed data is often damaged. What counts
        // is whether the frames it does give stay within the buffer.
        if (packet)
            (void)m_decoder.Send(packet->data.data(), static_cast<LONG>(packet->data.size()), packet->hasStart,
                                 packet->start);
        else
            (void)m_decoder.Send(nullptr, 0, false, 0);
        BYTE* buffer = nullptr;
        (void)m_frame->Get()->GetPointer(&buffer);
        const LONG size = m_frame->Get()->GetSize();
        DecodedFrame frame;
        // The bound stops a decoder that would go on giving frames for one packet.
        for (int i = 0; i < kFramesPerPacket && m_decoder.Receive(buffer, size, frame) == S_OK; ++i) {
            if (!m_frame->GuardIntact())
                return "a decoded frame was written past its buffer";
            if (frame.length < 0 || frame.length > size)
                return "a decoded frame is longer than its buffer";
        }
        return "";
    }
    void Flush() { m_decoder.Flush(); }

private:
    static constexpr int kFramesPerPacket = 64;
    FrameDecoder m_decoder;
    std::unique_ptr<GuardedSample> m_frame;
};

std::string CheckDemuxer(const std::uint8_t* data, std::size_t size)
{
    MediaDemuxer demuxer;
    // Answers like a file: -1 for a senseless request, 0 at or after the end, otherwise what is
    // there. With 100 bytes, a read of 32 at 90 gives 10. Negative positions are turned away
    // before the unsigned comparison, where they would look huge.
    const auto read = [&](std::int64_t position, BYTE* buffer, long length) -> long {
        if (position < 0 || length < 0)
            return -1;
        if (static_cast<std::uint64_t>(position) >= size)
            return 0;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), size - static_cast<std::size_t>(position));
        std::memcpy(buffer, data + position, count);
        return static_cast<long>(count);
    };
    if (FAILED(demuxer.Open(read, static_cast<std::int64_t>(size))))
        return "";
    const int streams = demuxer.StreamCount();
    for (int stream = 0; stream < streams; ++stream) {
        const CMediaType& type = demuxer.StreamType(stream);
        if (type.cbFormat > 0 && type.pbFormat == nullptr)
            return "a stream's media type has a format size without a format";
    }
    // One slot per stream, indexed by the packet's stream number. It stays null where no decoder
    // fits, and packets for it are read but not decoded.
    std::vector<std::unique_ptr<StreamDecoder>> decoders(static_cast<std::size_t>(streams));
    for (int stream = 0; stream < streams; ++stream) {
        auto decoder = std::make_unique<StreamDecoder>();
        if (decoder->Open(demuxer.StreamType(stream), size > 0 ? data[size - 1] : 0))
            decoders[static_cast<std::size_t>(stream)] = std::move(decoder);
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // A failed seek ends the passes without a fault, and the decoders are still drained
            // below.
            if (FAILED(demuxer.Seek(demuxer.Duration() / 2)))
                break;
            // The packets after the seek do not continue those before it, so what the decoders
            // hold from the first pass must go.
            for (const auto& decoder : decoders)
                if (decoder)
                    decoder->Flush();
        }
        DemuxPacket packet;
        for (int i = 0; i < kPackets && demuxer.Read(packet) == S_OK; ++i) {
            // Must come before the lookup below, which uses the number as an index.
            if (packet.stream < 0 || packet.stream >= streams)
                return "a packet names a stream that is not there";
            if (const auto& decoder = decoders[static_cast<std::size_t>(packet.stream)])
                if (std::string fault = decoder->Decode(&packet); !fault.empty())
                    return fault;
        }
    }
    // Decoders may hold frames back until more input comes; sending none makes them give up the
    // rest, which is checked in the same way.
    for (const auto& decoder : decoders)
        if (decoder)
            if (std::string fault = decoder->Decode(nullptr); !fault.empty())
                return fault;
    return "";
}

// Samples each pin of the movie source fills.
constexpr int kSamples = 8;

std::string CheckMovieSource(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    ComPtr<IBaseFilter> filter;
    if (cinebridge::CreateQuickTimeSourceFilter(filter.Out()) != S_OK)
        return "the movie source cannot be made";
    ComPtr<IFileSourceFilter> load;
    if (filter.As(IID_IFileSourceFilter, load) != S_OK)
        return "the movie source cannot load";
    // Unlike the MP3 source, this one may refuse a file it cannot make sense of.
    if (FAILED(load->Load(WidePath(file).c_str(), nullptr)))
        return "";
    auto* const source = static_cast<cinebridge::QuickTimeSourceFilter*>(filter.Get());
    for (int p = 0; p < source->GetPinCount(); ++p) {
        auto* const pin = static_cast<CSourceStream*>(source->GetPin(p));
        CMediaType type;
        // A pin without a type has nothing to fill a sample with, so it is passed over.
        if (pin->GetMediaType(0, &type) != S_OK)
            continue;
        CMediaType none;
        if (pin->GetMediaType(1, &none) == S_OK)
            return "a pin offers more than one media type";
        // The largest sample the pin's type or its allocator asks for.
        const LONG bytes = type.bFixedSizeSamples && type.lSampleSize > 0 ? static_cast<LONG>(type.lSampleSize) : 65536;
        if (bytes > (64 << 20))
            continue; // what a graph would allocate, not what the pin reads

        GuardedSample sample(bytes);
        for (int i = 0; i < kSamples; ++i) {
            // The end of the stream and a failure both stop this pin, and neither is a fault.
            if (pin->FillBuffer(sample.Get()) != S_OK)
                break;
            // The length is tested beside the guard, because a pin can claim more bytes than it
            // wrote.
            if (!sample.GuardIntact() || sample.Get()->GetActualDataLength() > bytes)
                return "a pin filled a sample past its buffer";
        }
    }
    return "";
}

} // namespace

std::string FuzzMovieSource(const std::uint8_t* data, std::size_t size)
{
    // The demultiplexer is checked on the bare bytes first, so a fault there is reported as its
    // own and not as one of the filter.
    if (std::string fault = CheckDemuxer(data, size); !fault.empty())
        return fault;
    return CheckMovieSource(data, size);
}

namespace {

// How long a graph of the checks runs before it is stopped: enough for the
// few packets of a fuzzed file, which run without a clock.
constexpr LONG kRunMs = 2000;

std::u16string WideText(const std::string& text)
{
    std::u16string wide;
    (void)Utf8ToUtf16(text, wide);
    return wide;
}

} // namespace

std::string FuzzDemuxFilter(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return "";
    // Byte 0 is not part of the file; its lowest bit picks the ASF reader or the general
    // demultiplexer.
    const MemoryFile file(data + 1, size - 1);
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source;
    if (CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()) != S_OK
        || ((data[0] & 1) != 0 ? CreateAsfReader(source.Out()) : CreateDemuxSource(source.Out())) != S_OK)
        return "the graph or the demultiplexer cannot be made";
    ComPtr<IFileSourceFilter> load;
    if (source.As(IID_IFileSourceFilter, load) != S_OK)
        return "the demultiplexer cannot load";
    if (FAILED(load->Load(WidePath(file).c_str(), nullptr)))
        return "";
    if (graph->AddFilter(source.Get(), u"Source") != S_OK)
        return "the demultiplexer does not join the graph";
    auto* const demux = static_cast<CSource*>(source.Get());
    int connected = 0;
    // Each output pin gets a null renderer of its own, which takes samples and discards them, so
    // that all streams can flow at once.
    for (int p = 0; p < demux->GetPinCount(); ++p) {
        ComPtr<IBaseFilter> renderer;
        if (CreateNullRenderer(renderer.Out()) != S_OK || FAILED(graph->AddFilter(renderer.Get(), nullptr)))
            return "a null renderer cannot be added";
        ComPtr<IPin> input;
        ComPtr<IEnumPins> pins;
        ULONG fetched = 0;
        if (renderer->EnumPins(pins.Out()) != S_OK || pins->Next(1, input.Out(), &fetched) != S_OK)
            return "a null renderer has no input";
        // A pin may refuse the connection, for instance when its stream has no usable type. The
        // run goes ahead with those that did connect.
        if (SUCCEEDED(graph->ConnectDirect(demux->GetPin(p), input.Get(), nullptr)))
            ++connected;
    }
    if (connected == 0)
        return "";
    ComPtr<IMediaFilter> timing;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    // Without a sync source the renderers do not wait for presentation times, so a file that
    // claims to last hours is still read at once. This has to be set before the graph runs.
    if (graph.As(IID_IMediaFilter, timing) != S_OK || timing->SetSyncSource(nullptr) != S_OK
        || graph.As(IID_IMediaControl, control) != S_OK || graph.As(IID_IMediaEvent, events) != S_OK)
        return "the graph lacks its interfaces";
    // Neither a refused run nor a wait that times out is a fault; what is required is that the
    // graph can be stopped afterwards.
    if (SUCCEEDED(control->Run())) {
        LONG code = 0;
        (void)events->WaitForCompletion(kRunMs, &code);
    }
    // State_Stopped is 0, so the start value must differ from it, or a GetState that wrote nothing
    // would pass.
    OAFilterState state = -1;
    // Stop is asked for even when Run failed, since some filters may have started already. The
    // endless wait turns a filter that never stops into a hang that the fuzzer reports.
    if (FAILED(control->Stop()) || control->GetState(INFINITE, &state) != S_OK || state != State_Stopped)
        return "the graph does not stop";
    return "";
}

std::string FuzzMediaDet(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<std::array<LONG, 2>, 4> kSizes = {{{16, 16}, {96, 72}, {172, 172}, {320, 240}}};
    if (size < 1)
        return "";
    // Bit 0 picks the file's extension and bits 1-2 the picture size. A byte 0 of 5 gives
    // media.avi and entry 2, 172 x 172.
    const std::string path = WriteFuzzFile((data[0] & 1) != 0 ? "media.avi" : "media.mov", data + 1, size - 1);
    if (path.empty())
        return "the file cannot be written";
    ComPtr<IMediaDet> detector;
    if (CreateMediaDet(IID_IMediaDet, detector.OutVoid()) != S_OK)
        return "the media detector cannot be made";
    BSTR name = SysAllocString(WideText(path).c_str());
    const HRESULT opened = detector->put_Filename(name);
    // Freed before the result is looked at, so that the early return does not leak it.
    SysFreeString(name);
    if (FAILED(opened))
        return "";
    LONG streams = 0;
    if (detector->get_OutputStreams(&streams) != S_OK || streams < 0)
        return "an open file tells no stream count";
    for (LONG stream = 0; stream < streams; ++stream) {
        GUID major{};
        CMediaType type;
        double length = 0;
        // The detector counted these streams itself, so each must be selectable and have a type;
        // only the length may be missing.
        if (detector->put_CurrentStream(stream) != S_OK || detector->get_StreamType(&major) != S_OK
            || detector->get_StreamMediaType(&type) != S_OK)
            return "a stream the detector counted cannot be described";
        // Written as a negation so that NaN, which fails every comparison, is caught too.
        if (SUCCEEDED(detector->get_StreamLength(&length)) && !(length >= 0))
            return "a stream's length is negative";
    }
    const auto& [width, height] = kSizes[(data[0] >> 1) & 3U];
    LONG bytes = 0;
    // The first call has no buffer and only asks for the size; the second one fills the picture
    // in.
    if (FAILED(detector->GetBitmapBits(0, &bytes, nullptr, width, height)))
        return "";
    if (bytes != MediaDet::DibSize(width, height))
        return "a picture's size is not that of its rows";
    // The same guard idea as in GuardedSample: 64 bytes more than the detector asked for, with a
    // known fill.
    std::vector<char> dib(static_cast<std::size_t>(bytes) + 64, '\x5A');
    if (FAILED(detector->GetBitmapBits(0, &bytes, dib.data(), width, height)))
        return "";
    BITMAPINFOHEADER header{};
    // Copied out because the buffer is plain bytes and reading it through a header pointer would
    // break the aliasing rules.
    std::memcpy(&header, dib.data(), sizeof(header));
    // A bitmap stored from the top row down has a negative height, so only its absolute value is
    // compared.
    if (header.biWidth != width || std::abs(header.biHeight) != height)
        return "a picture is not of the size asked";
    if (std::any_of(dib.end() - 64, dib.end(), [](char c) { return c != '\x5A'; }))
        return "a picture was written past its size";
    return "";
}

namespace {

// Lets the copy go on until the transcoder first asks, then stops it.
class StopAtFirstQuestion final : public IMediaTranscoderEventHandler {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == IID_IMediaTranscoderEventHandler ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The handler lives on the caller's stack, so it is not counted: a Release that reached 0 must
    // not delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetProgress(MediaTranscoderEventHandler_ProgressInfo*) override { return S_OK; }
    // The count is raised before the comparison: the first call answers S_FALSE and each later one
    // S_OK.
    HRESULT Cancel() override { return ++m_asked > 1 ? S_OK : S_FALSE; }

private:
    int m_asked = 0;
};

} // namespace

std::string FuzzTranscoderMovie(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<const char*, 8> kNames = {"source.mov", "source.mp4", "source.avi", "source.wmv",
                                                          "source.mpg", "source.mp3", "source.m4a", "source.wav"};
    if (size < 1)
        return "";
    if (!LoadFuzzModules())
        return "the program's modules do not load";
    // Bits 0-2 pick one of the eight names, so the mask keeps the index inside the array. The
    // bytes need not match the extension.
    const std::string source = WriteFuzzFile(kNames[data[0] & 7U], data + 1, size - 1);
    if (source.empty())
        return "the file cannot be written";
    // Entry 5 is the MP3 source and gets an MP3 target. A byte 0 of 13 picks it together with
    // profile 1, from bits 3-4.
    const std::string target = FuzzFolder() + ((data[0] & 7U) == 5 ? "/copy.mp3" : "/copy.avi");
    std::error_code ignored;
    // A copy left by an earlier input would otherwise satisfy the existence check at the end.
    std::filesystem::remove(target, ignored);
    const EncoderProfile* const chosen = GetEncoderProfile((data[0] >> 3) & 3U);
    if (!chosen)
        return "no encoder profile";
    // The transcoder takes a pointer it may write through, so it gets a copy and the shared
    // profile stays unchanged for later inputs.
    EncoderProfile profile = *chosen;
    auto transcoder = ComPtr<MediaTranscoder>::Attach(new MediaTranscoder);
    StopAtFirstQuestion handler;
    const HRESULT copied = transcoder->TranscodeMediaFile(WideText(source).c_str(), WideText(target).c_str(), &profile,
                                                          UNITS, 0, &handler);
    // A failed copy is a proper end for a fuzzed file; only a reported success obliges the
    // transcoder to have made the target.
    if (SUCCEEDED(copied) && !std::filesystem::exists(target, ignored))
        return "a copy succeeded without a file";
    return "";
}
