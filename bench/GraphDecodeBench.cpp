// A 5-minute 720p H.264/AAC MP4, written at the start, decoded through the
// filter graph (media source, decoders, null renderers, no clock) against
// "ffmpeg -threads N -i in.mp4 -f null -" on the same file. Goal: at most
// 1.1 x the tool's wall time.
//   graph_decode_bench [seconds of media]
#include "bench/HdMovie.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>

using namespace platform;

namespace {

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each stream of the file through its system decoder into a null renderer.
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
        const bool joined = decoderIn && decoderOut && rendererIn
            && SUCCEEDED(graph->ConnectDirect(out.Get(), decoderIn, nullptr))
            && SUCCEEDED(graph->ConnectDirect(decoderOut, rendererIn, nullptr));
        for (IPin* pin : {decoderIn, decoderOut, rendererIn})
            if (pin)
                pin->Release();
        if (!joined)
            return false;
    }
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    if (FAILED(graph.As(IID_IMediaFilter, filter)) || FAILED(graph.As(IID_IMediaControl, control))
        || FAILED(graph.As(IID_IMediaEvent, events)) || FAILED(filter->SetSyncSource(nullptr)))
        return false;
    const auto start = std::chrono::steady_clock::now();
    LONG code = 0;
    const bool done = SUCCEEDED(control->Run()) && SUCCEEDED(events->WaitForCompletion(INFINITE, &code))
        && code == EC_COMPLETE;
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)control->Stop();
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-graph-decode-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    if (!WriteHdMovie(movie, seconds))
        return 1;

    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    double graphWall = 0;
    if (!DecodeThroughGraph(movie, &graphWall)) {
        std::fprintf(stderr, "the graph did not complete\n");
        return 1;
    }
    const double graphCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;

    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::string command = "ffmpeg -v error -threads " + std::to_string(threads) + " -i '" + movie + "' -f null -";
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const double toolWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double toolCpu = CpuSeconds(RUSAGE_CHILDREN) - childBefore;

    std::printf("%-24s %10s %10s\n", "decode to null", "wall s", "cpu s");
    std::printf("%-24s %10.2f %10.2f\n", "graph (no clock)", graphWall, graphCpu);
    std::printf("%-24s %10.2f %10.2f\n", ("ffmpeg -threads " + std::to_string(threads)).c_str(), toolWall, toolCpu);
    std::printf("ratio (wall) %.2f   goal <= 1.10\n", toolWall > 0 ? graphWall / toolWall : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
