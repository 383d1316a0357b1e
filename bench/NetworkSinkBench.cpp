// The packet road's cost: a 2-minute 720p H.264/AAC MP4, written at the
// start, copied without decoding through the network sink (media source's
// pins straight into the sink, no clock) into a loopback media stream that
// parses every packet, against the same graph ending in null renderers.
// Goal: at most 1.1 x the null renderers' wall time.
//   network_sink_bench [seconds of media]
#include "media/streaming/NetworkSink.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/LoopbackMediaStream.h"
#include "tests/support/MediaFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// The file's video and audio pins into the sink, or each into a null
// renderer; the wall time from Run to the end of every stream.
bool CopyThroughGraph(const std::string& path, bool toSink, double* wall, std::size_t* packets)
{
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, graph.OutVoid())))
        return false;
    std::u16string wide;
    ComPtr<IBaseFilter> source;
    if (!Utf8ToUtf16(path, wide) || FAILED(graph->AddSourceFilter(wide.c_str(), u"Source", source.Out())))
        return false;
    auto stream = std::make_shared<tulk::test::LoopbackMediaStream>();
    stream->KeepPayloads(false);
    ComPtr<NetworkSink> sink;
    if (toSink) {
        sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(stream));
        sink->AddTimeOffset(6 * UNITS);
        if (FAILED(graph->AddFilter(sink.Get(), u"VadroNet Sink")))
            return false;
    }
    for (const char16_t* name : {u"Video", u"Audio"}) {
        ComPtr<IPin> out;
        if (FAILED(source->FindPin(name, out.Out())))
            return false;
        if (toSink) {
            if (FAILED(graph->ConnectDirect(out.Get(), sink->GetPin(sink->GetPinCount() - 1), nullptr)))
                return false;
            continue;
        }
        ComPtr<IBaseFilter> renderer;
        ComPtr<IPin> in;
        if (FAILED(CreateNullRenderer(renderer.Out())) || FAILED(graph->AddFilter(renderer.Get(), nullptr))
            || FAILED(renderer->FindPin(u"In", in.Out())) || FAILED(graph->ConnectDirect(out.Get(), in.Get(), nullptr)))
            return false;
    }
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    if (FAILED(graph.As(IID_IMediaFilter, filter)) || FAILED(graph.As(IID_IMediaControl, control))
        || FAILED(graph.As(IID_IMediaEvent, events)) || FAILED(filter->SetSyncSource(nullptr)))
        return false;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    if (toSink) {
        done = SUCCEEDED(sink->SendStreamStart()) && SUCCEEDED(control->Run())
            && stream->WaitForFlushes(2, 3600);
    } else {
        LONG code = 0;
        done = SUCCEEDED(control->Run()) && SUCCEEDED(events->WaitForCompletion(INFINITE, &code)) && code == EC_COMPLETE;
    }
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *packets = stream->PacketCount();
    (void)control->Stop();
    return done && !stream->Spoilt();
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-network-sink-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = seconds;
    spec.width = 1280;
    spec.height = 720;
    spec.fps = 25;
    spec.textured = true;
    std::string error;
    std::printf("writing %.0f s of 720p H.264/AAC...\n", seconds);
    if (!tulk::test::WriteMediaFixture(movie, spec, &error)) {
        std::fprintf(stderr, "cannot write the movie: %s\n", error.c_str());
        return 1;
    }
    double nullWall = 0;
    double sinkWall = 0;
    std::size_t packets = 0;
    std::size_t none = 0;
    if (!CopyThroughGraph(movie, false, &nullWall, &none) || !CopyThroughGraph(movie, true, &sinkWall, &packets)) {
        std::fprintf(stderr, "a graph did not complete\n");
        return 1;
    }
    std::printf("%-28s %10s %10s\n", "copy, no clock", "wall s", "packets");
    std::printf("%-28s %10.3f %10s\n", "null renderers", nullWall, "-");
    std::printf("%-28s %10.3f %10zu\n", "network sink + loopback", sinkWall, packets);
    std::printf("ratio (wall) %.2f   goal <= 1.10\n", nullWall > 0 ? sinkWall / nullWall : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
