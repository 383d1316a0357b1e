#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaExtensionLists.h"
#include "media/graphs/MediaTranscoderInterfaces.h"
#include "media/graphs/MediaTranscoderProxy.h"
#include "media/graphs/RunTranscoder.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/LocalServerProcess.h"
#include "platform/com/WideText.h"
#include "platform/dshow/DShowTypes.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <signal.h>

using namespace platform;
using tulk::test::MediaFixtureSpec;

namespace {

std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    EXPECT_TRUE(Utf8ToUtf16(text, wide));
    return wide;
}

// The caller's handler: records what the server reports and answers Cancel
// as the test says.
class RecordingHandler final : public ComObject<IMediaTranscoderEventHandler, IID_IMediaTranscoderEventHandler> {
public:
    HRESULT SetProgress(MediaTranscoderEventHandler_ProgressInfo* progress) override
    {
        if (!progress)
            return E_POINTER;
        progressSeen.push_back(progress->dComplete);
        if (onProgress)
            onProgress();
        return S_OK;
    }
    HRESULT Cancel() override
    {
        ++cancelAsked;
        return cancelAnswer(cancelAsked);
    }

    std::vector<double> progressSeen;
    int cancelAsked = 0;
    std::function<HRESULT(int)> cancelAnswer = [](int) { return S_FALSE; };
    std::function<void()> onProgress;

private:
    ~RecordingHandler() override = default;
};

ComPtr<RecordingHandler> MakeHandler()
{
    return ComPtr<RecordingHandler>::Attach(new RecordingHandler);
}

// The filters and the transcoder registered as an installer does, in a home
// of the suite's own.
class TranscoderServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<tulk::test::TempHome>();
        RegistryReset();
        const std::string modules = tulk::test::BuildPath("FILTER_MODULES");
        for (const char* module : {"/Sonoforge.so", "/Spindle.so", "/Zepa/zepaenc.so", "/Cinebridge.so"})
            ASSERT_TRUE(tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), modules + module)) << module;
        ASSERT_TRUE(RunServer("RegServer"));
        RegistryReset();
        InstallMediaTranscoderActivator();
        // A short 720p clip for what the copy holds, and a longer one for jobs
        // ended at their first question.
        MediaFixtureSpec spec;
        spec.width = 1280;
        spec.height = 720;
        spec.textured = true;
        spec.audioCodec = "aac";
        std::string error;
        for (auto [clip, seconds] : {std::pair{&s_clip, 4.0}, std::pair{&s_longClip, 15.0}}) {
            *clip = (s_home->path() / ("clip" + std::to_string(static_cast<int>(seconds)) + ".mp4")).string();
            spec.seconds = seconds;
            ASSERT_TRUE(tulk::test::WriteMediaFixture(*clip, spec, &error)) << error;
        }
    }
    static void TearDownTestSuite()
    {
        SetLocalServerActivator({});
        RegistryReset();
        s_home.reset();
    }

    static bool RunServer(const std::string& switchText)
    {
        const std::string command = "'" + std::string(tulk::test::BuildPath("QORVMT")) + "' " + switchText;
        return std::system(command.c_str()) == 0;
    }

    static ComPtr<IMediaTranscoder> Create()
    {
        ComPtr<IMediaTranscoder> transcoder;
        EXPECT_EQ(CoCreateInstance(CLSID_MediaTranscoder, nullptr, CLSCTX_LOCAL_SERVER, IID_IMediaTranscoder,
                                   transcoder.OutVoid()),
                  S_OK);
        return transcoder;
    }

    std::string Target(const std::string& name) { return (m_folder.path() / name).string(); }

    // A clip long enough that every pass of a copy outlasts the server's
    // once-a-second look at the job even on an idle machine, which copies the
    // 15-second clip in less. Its frames are small, which makes the clip and
    // each pass cost a quarter of a 720p one's: a two-pass copy beside other
    // work took longer than a test may. Made only by the tests that need a
    // report.
    static const std::string& ReportingClip()
    {
        static const std::string clip = [] {
            MediaFixtureSpec spec;
            spec.width = 640;
            spec.height = 360;
            spec.textured = true;
            spec.audioCodec = "aac";
            spec.seconds = kReportingSeconds;
            const std::string path = (s_home->path() / "reporting.mp4").string();
            std::string error;
            EXPECT_TRUE(tulk::test::WriteMediaFixture(path, spec, &error)) << error;
            return path;
        }();
        return clip;
    }
    static constexpr double kReportingSeconds = 60;

    static HRESULT Transcode(IMediaTranscoder* transcoder, const std::string& source, const std::string& target,
                             const EncoderProfile& profile, IMediaTranscoderEventHandler* handler,
                             std::int64_t length = -1)
    {
        EncoderProfile copy = profile;
        return transcoder->TranscodeMediaFile(Wide(source).c_str(), Wide(target).c_str(), &copy, length, 0, handler);
    }

    static std::unique_ptr<tulk::test::TempHome> s_home;
    static std::string s_clip;
    static std::string s_longClip;
    tulk::test::TempHome m_folder{false};
};

