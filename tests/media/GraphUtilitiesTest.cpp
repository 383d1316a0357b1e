/*
 * Exercises the graph helpers, the stop filter and the seeking aggregator with scripted sources
 * and capturing renderers in place of media files. Most tests join two filters pin to pin through
 * Pair, with no graph, and then read back the encoder's record, the video sizes or the pins found.
 * The stop filter needs samples to flow, so its test builds a graph and runs it. The aggregator is
 * tested with pins that return prepared answers and count the calls they receive.
 */
#include "core/threads/Clock.h"
#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/GraphUtilities.h"
#include "media/graphs/SeekingAggregator.h"
#include "media/graphs/StopFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/ZepaInterfaces.h"
#include "platform/dshow/ZepaSettingsRecord.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/ScriptedSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;
using tulk::test::CaptureRenderer;
using Event = CaptureRenderer::Event;

namespace {

// In units of 100 ns: 400000 is 40 ms, or 25 frames per second.
constexpr REFERENCE_TIME kPeriod = 400000;

// A smaller blockLength cuts the format block short, which one of the tests below needs. It must
// not exceed the size of the header, because that many bytes are taken from the local structure.
CMediaType VideoInfoType(LONG width, LONG height, std::uint32_t blockLength = sizeof(VIDEOINFOHEADER))
{
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(MEDIASUBTYPE_I420);
    type.SetFormatType(FORMAT_VideoInfo);
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = kPeriod;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    EXPECT_TRUE(type.SetFormat(&info, blockLength));
    return type;
}

// Two filters joined pin to pin without a graph, parted again at the end.
struct Pair {
    // Shares both filters, so callers may pass Get() of a temporary pointer: the filter stays
    // alive after the statement that made it.
    Pair(IBaseFilter* up, IBaseFilter* down) : upstream(ComPtr<IBaseFilter>::Share(up)), downstream(ComPtr<IBaseFilter>::Share(down))
    {
        EXPECT_EQ(GetPin(up, PINDIR_OUTPUT, 0, out.Out()), S_OK);
        EXPECT_EQ(GetPin(down, PINDIR_INPUT, 0, in.Out()), S_OK);
        // Kept instead of asserted, because ASSERT cannot be used in a constructor. Tests that
        // depend on the connection check this member. The null type leaves the choice of media
        // type to the pins.
        connected = out->Connect(in.Get(), nullptr);
    }
    // Disconnect acts on one end only, so both are called. Connected pins usually hold references
    // to each other, and without a graph nothing else would part them.
    ~Pair()
    {
        (void)in->Disconnect();
        (void)out->Disconnect();
    }
    ComPtr<IBaseFilter> upstream;
    ComPtr<IBaseFilter> downstream;
    ComPtr<IPin> out;
    ComPtr<IPin> in;
    HRESULT connected = E_FAIL;
};

ComPtr<IBaseFilter> Source(const CMediaType& type, int samples = 1)
{
    // The samples are one period apart, the first at time 0; the stop filter's cases count on
    // this.
    return ComPtr<IBaseFilter>::Attach(tulk::test::MakeScriptedSource(type, tulk::test::EvenSteps(samples, kPeriod)));
}

ComPtr<IBaseFilter> Capture()
{
    return ComPtr<IBaseFilter>::Attach(tulk::test::MakeCaptureRenderer());
}

} // namespace

