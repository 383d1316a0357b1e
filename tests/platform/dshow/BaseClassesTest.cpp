/*
 * Runs the streaming base classes through small graphs and checks when samples are rendered, which
 * states and events the graph reports, how an allocator blocks and wakes its callers, and when a
 * format block may be read. Chain wires a scripted source to a capture renderer; the tests start
 * it and then look at the renderer's recorded events or the graph's event queue. Where exact times
 * matter a fake clock is advanced by hand; elsewhere the clock is real or is taken away before the
 * run.
 */
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/MemAllocator.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedSource.h"

#include <gtest/gtest.h>

#include <future>

using namespace platform;
using tulk::test::CaptureRenderer;
using tulk::test::EvenSteps;
using tulk::test::FakeClock;
using tulk::test::ScriptedSource;

namespace {

// The same 100 ms by which the clock test advances its fake clock, so one advance makes one sample
// due.
constexpr REFERENCE_TIME kPeriod = 100 * MILLISECONDS;

CMediaType VideoType()
{
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(MEDIASUBTYPE_RGB32);
    type.SetFormatType(FORMAT_None);
    return type;
}

ComPtr<IGraphBuilder> MakeGraph(Clock& clock)
{
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
    return graph;
}

// A scripted source feeding a capture renderer in a graph of its own.
struct Chain {
    explicit Chain(Clock& clock, std::vector<ScriptedSource::Step> steps, int buffers = 2)
        : graph(MakeGraph(clock)),
          source(ComPtr<ScriptedSource>::Attach(tulk::test::MakeScriptedSource(VideoType(), std::move(steps), buffers))),
          renderer(ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer()))
    {
        // Both filters have to be in the graph before their pins can be connected. The checks are
        // EXPECT because a fatal ASSERT returns, which a constructor does not allow.
        EXPECT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        EXPECT_EQ(graph->AddFilter(renderer.Get(), u"Renderer"), S_OK);
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
    }
    // Stops the stream before the members are released, also when a failed ASSERT leaves a test
    // early.
    ~Chain() { (void)control->Stop(); }

    // The clock has to go before Run, so that the renderer has nothing to wait on. A failed ASSERT
    // leaves this method but not the test that called it.
    void RunWithoutClock()
    {
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<ScriptedSource> source;
    ComPtr<CaptureRenderer> renderer;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
};

std::vector<CaptureRenderer::Event> SamplesOf(const std::vector<CaptureRenderer::Event>& events)
{
    std::vector<CaptureRenderer::Event> samples;
    for (const auto& event : events)
        if (event.kind == CaptureRenderer::Event::Sample)
            samples.push_back(event);
    return samples;
}

} // namespace

