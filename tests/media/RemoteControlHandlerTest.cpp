/*
 * Checks the XML form of the stream control commands, then what those commands do to a real filter
 * graph. Each handler test builds a ServedGraph, puts it into a starting state, sends texts
 * through a short-lived RemoteControlHandler and compares the graph's state afterwards. The
 * handler works through its queue before its destructor returns, so destroying it is the only
 * synchronisation the tests need. The last test looks at the sink instead of the graph's state.
 */
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "media/graphs/EncoderProfile.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/RemoteControlHandler.h"
#include "media/streaming/StreamControlMessage.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackMediaStream.h"
#include "tests/support/ScriptedSource.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const char kRun[] = "<StreamControlMessage><Run/></StreamControlMessage>";
const char kStop[] = "<StreamControlMessage><Stop/></StreamControlMessage>";

// Without the stop position the text is still well-formed XML, but it lacks a field the reader
// requires, so loading it throws.
std::string SeekText(bool withStopPosition)
{
    return std::string("<StreamControlMessage><Seek><CurrentPosition>20000000</CurrentPosition>"
                       "<CurrentPositionFlags>1</CurrentPositionFlags>") +
           (withStopPosition ? "<StopPosition>0</StopPosition>" : "") +
           "<StopPositionFlags>0</StopPositionFlags></Seek></StreamControlMessage>";
}

// A video source streaming into a network sink, without a clock, so that
// the graph's state is all the commands change.
struct ServedGraph {
    // Fatal assertions cannot be used in a constructor, so a failed step is recorded and the
    // building goes on.
    ServedGraph() : stream(std::make_shared<tulk::test::LoopbackMediaStream>())
    {
        EXPECT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(stream));
        CMediaType video(MEDIATYPE_Video);
        video.SetSubtype(MEDIASUBTYPE_RGB32);
        video.SetFormatType(FORMAT_None);
        source = ComPtr<tulk::test::ScriptedSource>::Attach(
            tulk::test::MakeScriptedSource(video, tulk::test::EvenSteps(50, UNITS)));
        EXPECT_EQ(graph->AddFilter(sink.Get(), u"VadroNet Sink"), S_OK);
        EXPECT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), sink->GetPin(0), nullptr), S_OK);
        ComPtr<IMediaFilter> filter;
        EXPECT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        EXPECT_EQ(filter->SetSyncSource(nullptr), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    }
    ~ServedGraph() { (void)control->Stop(); }

    OAFilterState State()
    {
        // No filter state has the value -1, so a failed query cannot pass for State_Stopped, which
        // is 0.
        OAFilterState state = -1;
        EXPECT_EQ(control->GetState(INFINITE, &state), S_OK);
        return state;
    }

    // Sends the texts in order and waits until the handler has run them all.
    void Command(std::initializer_list<std::string> texts, bool reencode = false)
    {
        // Leaving this function destroys the handler, so the caller may read the state straight
        // after the call.
        RemoteControlHandler handler(graph.Get(), sink.Get(), *GetEncoderProfile(4), reencode);
        for (const auto& text : texts)
            handler.OnUpstreamMessage(text);
    }

    // Members are destroyed from the last to the first, so the clock outlives the pointers to the
    // graph that was created with it.
    tulk::test::FakeClock clock;
    std::shared_ptr<tulk::test::LoopbackMediaStream> stream;
    ComPtr<IGraphBuilder> graph;
    ComPtr<NetworkSink> sink;
    ComPtr<tulk::test::ScriptedSource> source;
    ComPtr<IMediaControl> control;
};

} // namespace