TEST(GraphUtilitiesTest, ConfigureVideoEncoderFitsTheSizeInMultiplesOf16)
{
    CodecFilterLoader loader(tulk::test::BuildPath("ZEPA_FOLDER"));
    struct Case {
        LONG width, height;
        std::int32_t limit;
        std::int32_t resize, storedWidth, storedHeight;
    };
    // The size is scaled in proportion, then each side is rounded down to a multiple of 16. For
    // 720 x 480 within 320 the height is 480 * 320 / 720 = 213, which becomes 208; for 640 x 640
    // within 150 both sides go from 150 to 144. A source that already fits, such as 320 x 240,
    // sets no resize, and its stored size is not checked.
    const Case cases[] = {
        {720, 480, 320, 1, 320, 208},
        {480, 720, 320, 1, 208, 320},
        {640, 640, 150, 1, 144, 144},
        {320, 240, 320, 0, 0, 0},
        {1000, 40, 320, 1, 320, 16}, // would be 320 x 12 without the floor of 16
        {40, 1000, 320, 1, 16, 320},
    };
    for (const Case& c : cases) {
        ComPtr<IBaseFilter> encoder;
        ASSERT_EQ(loader.CreateZepaEncoder(encoder.Out()), S_OK);
        // Connecting the input comes before configuring, because the resize is worked out from the
        // size of the connected video.
        Pair pair(Source(VideoInfoType(c.width, c.height)).Get(), encoder.Get());
        ASSERT_EQ(pair.connected, S_OK);
        // Copies the profile, so the limits set below do not touch the shared table.
        EncoderProfile profile = *GetEncoderProfile(1);
        profile.maxVideoWidth = profile.maxVideoHeight = c.limit;
        ASSERT_EQ(ConfigureVideoEncoder(encoder.Get(), profile, 0), S_OK) << c.width << "x" << c.height;
        ComPtr<IZepaEncoderSettings> settings;
        ASSERT_EQ(encoder.As(IID_IZepaEncoderSettings, settings), S_OK);
        VideoEncoderRecord record{};
        ASSERT_EQ(settings->GetSettings(record.data()), S_OK);
        EXPECT_EQ(GetRecordInt(record, 264), c.resize);
        int width = 0;
        int height = 0;
        // The encoder's output is not connected here, so the size has to be found without a
        // connection. It must agree with the record, or downstream filters would be told the wrong
        // size.
        ASSERT_EQ(GetOutputVideoSize(encoder.Get(), &width, &height), S_OK);
        if (c.resize) {
            EXPECT_EQ(GetRecordInt(record, 268), c.storedWidth) << c.width << "x" << c.height;
            EXPECT_EQ(GetRecordInt(record, 272), c.storedHeight) << c.width << "x" << c.height;
            EXPECT_EQ(width, c.storedWidth);
            EXPECT_EQ(height, c.storedHeight);
        } else {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST(GraphUtilitiesTest, ConfigureVideoEncoderWritesPassQualityAndLog)
{
    CodecFilterLoader loader(tulk::test::BuildPath("ZEPA_FOLDER"));
    struct Case {
        int passMode;
        EncoderProfile_VideoQuality quality;
        std::int32_t at8, at88, slot;
    };
    // Pass modes 0, 1 and 2 are stored at offset 8 as 0, 2 and 3, so the argument is translated
    // and not copied. The quality likewise becomes 1, 5 or 64 at offset 88.
    const Case cases[] = {
        {0, EPVQ_Fast, 0, 1, 0},
        {1, EPVQ_Normal, 2, 5, 0},
        {2, EPVQ_High, 3, 64, 460},
    };
    for (const Case& c : cases) {
        ComPtr<IBaseFilter> encoder;
        ASSERT_EQ(loader.CreateZepaEncoder(encoder.Out()), S_OK);
        Pair pair(Source(VideoInfoType(320, 240)).Get(), encoder.Get());
        EncoderProfile profile = *GetEncoderProfile(2);
        profile.videoQuality = c.quality;
        ASSERT_EQ(ConfigureVideoEncoder(encoder.Get(), profile, c.passMode), S_OK);
        ComPtr<IZepaEncoderSettings> settings;
        ASSERT_EQ(encoder.As(IID_IZepaEncoderSettings, settings), S_OK);
        VideoEncoderRecord record{};
        // Read back from the encoder itself, which shows that the settings were handed over and
        // not just prepared.
        ASSERT_EQ(settings->GetSettings(record.data()), S_OK);
        EXPECT_EQ(GetRecordInt(record, 8), c.at8);
        EXPECT_EQ(GetRecordInt(record, 12), profile.videoBitrate);
        EXPECT_EQ(GetRecordInt(record, 88), c.at88);
        EXPECT_EQ(GetRecordInt(record, 408), 0);
        // The 32-bit slots hold where the inline path starts, in the record.
        EXPECT_EQ(GetRecordInt(record, 72), 460);
        EXPECT_EQ(GetRecordInt(record, 76), 460);
        EXPECT_EQ(GetRecordText(record, 460, 1228), VideoEncoderLogPath());
    }
    // The path contains the process id, so encoders in two processes running at once do not write
    // to the same log.
    EXPECT_NE(VideoEncoderLogPath().find(std::to_string(getpid())), std::string::npos);

    // An encoder without the settings interface is left as it is.
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(CreateNullRenderer(renderer.Out()), S_OK);
    // Having nothing to configure counts as success, so callers need not ask first whether the
    // encoder has these settings.
    EXPECT_EQ(ConfigureVideoEncoder(renderer.Get(), *GetEncoderProfile(0), 0), S_OK);
}

TEST(GraphUtilitiesTest, VideoSizesComeOnlyFromWholeFormatBlocks)
{
    struct Case {
        LONG width, height;
        std::uint32_t length;
        HRESULT result;
        int wantWidth, wantHeight;
    };
    // A negative height marks a picture stored top row first, and its absolute value is reported.
    // A block one byte short of the header is refused, as is a zero on either side. After a
    // failure only the result is compared.
    const Case cases[] = {
        {640, 480, sizeof(VIDEOINFOHEADER), S_OK, 640, 480},
        {640, -480, sizeof(VIDEOINFOHEADER), S_OK, 640, 480}, // top-down
        {640, 480, sizeof(VIDEOINFOHEADER) - 1, E_FAIL, 0, 0},
        {0, 480, sizeof(VIDEOINFOHEADER), E_FAIL, 0, 0},
        {640, 0, sizeof(VIDEOINFOHEADER), E_FAIL, 0, 0},
    };
    for (const Case& c : cases) {
        auto capture = Capture();
        Pair pair(Source(VideoInfoType(c.width, c.height, c.length)).Get(), capture.Get());
        ASSERT_EQ(pair.connected, S_OK);
        int width = 0;
        int height = 0;
        EXPECT_EQ(GetInputVideoSize(capture.Get(), &width, &height), c.result) << c.width << "x" << c.height;
        // Both ends of one connection must report the same size and the same result.
        EXPECT_EQ(GetOutputVideoSize(pair.upstream.Get(), &width, &height), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(width, c.wantWidth);
            EXPECT_EQ(height, c.wantHeight);
        }
    }
    int fitWidth = 720;
    int fitHeight = 480;
    // Changes the size in place. Here 480 * 320 / 720 gives 213 and stays so: rounding to
    // multiples of 16 belongs to the encoder's configuration.
    FitVideoSize(&fitWidth, &fitHeight, 320, 320);
    EXPECT_EQ(fitWidth, 320);
    EXPECT_EQ(fitHeight, 213);
}

TEST(GraphUtilitiesTest, PinsFoundByDirectionIndexTypeAndUpstream)
{
    auto capture = Capture();
    ComPtr<IBaseFilter> stop;
    ASSERT_EQ(CreateStopFilter(stop.Out()), S_OK);
    // Builds the chain source, stop filter, capture in two steps, so the capture's only input can
    // be looked up both free and taken.
    Pair first(Source(VideoInfoType(320, 240)).Get(), stop.Get());
    int free = -1;
    EXPECT_EQ(FindFreeInputPinIndex(capture.Get(), &free), S_OK);
    EXPECT_EQ(free, 0);
    Pair second(stop.Get(), capture.Get());
    ASSERT_EQ(second.connected, S_OK);
    EXPECT_EQ(FindFreeInputPinIndex(capture.Get(), &free), VFW_E_NOT_FOUND);

    ComPtr<IPin> pin;
    // The stop filter has a single output, so index 1 is out of range and gives E_FAIL, while a
    // null filter gives E_POINTER.
    EXPECT_EQ(GetPin(stop.Get(), PINDIR_OUTPUT, 1, pin.Out()), E_FAIL);
    EXPECT_EQ(GetPin(nullptr, PINDIR_OUTPUT, 0, pin.Out()), E_POINTER);
    EXPECT_TRUE(PinOffersMajorType(MEDIATYPE_Video, first.out.Get()));
    EXPECT_FALSE(PinOffersMajorType(MEDIATYPE_Audio, first.out.Get()));
    EXPECT_FALSE(PinOffersMajorType(MEDIATYPE_Video, first.in.Get())); // an input pin

    // From the renderer's input, the first video output upstream is the stop filter's.
    ComPtr<IPin> found;
    AM_MEDIA_TYPE type{};
    // Index 0 means the nearest matching output upstream and index 1 the next one beyond it, so
    // the search passes through the stop filter to the source.
    ASSERT_EQ(FindUpstreamOutputPin(second.in.Get(), MEDIATYPE_Video, 0, found.Out(), &type), S_OK);
    EXPECT_EQ(found.Get(), second.out.Get());
    // Frees only the format block, since the structure itself is on the stack. A caller that does
    // not want the type passes null, as the next call does.
    FreeMediaType(type);
    ASSERT_EQ(FindUpstreamOutputPin(second.in.Get(), MEDIATYPE_Video, 1, found.Out(), nullptr), S_OK);
    EXPECT_EQ(found.Get(), first.out.Get());
    // The search runs through the whole chain and reports E_FAIL when no output of that major type
    // exists.
    EXPECT_EQ(FindUpstreamOutputPin(second.in.Get(), MEDIATYPE_Audio, 0, found.Out(), nullptr), E_FAIL);
}

TEST(StopFilterTest, TheFirstSampleAfterTheStopEndsTheStream)
{
    struct Case {
        bool setStop;
        REFERENCE_TIME stop;
        int passed;
    };
    // The five samples start at 0, 1, 2, 3 and 4 periods. With the stop at 2 periods the first
    // three pass and the sample at 3 ends the stream. A stop at 100 periods is not reached, so all
    // five pass.
    const Case cases[] = {
        {false, 0, 0},              // unset: the first sample at 0 ends it
        {true, 2 * kPeriod, 3},     // a sample starting exactly at the stop passes
        {true, 100 * kPeriod, 5},   // upstream's own end
    };
    for (const Case& c : cases) {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
        auto source = Source(VideoInfoType(32, 32), 5);
        ComPtr<IBaseFilter> stop;
        ASSERT_EQ(CreateStopFilter(stop.Out()), S_OK);
        if (c.setStop) {
            // The cast relies on CreateStopFilter having made exactly this class. The time is set
            // before the graph runs, so it applies from the first sample.
            ASSERT_EQ(static_cast<StopFilter*>(stop.Get())->SetStopTime(&c.stop), S_OK);
        }
        auto capture = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
        ASSERT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(stop.Get(), u"Video Stop Filter"), S_OK);
        ASSERT_EQ(graph->AddFilter(capture.Get(), u"Capture"), S_OK);
        ASSERT_EQ(ConnectPins(graph.Get(), source.Get(), 0, stop.Get(), 0, true), S_OK);
        ASSERT_EQ(ConnectPins(graph.Get(), stop.Get(), 0, capture.Get(), 0, true), S_OK);
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        // Removes the clock, so the samples are not held back until their start times.
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        ASSERT_EQ(control->Stop(), S_OK);
        const auto seen = capture->Events();
        EXPECT_EQ(capture->SampleCount(), c.passed) << c.stop;
        // Exactly one end may arrive. When the filter ends the stream early, the source's own end
        // must not be passed on as a second one.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Event& e) { return e.kind == Event::EndOfStream; }),
                  1);
        ComPtr<IPin> input;
        ASSERT_EQ(stop->FindPin(u"Input", input.Out()), S_OK);
    }
}

namespace {

// A pin whose IMediaSeeking answers as scripted; another pin's peer.
class ScriptedSeekingPin : public IPin, public IMediaSeeking {
public:
    ScriptedSeekingPin(HRESULT durationResult, LONGLONG duration, HRESULT setResult)
        : m_durationResult(durationResult), m_duration(duration), m_setResult(setResult)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Hiding the interface is how the script plays a pin that cannot seek.
        if (iid == IID_IMediaSeeking && m_seekable) {
            *object = static_cast<IMediaSeeking*>(this);
        } else if (iid == IID_IUnknown || iid == IID_IPin) {
            *object = static_cast<IPin*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // A returned interface carries a reference that the caller has to release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override { return --m_count; } // lives on the test's stack

    HRESULT ConnectedTo(IPin** pin) override
    {
        *pin = m_peer;
        if (!m_peer)
            return VFW_E_NOT_CONNECTED;
        m_peer->AddRef();
        return S_OK;
    }
    HRESULT GetDuration(LONGLONG* duration) override
    {
        // Leaves the caller's value alone on failure, as a failing query has no duration to give.
        if (SUCCEEDED(m_durationResult))
            *duration = m_duration;
        return m_durationResult;
    }
    HRESULT SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override
    {
        // Counted before the result is returned, so a failing pin also shows that it was asked.
        ++sets;
        return m_setResult;
    }
    HRESULT SetTimeFormat(const GUID*) override { return S_OK; }

    // From here on the methods only complete the two interfaces; the aggregator has to manage
    // without useful answers from them.
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT Disconnect() override { return E_NOTIMPL; }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT QueryDirection(PIN_DIRECTION*) override { return E_NOTIMPL; }
    HRESULT QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT EndOfStream() override { return E_NOTIMPL; }
    HRESULT BeginFlush() override { return E_NOTIMPL; }
    HRESULT EndFlush() override { return E_NOTIMPL; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }
    HRESULT GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    HRESULT QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetRate(double) override { return E_NOTIMPL; }
    HRESULT GetRate(double*) override { return E_NOTIMPL; }
    HRESULT GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

    // Holds no reference: the peers are locals of the test and must outlive the calls made through
    // this pin.
    IPin* m_peer = nullptr;
    bool m_seekable = true;
    int sets = 0;

private:
    HRESULT m_durationResult;
    LONGLONG m_duration;
    HRESULT m_setResult;
    ULONG m_count = 1;
};

} // namespace

TEST(SeekingAggregatorTest, QueriesTakeTheFirstSuccessAndSetsTheLastResult)
{
    ScriptedSeekingPin failing(E_FAIL, 0, E_FAIL);
    ScriptedSeekingPin working(S_OK, 42 * UNITS, S_OK);
    ScriptedSeekingPin unseekable(S_OK, 7, S_OK);
    unseekable.m_seekable = false;
    // The sink's pins, each connected to one of the above.
    ScriptedSeekingPin sinkA(S_OK, 0, S_OK);
    ScriptedSeekingPin sinkB(S_OK, 0, S_OK);
    ScriptedSeekingPin sinkC(S_OK, 0, S_OK);
    ScriptedSeekingPin unconnected(S_OK, 0, S_OK);

    auto* aggregator = new SeekingAggregator();
    LONGLONG duration = 0;
    // With no upstream pins there is nobody to ask, and both kinds of call give E_NOTIMPL.
    EXPECT_EQ(aggregator->GetDuration(&duration), E_NOTIMPL);
    EXPECT_EQ(aggregator->SetPositions(nullptr, 0, nullptr, 0), E_NOTIMPL);

    sinkA.m_peer = &unseekable;
    sinkB.m_peer = &failing;
    sinkC.m_peer = &working;
    // The query skips sinkA, whose peer cannot seek and whose 7 must not appear, then the
    // unconnected pin, then the peer that fails, and takes 42 seconds from the last one.
    aggregator->SetUpstreamPins({&sinkA, &unconnected, &sinkB, &sinkC});
    ASSERT_EQ(aggregator->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 42 * UNITS);
    // A set goes to every seekable peer and does not stop at a failure: both counters reach 1. The
    // last pin's S_OK is returned although an earlier pin failed.
    EXPECT_EQ(aggregator->SetPositions(&duration, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    EXPECT_EQ(failing.sets, 1);
    EXPECT_EQ(working.sets, 1);
    EXPECT_EQ(unseekable.sets, 0);

    sinkB.m_peer = &working;
    sinkC.m_peer = &failing;
    // Replaces the earlier list with the same two peers in reverse order. The failing one is now
    // last, so E_FAIL is returned despite the success before it.
    aggregator->SetUpstreamPins({&sinkB, &sinkC});
    EXPECT_EQ(aggregator->SetPositions(&duration, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_FAIL);

    GUID format = GUID_NULL;
    EXPECT_EQ(aggregator->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(aggregator->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    // S_FALSE means "no" here but still passes SUCCEEDED, so it has to be compared exactly.
    EXPECT_EQ(aggregator->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
    EXPECT_EQ(aggregator->GetTimeFormat(&format), S_OK);
    EXPECT_TRUE(format == TIME_FORMAT_MEDIA_TIME);
    LONGLONG converted = 0;
    // A null format stands for the current one, media time, so 5 comes back unchanged. Frames are
    // refused as a source format below.
    EXPECT_EQ(aggregator->ConvertTimeFormat(&converted, nullptr, 5, &TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(converted, 5);
    EXPECT_EQ(aggregator->ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, 5, nullptr), E_INVALIDARG);
    // Empties the list while the scripted pins still exist on the stack.
    aggregator->SetUpstreamPins({});
    // A count of zero shows that no other reference is left. The object was made with new and must
    // not be used after this.
    EXPECT_EQ(aggregator->Release(), 0u);
}