std::unique_ptr<tulk::test::TempHome> TranscoderServerTest::s_home;
std::string TranscoderServerTest::s_clip;
std::string TranscoderServerTest::s_longClip;

TEST_F(TranscoderServerTest, RegistrationWritesAndRemovesTheClassAndItsNames)
{
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"MediaTranscoderServer.MediaTranscoder", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_MediaTranscoder);
    ASSERT_EQ(CLSIDFromProgID(u"MediaTranscoderServer.MediaTranscoder.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_MediaTranscoder);
    // In-process creation is not on offer: the class is a local server only.
    ComPtr<IMediaTranscoder> transcoder;
    EXPECT_EQ(CoCreateInstance(CLSID_MediaTranscoder, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaTranscoder,
                               transcoder.OutVoid()),
              REGDB_E_CLASSNOTREG);

    ASSERT_TRUE(RunServer("UnregServer"));
    RegistryReset();
    EXPECT_EQ(CLSIDFromProgID(u"MediaTranscoderServer.MediaTranscoder", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CoCreateInstance(CLSID_MediaTranscoder, nullptr, CLSCTX_LOCAL_SERVER, IID_IMediaTranscoder,
                               transcoder.OutVoid()),
              REGDB_E_CLASSNOTREG);
    ASSERT_TRUE(RunServer("/regserver"));
    RegistryReset();
    EXPECT_EQ(CLSIDFromProgID(u"MediaTranscoderServer.MediaTranscoder", &clsid), S_OK);
    // A program started any other way does nothing.
    EXPECT_FALSE(RunServer("2>/dev/null"));
}

TEST_F(TranscoderServerTest, OnePassReportsProgressFromZeroToOneAndAsksToGoOn)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    auto handler = MakeHandler();
    ASSERT_EQ(Transcode(transcoder.Get(), ReportingClip(), Target("out.avi"), *GetEncoderProfile(1), handler.Get()),
              S_OK);
    EXPECT_GE(handler->cancelAsked, 1);
    ASSERT_FALSE(handler->progressSeen.empty());
    double last = 0;
    for (double value : handler->progressSeen) {
        EXPECT_GE(value, last);
        EXPECT_LE(value, 1.0);
        last = value;
    }
    EXPECT_GT(last, 0.0);

    // The maker's video at the profile's size and rate, and MP3 sound with
    // the source's two channels (the profile's channel count is not applied).
    const auto streams = tulk::test::ProbeMedia(Target("out.avi"));
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.kind);
        EXPECT_NEAR(stream.duration, kReportingSeconds, 0.3);
        if (stream.kind == "video") {
            EXPECT_EQ(stream.tag, "zepa");
            EXPECT_EQ(stream.width, 320);
            EXPECT_EQ(stream.height, 176);
        } else {
            EXPECT_EQ(stream.tag, "U[0][0][0]");
            EXPECT_EQ(stream.channels, 2);
            EXPECT_EQ(stream.bitRate, 48000);
        }
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(Target("out.avi")));
    const double videoRate = (bytes * 8 - 48000 * kReportingSeconds) / kReportingSeconds;
    EXPECT_GT(videoRate, 150000);
    EXPECT_LT(videoRate, 450000);
}

