/*
 * Measures how fast a media file decodes in a DirectShow graph when nothing paces it.
 * DecodeThroughGraph adds the source filter, joins a decoder and a renderer to its video and audio
 * pins, and hands the finished graph to RunGraphToCompletion, which takes the clock away, runs it
 * and waits. A failed setup step returns false, and *wall is written only once the graph has been
 * asked to run. CpuSeconds stands apart from both.
 */
#include "bench/NullGraphDecode.h"

#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"

#include <chrono>
#include <sys/resource.h>

using namespace platform;

// Whole seconds and microseconds are summed separately: 1 s and 600000 us of user time with 2 s
// and 700000 us of system time give 3 + 1.3 = 4.3.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool DecodeThroughGraph(const std::string& path, double* wall)
{
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, graph.OutVoid())))
        return false;
    std::u16string wide;
    ComPtr<IBaseFilter> source;
    if (!Utf8ToUtf16(path, wide) || FAILED(graph->AddSourceFilter(wide.c_str(), u"Source", source.Out())))
        return false;
    for (const char16_t* name : {u"Video", u"Audio"}) {
        ComPtr<IPin> out;
        if (FAILED(source->FindPin(name, out.Out())))
            return false;
        ComPtr<IBaseFilter> decoder;
        ComPtr<IBaseFilter> renderer;
        const bool video = name[0] == u'V';
        if (FAILED(video ? CreateVideoDecoder(decoder.Out()) : CreateAudioDecoder(decoder.Out()))
            || FAILED(CreateNullRenderer(renderer.Out())) || FAILED(graph->AddFilter(decoder.Get(), nullptr))
            || FAILED(graph->AddFilter(renderer.Get(), nullptr)))
            return false;
        IPin* decoderIn = nullptr;
        IPin* decoderOut = nullptr;
        IPin* rendererIn = nullptr;
        decoder->FindPin(u"XForm In", &decoderIn);
        decoder->FindPin(u"XForm Out", &decoderOut);
        renderer->FindPin(u"In", &rendererIn);
        // FindPin hands out referenced pins, so the outcome is kept in joined and the pins are
        // released before either way out of the loop body.
        const bool joined = decoderIn && decoderOut && rendererIn
            && SUCCEEDED(graph->ConnectDirect(out.Get(), decoderIn, nullptr))
            && SUCCEEDED(graph->ConnectDirect(decoderOut, rendererIn, nullptr));
        for (IPin* pin : {decoderIn, decoderOut, rendererIn})
            if (pin)
                pin->Release();
        if (!joined)
            return false;
    }
    return RunGraphToCompletion(graph.Get(), wall);
}

bool RunGraphToCompletion(IGraphBuilder* graph, double* wall)
{
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    if (FAILED(graph->QueryInterface(IID_IMediaFilter, filter.OutVoid()))
        || FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))
        || FAILED(graph->QueryInterface(IID_IMediaEvent, events.OutVoid())) || FAILED(filter->SetSyncSource(nullptr)))
        return false;
    const auto start = std::chrono::steady_clock::now();
    LONG code = 0;
    // WaitForCompletion can also succeed when playback ended on an error or abort, so the event
    // code must be EC_COMPLETE too.
    const bool done = SUCCEEDED(control->Run()) && SUCCEEDED(events->WaitForCompletion(INFINITE, &code))
        && code == EC_COMPLETE;
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)control->Stop();
    return done;
}