TEST(StreamControlMessageTest, WritesItsCommandsInOrderAndNeedsEverySeekField)
{
    remote_control::StreamControlMessage message;
    // The members are filled as Seek, Stop, Run, yet the text must come out as Run, Stop, Seek.
    // The flags are left alone and are written as 0.
    message.Seek = std::make_unique<remote_control::Seek>();
    message.Seek->CurrentPosition = -5;
    // Larger than 32 bits can hold, so a position cut to 32 bits on the way out or back would
    // show.
    message.Seek->StopPosition = 9000000000LL;
    message.Stop = std::make_unique<remote_control::Stop>();
    message.Run = std::make_unique<remote_control::Run>();
    std::string text;
    SaveXmlToString(message, text);
    EXPECT_NE(text.find("<StreamControlMessage><Run/><Stop/><Seek><CurrentPosition>-5</CurrentPosition>"
                        "<CurrentPositionFlags>0</CurrentPositionFlags><StopPosition>9000000000</StopPosition>"),
              std::string::npos)
        << text;

    remote_control::StreamControlMessage back;
    LoadXmlFromString(text, back);
    ASSERT_TRUE(back.Seek && back.Run && back.Stop);
    EXPECT_EQ(back.Seek->StopPosition, 9000000000LL);

    remote_control::StreamControlMessage partial;
    EXPECT_THROW(LoadXmlFromString(SeekText(false), partial), XMLBindingException);
}

TEST(RemoteControlHandlerTest, StopWinsOverRunAndRunOverSeek)
{
    ServedGraph served;
    ASSERT_EQ(served.control->Run(), S_OK);
    served.Command({"<StreamControlMessage><Run/><Stop/></StreamControlMessage>"});
    EXPECT_EQ(served.State(), State_Stopped);

    // The graph is stopped at this point, so a running state afterwards can only come from this
    // message's Run.
    served.Command({"<StreamControlMessage><Run/><Seek><CurrentPosition>0</CurrentPosition>"
                    "<CurrentPositionFlags>1</CurrentPositionFlags><StopPosition>0</StopPosition>"
                    "<StopPositionFlags>0</StopPositionFlags></Seek></StreamControlMessage>"});
    EXPECT_EQ(served.State(), State_Running);
}

TEST(RemoteControlHandlerTest, CommandsRunInTheOrderSent)
{
    ServedGraph served;
    // The two sequences end in opposite commands. Stop beats Run only within one message; if it
    // also did so across messages, the second sequence would leave the graph stopped.
    served.Command({kRun, kStop, kRun, kStop});
    EXPECT_EQ(served.State(), State_Stopped);
    served.Command({kStop, kRun, kStop, kRun});
    EXPECT_EQ(served.State(), State_Running);
}

TEST(RemoteControlHandlerTest, MalformedAndIncompleteMessagesAreIgnored)
{
    ServedGraph served;
    ASSERT_EQ(served.control->Run(), S_OK);
    // The first text is cut off after its Stop element; acting on it before the parse is complete
    // would stop the running graph.
    served.Command({"<StreamControlMessage><Stop>", SeekText(false), "not xml"}, true);
    EXPECT_EQ(served.State(), State_Running);
}

TEST(RemoteControlHandlerTest, ASeekWithoutAnEncoderRestoresTheState)
{
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "paused" : "running");
        ServedGraph served;
        ASSERT_EQ(pause ? served.control->Pause() : served.control->Run(), S_OK);
        // The source is connected straight to the sink, so there is no encoder to replace. The
        // seek below meets the same situation with re-encoding on, and must leave the graph paused
        // or running as it was.
        EXPECT_EQ(RemoteControlHandler::ReplaceVideoEncoder(served.graph.Get(), *GetEncoderProfile(0)),
                  E_NOINTERFACE);
        served.Command({SeekText(true)}, true);
        EXPECT_EQ(served.State(), pause ? State_Paused : State_Running);
    }
}

TEST(RemoteControlHandlerTest, AClosedStreamEndsTheWaitForTheGraph)
{
    ServedGraph served;
    // A timeout of 0 makes this a plain query: false before the close is reported, true once the
    // handler has passed it on.
    EXPECT_FALSE(served.sink->WaitUntilDone(0));
    {
        RemoteControlHandler handler(served.graph.Get(), served.sink.Get(), *GetEncoderProfile(4), true);
        handler.OnStreamClosed();
    }
    EXPECT_TRUE(served.sink->WaitUntilDone(0));
}
