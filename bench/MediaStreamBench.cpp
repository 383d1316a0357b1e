// Streams of a 2-minute 720p H.264/AAC MP4, written at the start, from
// owners to viewers, each over a loopback peer-stream pair (two stream
// managers on relays of their own joined through a router), 1, 4 and 8 at
// once. Each owner runs the writer's graph (the media graph builder on the
// file as it is, its network sink writing into the peer stream); each viewer
// plays the received stream's playback graph (network reader, decoders,
// renderers) on the graph's clock, in real time. For each count it reports:
//   - CPU seconds per stream-minute of each side, from the times of the
//     threads by name: owner threads are those the owners' graphs started,
//     viewer threads those the viewers' graphs started; the relays' and the
//     router's threads are shown apart;
//   - the largest lead of a sent sample's start over the owner's play time
//     when its last byte was written (goal: never over 6 s);
//   - resident memory at a quarter, half and the end of the streams, and the
//     peak: flat in the stream's length;
// then, in a pass of its own, the delivery latency p50 and p95: the same
// streams with viewers whose reader hands each sample to a renderer at once
// (no clock), from the owner's write of the sample's last byte to the
// renderer's receipt. The same run shows the file decoded through the graph
// into null renderers at full speed, a viewer's work without the network.
//   media_stream_bench [seconds of media] [seconds of the latency pass] [streams]
// With a stream count, only that many streams are run, in both passes.
#include "bench/HdMovie.h"
#include "bench/NullGraphDecode.h"
#include "core/runtime/Log.h"
#include "core/threads/Clock.h"
#include "core/threads/PPL_Thread.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaGraphBuilder.h"
#include "media/streaming/NetReaderFilter.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/PacketAssembler.h"
#include "media/streaming/PeerStreamChannel.h"
#include "media/streaming/StreamPackets.h"
#include "media/streaming/StreamPlaybackGraph.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/SystemClasses.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/StreamPeerPair.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

constexpr const char* kOwnerThread = "bench-owner";
constexpr const char* kViewerThread = "bench-viewer";

// A sample by its pin and start time, the same on both ends.
using SampleKey = std::pair<int, REFERENCE_TIME>;

// The owner's channel: the peer stream's, with every sample packet's last
// byte timed as it is written, and its lead over the sink's play time.
class TapChannel final : public IMediaStreamChannel {
public:
    TapChannel(OutgoingPeerStream* stream, bool timeSamples)
        : m_inner(std::make_unique<PeerStreamChannel>(stream, Clock::Real())), m_timeSamples(timeSamples)
    {
    }
    void SetSink(NetworkSink* sink) { m_sink = sink; }

    bool Write(const void* bytes, std::size_t length) override
    {
        if (!m_inner->Write(bytes, length))
            return false;
        const SteadyTime now = std::chrono::steady_clock::now();
        const std::lock_guard lock(m_mutex);
        m_assembler.Append(static_cast<const std::uint8_t*>(bytes), length);
        media_packets::PacketHeader header;
        std::vector<std::uint8_t> payload;
        while (m_assembler.Next(header, payload) == PacketAssembler::Packet) {
            std::uint16_t pin = 0;
            REFERENCE_TIME start = 0;
            if (header.type != media_packets::SamplePacket
                || !media_packets::PeekSamplePin(payload.data(), payload.size(), pin)
                || !media_packets::PeekSampleStartTime(payload.data(), payload.size(), start))
                continue;
            REFERENCE_TIME played = 0;
            if (m_sink && SUCCEEDED(m_sink->StreamTime(played)))
                m_lead = std::max(m_lead, start - played);
            if (m_timeSamples)
                m_sent.emplace(SampleKey{pin, start}, now);
        }
        return true;
    }
    void SetChunkSize(std::size_t bytes) override { m_inner->SetChunkSize(bytes); }
    void Flush() override { m_inner->Flush(); }
    void Close() override { m_inner->Close(); }
    void SetUpstreamListener(IUpstreamListener* listener) override { m_inner->SetUpstreamListener(listener); }

