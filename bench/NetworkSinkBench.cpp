// The packet road's cost: a 2-minute 720p H.264/AAC MP4, written at the
// start, copied without decoding through the network sink (media source's
// pins straight into the sink, no clock) into a loopback media stream that
// parses every packet, against the same graph ending in null renderers.
// Goal: at most 1.1 x the null renderers' wall time. Then the same copy
// paced on a fake clock gives the largest lead over play time.
//   network_sink_bench [seconds of media]
#include "bench/HdMovie.h"
#include "bench/NullGraphDecode.h"
#include "media/streaming/NetworkSink.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"
#include "media/streaming/StreamPackets.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackMediaStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

bool AddSource(IGraphBuilder* graph, const std::string& path, ComPtr<IBaseFilter>& source)
{
    std::u16string wide;
    return Utf8ToUtf16(path, wide) && SUCCEEDED(graph->AddSourceFilter(wide.c_str(), u"Source", source.Out()));
}

// The file's video and audio pins into the sink, or each into a null
// renderer; the wall time from Run to the end of every stream.
bool CopyThroughGraph(const std::string& path, bool toSink, double* wall, std::size_t* packets)
{
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, graph.OutVoid())))
        return false;
    ComPtr<IBaseFilter> source;
    if (!AddSource(graph.Get(), path, source))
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
    if (!toSink)
        return RunGraphToCompletion(graph.Get(), wall);
    // The sink's end is its flushes reaching the stream, not the graph's
    // completion event.
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    if (FAILED(graph.As(IID_IMediaFilter, filter)) || FAILED(graph.As(IID_IMediaControl, control))
        || FAILED(filter->SetSyncSource(nullptr)))
        return false;
    const auto start = std::chrono::steady_clock::now();
    const bool done = SUCCEEDED(sink->SendStreamStart()) && SUCCEEDED(control->Run())
        && stream->WaitForFlushes(2, 3600);
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *packets = stream->PacketCount();
    (void)control->Stop();
    return done && !stream->Spoilt();
}

// The same copy into the sink on a fake clock moved a frame at a time while
// the sink waits: the largest lead of a sample's start over the play time at
// which it left, in seconds (the sink's promise is 6).
bool LargestLead(const std::string& path, double* lead)
{
    tulk::test::FakeClock clock;
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid())))
        return false;
    ComPtr<IBaseFilter> source;
    if (!AddSource(graph.Get(), path, source))
        return false;
    auto stream = std::make_shared<tulk::test::LoopbackMediaStream>();
    auto sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(stream));
    sink->AddTimeOffset(6 * UNITS);
    if (FAILED(graph->AddFilter(sink.Get(), u"VadroNet Sink")))
        return false;
    NetworkSink* raw = sink.Get();
    stream->SetStamp([raw] {
        REFERENCE_TIME now = -1;
        return SUCCEEDED(raw->StreamTime(now)) ? now : -1;
    });
    for (const char16_t* name : {u"Video", u"Audio"}) {
        ComPtr<IPin> out;
        if (FAILED(source->FindPin(name, out.Out()))
            || FAILED(graph->ConnectDirect(out.Get(), sink->GetPin(sink->GetPinCount() - 1), nullptr)))
            return false;
    }
    ComPtr<IMediaControl> control;
    if (FAILED(graph.As(IID_IMediaControl, control)) || FAILED(sink->SendStreamStart()) || FAILED(control->Run()))
        return false;
    while (stream->Flushes() < 2) {
        if (clock.AwaitWaiters(1))
            clock.Advance(std::chrono::milliseconds(40));
    }
    (void)control->Stop();
    REFERENCE_TIME largest = 0;
    for (const auto& packet : stream->Packets()) {
        if (packet.type == media_packets::SamplePacket && packet.hasStart && packet.stamp >= 0)
            largest = std::max<REFERENCE_TIME>(largest, packet.start - packet.stamp);
    }
    *lead = static_cast<double>(largest) / UNITS;
    return !stream->Spoilt();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-network-sink-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    if (!WriteHdMovie(movie, seconds))
        return 1;
    // Both graphs stop timing once every stream's end has been handled: the
    // null renderers' completion, the sink's end-of-stream packets (each
    // flushed as it is written). A first pass of each warms the file cache
    // and the filters' set-up; then the two alternate and each takes its median.
    constexpr int kRounds = 5;
    std::vector<double> nullWalls;
    std::vector<double> sinkWalls;
    std::size_t packets = 0;
    for (int round = -1; round < kRounds; ++round) {
        double nullWall = 0;
        double sinkWall = 0;
        std::size_t none = 0;
        if (!CopyThroughGraph(movie, false, &nullWall, &none) || !CopyThroughGraph(movie, true, &sinkWall, &packets)) {
            std::fprintf(stderr, "a graph did not complete\n");
            return 1;
        }
        if (round >= 0) {
            nullWalls.push_back(nullWall);
            sinkWalls.push_back(sinkWall);
        }
    }
    const double nullWall = Median(nullWalls);
    const double sinkWall = Median(sinkWalls);
    std::printf("%-28s %10s %10s   (median of %d)\n", "copy, no clock", "wall s", "packets", kRounds);
    std::printf("%-28s %10.3f %10s\n", "null renderers", nullWall, "-");
    std::printf("%-28s %10.3f %10zu\n", "network sink + loopback", sinkWall, packets);
    std::printf("ratio (wall) %.2f   goal <= 1.10\n", nullWall > 0 ? sinkWall / nullWall : 0.0);
    double lead = 0;
    if (!LargestLead(movie, &lead)) {
        std::fprintf(stderr, "the paced graph did not complete\n");
        return 1;
    }
    std::printf("largest lead over play time on the fake clock: %.3f s   promise <= 6.000\n", lead);
    std::filesystem::remove_all(folder);
    return 0;
}