TEST(RendererTest, RendersEachSampleAtItsTimeOnTheClock)
{
    FakeClock clock;
    Chain chain(clock, EvenSteps(4, kPeriod));
    ASSERT_EQ(chain.control->Run(), S_OK);
    // The first sample is due at once. For i = 2 the clock stands at 100 ms, the sample is due at
    // 200 ms, two samples have been rendered, and the advance releases the third.
    for (int i = 0; i < 4; ++i) {
        // The sample waits on the clock for exactly its own start.
        const auto due = clock.Now() + std::chrono::milliseconds(i == 0 ? 0 : 100);
        if (i > 0) {
            // Waiting for the renderer to block first gives the count below its meaning: without
            // it the count could be right merely because the sample had not arrived yet.
            ASSERT_TRUE(clock.AwaitWaitersAt(due, 1)) << "sample " << i;
            EXPECT_EQ(chain.renderer->SampleCount(), i);
            clock.Advance(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(chain.renderer->WaitForSamples(i + 1));
    }
    const auto samples = SamplesOf(chain.renderer->Events());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].start, i * kPeriod);
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].renderedAt, i * kPeriod);
    }
    // The clock is not moved again, so completion has to come without further time passing.
    LONG code = 0;
    ASSERT_EQ(chain.events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

TEST(RendererTest, WithoutAClockRendersAtFullSpeed)
{
    FakeClock clock; // never moved
    // The samples are a second apart. On a clock that stands still the second one would never be
    // due, so reaching the fiftieth shows that the clock is out of play.
    Chain chain(clock, EvenSteps(50, UNITS));
    chain.RunWithoutClock();
    ASSERT_TRUE(chain.renderer->WaitUntil([](const auto& events) {
        return !events.empty() && events.back().kind == CaptureRenderer::Event::EndOfStream;
    }));
    EXPECT_EQ(chain.renderer->SampleCount(), 50);
    LONG code = 0;
    EXPECT_EQ(chain.events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

TEST(GraphStateTest, StaysIntermediateUntilEveryRendererHoldsASample)
{
    Chain first(Clock::Real(), EvenSteps(3, kPeriod));
    // Two chains in one graph: the second source waits at its gate.
    auto second = ComPtr<ScriptedSource>::Attach(tulk::test::MakeScriptedSource(VideoType(), EvenSteps(3, kPeriod)));
    auto renderer = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
    // The gate has to be shut before Pause, or the second renderer could get its sample before the
    // intermediate state is looked at.
    second->SetGate(false);
    ASSERT_EQ(first.graph->AddFilter(second.Get(), u"Second"), S_OK);
    ASSERT_EQ(first.graph->AddFilter(renderer.Get(), u"Second renderer"), S_OK);
    ASSERT_EQ(first.graph->ConnectDirect(second->GetPin(0), renderer->GetPin(0), nullptr), S_OK);

    ASSERT_EQ(first.control->Pause(), S_OK);
    // Starts from a value that is no state, so the check below shows that GetState fills it in
    // even when it returns the intermediate code.
    OAFilterState state = -1;
    // The first renderer can get its sample, but the second has none, so the 50 ms run out. The
    // state reported is already the one being moved to.
    EXPECT_EQ(first.control->GetState(50, &state), VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(state, State_Paused);
    second->SetGate(true);
    EXPECT_EQ(first.control->GetState(INFINITE, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    // Paused renderers hold their first sample without rendering it.
    EXPECT_EQ(first.renderer->SampleCount(), 0);
    EXPECT_EQ(renderer->SampleCount(), 0);
    ASSERT_EQ(first.control->Stop(), S_OK);
}

TEST(GraphEventTest, CompletionErrorAndTimeOut)
{
    Chain chain(Clock::Real(), {{0, kPeriod, 0, true, false}, {kPeriod, 2 * kPeriod, 1, true, true}});
    LONG code = -1;
    // Nothing has run yet, so no completion can arrive and the wait ends after its 10 ms.
    EXPECT_EQ(chain.events->WaitForCompletion(10, &code), E_ABORT);
    chain.RunWithoutClock();
    ASSERT_EQ(chain.events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    LONG event = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    // The event that ended the wait can still be read from the queue. With a timeout of 0 GetEvent
    // may not wait for it, and the first parameter carries the error code.
    ASSERT_EQ(chain.events->GetEvent(&event, &param1, &param2, 0), S_OK);
    EXPECT_EQ(event, EC_ERRORABORT);
    EXPECT_EQ(param1, E_FAIL);
}

TEST(AllocatorTest, GetBufferWaitsForAReturnOrADecommit)
{
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CreateMemAllocator(allocator.Out()), S_OK);
    // One buffer of 16 bytes: while the test holds it, any other GetBuffer has to wait.
    ALLOCATOR_PROPERTIES wanted{1, 16, 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(allocator->SetProperties(&wanted, &actual), VFW_E_ALREADY_COMMITTED);

    // It makes no difference whether this thread reaches GetBuffer before or after the release
    // below: it either waits for the buffer or finds it free.
    auto second = std::async(std::launch::async, [&] {
        IMediaSample* next = nullptr;
        const HRESULT hr = allocator->GetBuffer(&next, nullptr, nullptr, 0);
        if (next)
            next->Release();
        return hr;
    });
    sample->Release(); // the waiter gets this one
    // Getting the result also means that the thread has given the buffer back, so the next
    // GetBuffer finds it free.
    EXPECT_EQ(second.get(), S_OK);

    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    // With the only buffer held by the test, this call fails either way: woken from its wait by
    // Decommit, or turned down because it came after it.
    auto third = std::async(std::launch::async, [&] {
        IMediaSample* next = nullptr;
        return allocator->GetBuffer(&next, nullptr, nullptr, 0);
    });
    ASSERT_EQ(allocator->Decommit(), S_OK);
    EXPECT_EQ(third.get(), VFW_E_NOT_COMMITTED);
    // The sample was still out during Decommit and is given back afterwards, while the allocator
    // is still referenced.
    sample->Release();
}

TEST(AllocatorTest, StopFreesAPinBlockedInGetBuffer)
{
    Chain chain(Clock::Real(), EvenSteps(10, kPeriod), 2);
    chain.renderer->KeepSamples(true); // downstream never gives buffers back
    chain.RunWithoutClock();
    ASSERT_TRUE(chain.renderer->WaitForSamples(2));
    // Both buffers are out: the source's thread now waits in GetBuffer.
    EXPECT_EQ(chain.source->Filled(), 2);
    // Stop has to return while the renderer still keeps both samples. Releasing them earlier would
    // wake the source's thread by itself and hide a hang.
    EXPECT_EQ(chain.control->Stop(), S_OK);
    // Still 2: the wait ended without handing the source a third buffer.
    EXPECT_EQ(chain.source->Filled(), 2);
    chain.renderer->ReleaseKept();
}

TEST(MediaTypeTest, FormatBlocksAreReadOnlyWhenLargeEnough)
{
    VIDEOINFOHEADER info{};
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -480;
    info.AvgTimePerFrame = 400000;
    struct Case {
        GUID format;
        std::uint32_t length;
        bool readable;
    };
    // Covers an exact fit, one byte too few, no block at all, a format whose header is longer than
    // the block, and a format that is no video header.
    const Case cases[] = {
        {FORMAT_VideoInfo, sizeof info, true},
        {FORMAT_VideoInfo, sizeof info - 1, false},
        {FORMAT_VideoInfo, 0, false},
        {FORMAT_VideoInfo2, sizeof info, false}, // a VIDEOINFOHEADER2 is longer
        {FORMAT_WaveFormatEx, sizeof info, false},
    };
    for (const Case& c : cases) {
        CMediaType type(MEDIATYPE_Video);
        type.SetFormatType(c.format);
        // For the empty block the result of SetFormat does not matter, only that the header is
        // then refused.
        ASSERT_TRUE(type.SetFormat(&info, c.length) || c.length == 0);
        BITMAPINFOHEADER header{};
        REFERENCE_TIME frame = 0;
        EXPECT_EQ(GetVideoHeader(type, &header, &frame), c.readable) << c.length;
        if (c.readable) {
            EXPECT_EQ(header.biHeight, -480);
            EXPECT_EQ(frame, 400000);
        }
        const CMediaType copy(type);
        EXPECT_TRUE(copy == type);
        // A copy has to own its block, since two types sharing one would both free it. Without a
        // block there are no pointers to tell apart.
        EXPECT_TRUE(c.length == 0 || copy.pbFormat != type.pbFormat);
    }
    WAVEFORMATEX wave{};
    CMediaType audio(MEDIATYPE_Audio);
    audio.SetFormatType(FORMAT_WaveFormatEx);
    // Two bytes short of the structure, so it must not be read as one.
    ASSERT_TRUE(audio.SetFormat(&wave, sizeof wave - 2));
    EXPECT_FALSE(GetWaveFormat(audio, &wave));
}