    REFERENCE_TIME Lead()
    {
        const std::lock_guard lock(m_mutex);
        return m_lead;
    }
    std::map<SampleKey, SteadyTime> Sent()
    {
        const std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::unique_ptr<PeerStreamChannel> m_inner;
    const bool m_timeSamples;
    NetworkSink* m_sink = nullptr;
    std::mutex m_mutex;
    PacketAssembler m_assembler;
    REFERENCE_TIME m_lead = 0;
    std::map<SampleKey, SteadyTime> m_sent;
};

// A renderer that takes every sample at once and times its receipt.
class TimingRenderer final : public tulk::test::CaptureRenderer {
public:
    explicit TimingRenderer(int pin) : m_pin(pin) {}
    HRESULT Receive(IMediaSample* sample) override
    {
        const SteadyTime now = std::chrono::steady_clock::now();
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        if (SUCCEEDED(sample->GetTime(&start, &stop))) {
            const std::lock_guard lock(m_mutex);
            m_received.emplace_back(SampleKey{m_pin, start}, now);
        }
        return CaptureRenderer::Receive(sample);
    }
    std::vector<std::pair<SampleKey, SteadyTime>> Received()
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    const int m_pin;
    std::mutex m_mutex;
    std::vector<std::pair<SampleKey, SteadyTime>> m_received;
};

ComPtr<TimingRenderer> MakeTimingRenderer(int pin)
{
    auto* renderer = new TimingRenderer(pin);
    renderer->NonDelegatingAddRef();
    return ComPtr<TimingRenderer>::Attach(renderer);
}

// Waits for the graph's completion, bounded; false when it did not come.
bool WaitForCompletion(IGraphBuilder* graph, double limitSeconds)
{
    ComPtr<IMediaEvent> events;
    LONG code = 0;
    return SUCCEEDED(ComPtr<IGraphBuilder>::Share(graph).As(IID_IMediaEvent, events))
        && SUCCEEDED(events->WaitForCompletion(static_cast<LONG>(limitSeconds * 1000), &code)) && code == EC_COMPLETE;
}

// One stream: its pair, the owner's thread serving the file into it and the
// viewer's thread playing it (or, for the latency, taking it without a clock).
class BenchStream {
public:
    BenchStream(const std::string& movie, bool latency, double limitSeconds)
        : m_movie(movie), m_latency(latency), m_limit(limitSeconds)
    {
    }
    ~BenchStream()
    {
        if (m_owner.joinable())
            m_owner.join();
        if (m_viewer.joinable())
            m_viewer.join();
    }

    bool Open()
    {
        if (!m_pair.Open())
            return false;
        m_tap = std::make_shared<TapChannel>(m_pair.outgoing.get(), m_latency);
        return true;
    }
    void Start()
    {
        m_owner = std::thread([this] { Serve(); });
        m_viewer = std::thread([this] { m_latency ? Take() : Play(); });
    }
    void Join()
    {
        m_viewer.join();
        m_owner.join();
    }
    bool Ok() const { return m_served && m_viewed; }
    REFERENCE_TIME Lead() { return m_tap->Lead(); }

    // Each sample's time from the owner's write to the viewer's receipt.
    void Latencies(std::vector<double>& out)
    {
        const auto sent = m_tap->Sent();
        for (const auto& renderer : m_renderers)
            for (const auto& [key, received] : renderer->Received())
                if (const auto found = sent.find(key); found != sent.end())
                    out.push_back(std::chrono::duration<double, std::milli>(received - found->second).count());
    }

private:
    // The writer's graph, built and run as the stream manager's writer does.
    void Serve()
    {
        PPL_SetThreadName(kOwnerThread);
        MediaGraphBuilder builder;
        ComPtr<IGraphBuilder> graph;
        ComPtr<IMediaControl> control;
        if (FAILED(builder.AttachNetworkSink(m_tap)))
            return;
        m_tap->SetSink(builder.Sink());
        builder.SetUseAsfReader(true);
        if (FAILED(builder.SetEncoderProfile(GetEncoderProfile(0), false)) || FAILED(builder.BuildFromSource(m_movie))
            || FAILED(builder.StartSinkStreaming()) || FAILED(builder.GetGraph(graph.Out()))
            || graph.As(IID_IMediaControl, control) != S_OK || FAILED(control->Run())) {
            (void)m_pair.outgoing->Close();
            return;
        }
        builder.WaitUntilDone(); // the viewer closes the stream when it is done
        (void)control->Stop();
        m_tap->SetSink(nullptr);
        m_served = true;
    }