TEST_F(TranscoderServerTest, TheLengthCutsTheCopyAndAnMp3IsCopiedNotEncoded)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    ASSERT_EQ(Transcode(transcoder.Get(), s_clip, Target("cut.avi"), *GetEncoderProfile(1), nullptr, 2 * UNITS),
              S_OK);
    const auto streams = tulk::test::ProbeMedia(Target("cut.avi"));
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& stream : streams)
        EXPECT_NEAR(stream.duration, 2.0, 0.3) << stream.kind;

    // One object serves one job in practice; a second call on it works too.
    MediaFixtureSpec spec;
    spec.seconds = 3;
    spec.width = 0;
    spec.audioCodec = "libmp3lame";
    const std::string song = Target("song.mp3");
    std::string error;
    ASSERT_TRUE(tulk::test::WriteMediaFixture(song, spec, &error)) << error;
    ASSERT_EQ(Transcode(transcoder.Get(), song, Target("copy.mp3"), *GetEncoderProfile(1), nullptr), S_OK);
    const std::string source = tulk::test::ReadFileBytes(song);
    const std::string copy = tulk::test::ReadFileBytes(Target("copy.mp3"));
    ASSERT_GT(copy.size(), 1000u);
    EXPECT_NE(std::search(source.begin(), source.end(), copy.begin(), copy.end()), source.end());
}

TEST_F(TranscoderServerTest, TwoPassesReportTheSecondHalfAboveOneHalf)
{
    EncoderProfile profile = *GetEncoderProfile(1);
    profile.multipass = 1;
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    auto handler = MakeHandler();
    ASSERT_EQ(Transcode(transcoder.Get(), ReportingClip(), Target("two.avi"), profile, handler.Get()), S_OK);
    // The end of each pass asks once more: at least two questions.
    EXPECT_GE(handler->cancelAsked, 2);
    bool second = false;
    for (double value : handler->progressSeen) {
        EXPECT_LE(value, 1.0);
        if (value >= 0.5)
            second = true;
        if (second) {
            EXPECT_GE(value, 0.5);
        }
    }
    EXPECT_TRUE(second);
    const auto streams = tulk::test::ProbeMedia(Target("two.avi"));
    ASSERT_EQ(streams.size(), 2u);
}

TEST_F(TranscoderServerTest, ACancelStopsTheJobWithAFailure)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    auto handler = MakeHandler();
    handler->cancelAnswer = [](int) { return S_OK; };
    EXPECT_EQ(Transcode(transcoder.Get(), s_longClip, Target("cancelled.avi"), *GetEncoderProfile(1), handler.Get()),
              E_FAIL);
    EXPECT_EQ(handler->cancelAsked, 1);
}

