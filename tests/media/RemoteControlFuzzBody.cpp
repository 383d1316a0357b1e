/*
 * Turns one fuzzer input into a series of remote-control messages for a small source-to-sink
 * graph, and returns an empty string when the checks hold or a short reason when one fails. The
 * first byte sets the options and the rest is cut at zero bytes into messages. The handler lives
 * in an inner scope, so it has finished its queue and gone before the graph's state is read.
 * Whatever the messages asked, the graph must then report a known state and stop on request.
 */
#include "fuzz/bodies/RemoteControlFuzzBody.h"

#include "media/graphs/EncoderProfile.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/RemoteControlHandler.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackMediaStream.h"
#include "tests/support/ScriptedSource.h"

#include <memory>
#include <string_view>

using namespace platform;

std::string FuzzRemoteControl(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return "";
    // A video source streaming into a network sink, without a clock.
    tulk::test::FakeClock clock;
    auto stream = std::make_shared<tulk::test::LoopbackMediaStream>();
    ComPtr<IGraphBuilder> graph;
    if (CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()) != S_OK)
        return "no graph";
    auto sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(stream));
    CMediaType video(MEDIATYPE_Video);
    video.SetSubtype(MEDIASUBTYPE_RGB32);
    video.SetFormatType(FORMAT_None);
    auto source = ComPtr<tulk::test::ScriptedSource>::Attach(
        tulk::test::MakeScriptedSource(video, tulk::test::EvenSteps(50, UNITS)));
    ComPtr<IMediaFilter> timing;
    ComPtr<IMediaControl> control;
    if (graph->AddFilter(sink.Get(), u"VadroNet Sink") != S_OK || graph->AddFilter(source.Get(), u"Source") != S_OK
        || graph->ConnectDirect(source->GetPin(0), sink->GetPin(0), nullptr) != S_OK
        || graph.As(IID_IMediaFilter, timing) != S_OK || timing->SetSyncSource(nullptr) != S_OK
        || graph.As(IID_IMediaControl, control) != S_OK)
        return "the served graph cannot be built";
    // Bit 1 starts the graph and bit 0 becomes the handler's last argument: a first byte of 3 does
    // both, 0 neither.
    if ((data[0] & 2) != 0 && FAILED(control->Run()))
        return "the served graph does not run";
    {
        RemoteControlHandler handler(graph.Get(), sink.Get(), *GetEncoderProfile(4), (data[0] & 1) != 0);
        // A one-byte input leaves this view empty, and the handler then gets a single empty
        // message.
        std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
        for (;;) {
            const std::size_t end = rest.find('\0');
            handler.OnUpstreamMessage(std::string(rest.substr(0, end)));
            // With no zero byte left, end is npos and the whole rest has just been sent.
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
        // The handler runs what was queued before it goes.
    }
    OAFilterState state = -1;
    if (control->GetState(INFINITE, &state) != S_OK
        || (state != State_Stopped && state != State_Paused && state != State_Running))
        return "the graph cannot tell its state after the commands";
    if (FAILED(control->Stop()) || control->GetState(INFINITE, &state) != S_OK || state != State_Stopped)
        return "the graph does not stop after the commands";
    return "";
}