    // The viewer's playback graph on its clock, until every stream ended.
    void Play()
    {
        PPL_SetThreadName(kViewerThread);
        {
            StreamPlaybackGraph playback;
            ComPtr<IGraphBuilder> graph;
            ComPtr<IMediaControl> control;
            if (SUCCEEDED(playback.Build(m_pair.incoming.get())) && SUCCEEDED(playback.GetGraph(graph.Out()))
                && graph.As(IID_IMediaControl, control) == S_OK && SUCCEEDED(control->Run())) {
                m_viewed = WaitForCompletion(graph.Get(), m_limit);
                (void)control->Stop();
            }
        }
        (void)m_pair.incoming->Close();
    }

    // The reader's pins straight into timing renderers, without a clock.
    void Take()
    {
        PPL_SetThreadName(kViewerThread);
        {
            ComPtr<IGraphBuilder> graph;
            ComPtr<IMediaFilter> filter;
            ComPtr<IMediaControl> control;
            auto reader = ComPtr<NetReaderFilter>::Attach(CreateNetReaderFilter(m_pair.incoming.get()));
            bool built = SUCCEEDED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder,
                                                         graph.OutVoid()))
                && SUCCEEDED(graph->AddFilter(reader.Get(), u"Source Filter")) && SUCCEEDED(reader->ReadStreamSetup());
            for (int pin = 0; built && pin < reader->GetPinCount(); ++pin) {
                m_renderers.push_back(MakeTimingRenderer(pin));
                built = SUCCEEDED(graph->AddFilter(m_renderers.back().Get(), nullptr))
                    && SUCCEEDED(graph->ConnectDirect(reader->GetPin(pin), m_renderers.back()->GetPin(0), nullptr));
            }
            if (built && SUCCEEDED(graph.As(IID_IMediaFilter, filter)) && SUCCEEDED(filter->SetSyncSource(nullptr))
                && graph.As(IID_IMediaControl, control) == S_OK && SUCCEEDED(control->Run())) {
                m_viewed = WaitForCompletion(graph.Get(), m_limit);
                (void)control->Stop();
            }
        }
        (void)m_pair.incoming->Close();
    }

    const std::string m_movie;
    const bool m_latency;
    const double m_limit;
    tulk::test::StreamPeerPair m_pair;
    std::shared_ptr<TapChannel> m_tap;
    std::vector<ComPtr<TimingRenderer>> m_renderers;
    std::atomic<bool> m_served{false};
    std::atomic<bool> m_viewed{false};
    std::thread m_owner;
    std::thread m_viewer;
};

// CPU seconds of the process's threads by name, read from /proc: the
// largest time seen of each thread, summed by name.
class ThreadTimes {
public:
    void Sample()
    {
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream stat(task.path() / "stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // pid (comm) state ... utime is the 14th field, stime the 15th.
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string name = line.substr(open + 1, close - open - 1);
            std::istringstream rest(line.substr(close + 2));
            std::string field;
            double utime = 0;
            double stime = 0;
            for (int i = 3; i <= 15 && rest >> field; ++i) {
                if (i == 14)
                    utime = std::atof(field.c_str());
                if (i == 15)
                    stime = std::atof(field.c_str());
            }
            Seen& seen = m_threads[task.path().filename().string()];
            seen.name = name;
            seen.seconds = std::max(seen.seconds, (utime + stime) / tick);
        }
    }
    // Seconds of the threads named `name`; with an empty name, of every
    // thread named none of `others` but the main thread, which samples.
    double Seconds(const std::string& name, const std::vector<std::string>& others = {}) const
    {
        const std::string main = std::to_string(getpid());
        double total = 0;
        for (const auto& [tid, seen] : m_threads) {
            const bool named = std::find(others.begin(), others.end(), seen.name) != others.end();
            if (name.empty() ? !named && tid != main : seen.name == name)
                total += seen.seconds;
        }
        return total;
    }

private:
    struct Seen {
        std::string name;
        double seconds = 0;
    };
    std::map<std::string, Seen> m_threads;
};