TEST_F(TranscoderServerTest, WithoutAHandlerTheJobRunsToTheEndAndBadArgumentsFail)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    EncoderProfile profile = *GetEncoderProfile(1);
    EXPECT_EQ(transcoder->TranscodeMediaFile(nullptr, Wide(Target("x.avi")).c_str(), &profile, -1, 0, nullptr),
              E_POINTER);
    EXPECT_EQ(transcoder->TranscodeMediaFile(Wide(s_clip).c_str(), nullptr, &profile, -1, 0, nullptr), E_POINTER);
    const char16_t unpaired[] = {u'a', 0xD800, 0};
    EXPECT_EQ(transcoder->TranscodeMediaFile(unpaired, Wide(Target("x.avi")).c_str(), &profile, -1, 0, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(Transcode(transcoder.Get(), Target("missing.mp4"), Target("x.avi"), profile, nullptr) < 0, true);
    ASSERT_EQ(Transcode(transcoder.Get(), s_clip, Target("plain.avi"), profile, nullptr), S_OK);
    EXPECT_EQ(tulk::test::ProbeMedia(Target("plain.avi")).size(), 2u);

    // Only the transcoder's interface is on offer.
    ComPtr<IUnknown> other;
    const IID unknownIid = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(CoCreateInstance(CLSID_MediaTranscoder, nullptr, CLSCTX_LOCAL_SERVER, unknownIid, other.OutVoid()),
              E_NOINTERFACE);
}

TEST_F(TranscoderServerTest, RunTranscoderKeepsUtf8PathsWhole)
{
    const std::string source = Target("Gr\u00f6\u00dfe \u65e5\u672c.mp4");
    std::filesystem::copy_file(s_clip, source);
    const std::string target = Target("\u00fcber \u00e9t\u00e9.avi");
    IMediaTranscoder* seen = nullptr;
    EXPECT_EQ(RunTranscoder(source, target, *GetEncoderProfile(1), UNITS, true, nullptr,
                            [&](IMediaTranscoder* transcoder) { seen = transcoder; }),
              S_OK);
    EXPECT_NE(seen, nullptr);
    const auto streams = tulk::test::ProbeMedia(target);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NEAR(streams[0].duration, 1.0, 0.3);
    EXPECT_EQ(RunTranscoder("bad \xC3(", target, *GetEncoderProfile(1), -1, false, nullptr), E_INVALIDARG);
}

TEST_F(TranscoderServerTest, AGraphThatAbortsIsAFailureNotACopy)
{
    // The MP3 writer's buffered bytes cannot be flushed at the end: the graph
    // ends aborted, and the handler never asked it to stop.
    MediaFixtureSpec spec;
    spec.seconds = 0.5;
    spec.width = 0;
    spec.audioCodec = "libmp3lame";
    spec.audioBitrate = 32000;
    const std::string song = Target("song.mp3");
    std::string error;
    ASSERT_TRUE(tulk::test::WriteMediaFixture(song, spec, &error)) << error;
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    auto handler = MakeHandler();
    EXPECT_EQ(Transcode(transcoder.Get(), song, "/dev/full", *GetEncoderProfile(1), handler.Get()), E_FAIL);
    EXPECT_EQ(handler->cancelAsked, 1);
}

TEST_F(TranscoderServerTest, AServerThatDiesFailsTheWaitingCallAtOnce)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    ComPtr<ILocalServerControl> control;
    ASSERT_EQ(transcoder.As(IID_ILocalServerControl, control), S_OK);
    auto handler = MakeHandler();
    // Killed while it waits for the answer to its first question.
    handler->cancelAnswer = [&](int) {
        control->Terminate();
        return S_FALSE;
    };
    EXPECT_EQ(Transcode(transcoder.Get(), s_longClip, Target("killed.avi"), *GetEncoderProfile(1), handler.Get()),
              RPC_S_CALL_FAILED);
    EXPECT_EQ(Transcode(transcoder.Get(), s_clip, Target("again.avi"), *GetEncoderProfile(1), handler.Get()),
              RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(TranscoderServerTest, TheServerEndsSixSecondsAfterItsObjectWasReleased)
{
    auto transcoder = Create();
    ASSERT_TRUE(transcoder);
    ComPtr<ILocalServerControl> control;
    ASSERT_EQ(transcoder.As(IID_ILocalServerControl, control), S_OK);
    const pid_t pid = control->ProcessId();
    control.Reset();
    const auto released = std::chrono::steady_clock::now();
    transcoder.Reset();
    // The process is ours until reaped: it is running or a zombie.
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - released < std::chrono::seconds(60)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
        const auto close = text.rfind(')');
        ended = text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ended);
    EXPECT_GE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(5900));
}

// A server that starts and then never answers its creation, as a hung
// transcoder would, is ended when the answer's time is up, and the creation
// fails instead of holding its caller for good.
TEST(MediaTranscoderProxyTest, AServerThatNeverAnswersItsCreationIsEnded)
{
    tulk::test::TempHome home(false);
    const std::filesystem::path server = home.path() / "hung-server";
    const std::filesystem::path pidFile = home.path() / "pid";
    {
        std::ofstream out(server);
        out << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 600\n";
    }
    std::filesystem::permissions(server, std::filesystem::perms::owner_all);
    void* object = nullptr;
    auto created = std::async(std::launch::async, [&] {
        return MediaTranscoderProxy::Create(server.string(), IID_IMediaTranscoder, &object, 1000);
    });
    const bool answered = created.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const pid_t pid = static_cast<pid_t>(std::atoi(tulk::test::ReadFileBytes(pidFile).c_str()));
    if (!answered && pid > 0)
        ::kill(pid, SIGKILL); // lets a creation that waits for ever return, so the test can end
    ASSERT_TRUE(answered);
    EXPECT_EQ(created.get(), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(object, nullptr);
    // Ended: gone, or a zombie until it is reaped. (A server ended before it
    // could write its number is ended too.)
    bool ended = pid <= 0;
    for (int tries = 0; tries < 600 && !ended; ++tries) {
        const std::string stat = tulk::test::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        ended = stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended);
}

} // namespace