// Resident and peak resident memory in MiB, from /proc/self/status.
double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// `count` streams at once; false when one failed.
bool PlayStreams(const std::string& movie, double seconds, int count)
{
    const double limit = seconds * 2 + 60;
    std::vector<std::unique_ptr<BenchStream>> streams;
    for (int i = 0; i < count; ++i) {
        streams.push_back(std::make_unique<BenchStream>(movie, false, limit));
        if (!streams.back()->Open())
            return false;
    }
    ThreadTimes times;
    times.Sample(); // the relays and the router before the streams
    const double networkBefore = times.Seconds("", {kOwnerThread, kViewerThread});
    const auto start = std::chrono::steady_clock::now();
    for (auto& stream : streams)
        stream->Start();
    // The threads' times while they live; resident memory at a quarter, half
    // and the end of the media.
    std::vector<double> resident;
    for (const double mark : {0.25, 0.5, 1.0}) {
        const auto due = start + std::chrono::duration<double>(seconds * mark);
        while (std::chrono::steady_clock::now() < due) {
            times.Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        resident.push_back(StatusMiB("VmRSS"));
    }
    times.Sample();
    for (auto& stream : streams)
        stream->Join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool ok = true;
    REFERENCE_TIME lead = 0;
    for (auto& stream : streams) {
        ok = ok && stream->Ok();
        lead = std::max(lead, stream->Lead());
    }
    const double streamMinutes = seconds / 60.0 * count;
    const double network = times.Seconds("", {kOwnerThread, kViewerThread}) - networkBefore;
    std::printf("%6d %9.1f %10.3f %10.3f %10.3f %9.2f %8.0f %8.0f %8.0f %8.0f%s\n", count, wall,
                times.Seconds(kOwnerThread) / streamMinutes, times.Seconds(kViewerThread) / streamMinutes,
                network / streamMinutes, static_cast<double>(lead) / UNITS, resident[0], resident[1], resident[2],
                StatusMiB("VmHWM"), ok ? "" : "   (a stream failed)");
    std::fflush(stdout);
    return ok;
}

// `count` streams at once into timing renderers: each sample's delivery.
bool TimeStreams(const std::string& movie, double seconds, int count)
{
    std::vector<std::unique_ptr<BenchStream>> streams;
    for (int i = 0; i < count; ++i) {
        streams.push_back(std::make_unique<BenchStream>(movie, true, seconds * 2 + 60));
        if (!streams.back()->Open())
            return false;
    }
    for (auto& stream : streams)
        stream->Start();
    bool ok = true;
    std::vector<double> latencies;
    for (auto& stream : streams) {
        stream->Join();
        ok = ok && stream->Ok();
        stream->Latencies(latencies);
    }
    std::printf("%6d %10zu %10.1f %10.1f %10.1f%s\n", count, latencies.size(), Percentile(latencies, 0.5),
                Percentile(latencies, 0.95), Percentile(latencies, 1.0), ok ? "" : "   (a stream failed)");
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    PPL_GetLog().SetLevel(2); // the router logs every packet it routes at level 1
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
    const double latencySeconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    const std::vector<int> counts =
        argc > 3 ? std::vector<int>{std::max(1, std::atoi(argv[3]))} : std::vector<int>{1, 4, 8};
    const auto folder = std::filesystem::temp_directory_path() / "tulk-media-stream-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    const std::string shortMovie = (folder / "short.mp4").string();
    if (!WriteHdMovie(movie, seconds) || !WriteHdMovie(shortMovie, latencySeconds))
        return 1;

    double decodeWall = 0;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    if (!DecodeThroughGraph(movie, &decodeWall)) {
        std::fprintf(stderr, "the graph did not complete\n");
        return 1;
    }
    const double decodeCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    std::printf("baseline: the file decoded through the graph into null renderers, no clock: %.2f s wall, "
                "%.3f cpu s per media minute\n",
                decodeWall, decodeCpu / (seconds / 60.0));

    std::printf("\nplayed in real time, %.0f s of media each; cpu s per stream-minute; memory MiB\n", seconds);
    std::printf("%6s %9s %10s %10s %10s %9s %8s %8s %8s %8s\n", "streams", "wall s", "owner", "viewer", "network",
                "lead s", "rss 1/4", "rss 1/2", "rss end", "peak");
    std::fflush(stdout);
    bool ok = true;
    for (const int count : counts)
        ok = PlayStreams(movie, seconds, count) && ok;
    std::printf("lead goal: never over 6 s\n");

    std::printf("\ndelivery latency, %.0f s of media each, owner's write to the viewer's renderer (ms)\n",
                latencySeconds);
    std::printf("%6s %10s %10s %10s %10s\n", "streams", "samples", "p50", "p95", "max");
    std::fflush(stdout);
    for (const int count : counts)
        ok = TimeStreams(shortMovie, latencySeconds, count) && ok;
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
