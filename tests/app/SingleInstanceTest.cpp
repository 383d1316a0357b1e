#include "app/PresenceEventHandler.h"
#include "app/SystemPresence.h"
#include "tests/app/ProgramInstance.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Instance = tulk::test::ProgramInstance;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        platform::RegistryReset();
        // One profile: it starts without a choice.
        platform::HKEY key = nullptr;
        const std::string profile = "Software\\Project Tulk\\Project Tulk\\2.0\\0123456789ABCDEF0123456789ABCDEF";
        ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, profile.c_str(), 0, nullptr,
                                           platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr),
                  platform::ERROR_SUCCESS);
        ASSERT_EQ(platform::RegCloseKey(key), platform::ERROR_SUCCESS);
        platform::RegistryReset();
        std::filesystem::create_directories(m_folder / "a folder");
    }

    std::string Log(const char* name) const { return tulk::test::ReadTextFile(m_home.path() / name); }
    std::filesystem::path LogPath(const char* name) const { return m_home.path() / name; }
    // A message the running instance has acted on: it is up. A start on a
    // busy machine may take longer than one hand-over waits, so the test
    // asks again until its own bound.
    bool Ready() const
    {
        return tulk::test::WaitFor([this] { return m_presence.SendCommandLine("/startup"); });
    }

    tulk::test::TempHome m_home;
    std::filesystem::path m_folder = m_home.path() / "pictures";
    SystemPresence m_presence {platform::ConfigFolder().string()};
};

TEST_F(SingleInstanceTest, SecondStartsHandTheirCommandLineOverAndExit)
{
    Instance first(LogPath("first.log"), {});
    ASSERT_TRUE(Ready()) << Log("first.log");
    const std::string folder = (m_folder / "a folder").string();
    const std::vector<std::vector<std::string>> starts = {{folder}, {"\"Holiday.ZRO\""}, {}};
    for (const std::vector<std::string>& args : starts) {
        Instance second(LogPath("second.log"), args);
        EXPECT_EQ(second.Wait(), 0);
    }
    const std::string log = Log("first.log");
    EXPECT_NE(log.find("Command line: \"" + folder + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("Command line: \"\"Holiday.ZRO\"\""), std::string::npos) << log;
    EXPECT_NE(log.find("Command line: \"\""), std::string::npos) << log;
    EXPECT_EQ(Log("second.log").find("Session start"), std::string::npos) << "a second start starts nothing";

    ASSERT_TRUE(m_presence.SendExitRequest());
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_NE(Log("first.log").find("Session stop: SessionStopped"), std::string::npos) << "closed cleanly";
}

// A folder opens the running instance's scan windows, which stay open for as
// long as the member likes: the second start exits as soon as the running
// instance has the folder, not when it is done with it.
TEST_F(SingleInstanceTest, ASecondStartWithAFolderExitsAsSoonAsTheFolderIsHandedOver)
{
    Instance first(LogPath("first.log"), {});
    ASSERT_TRUE(Ready()) << Log("first.log");
    const std::string folder = (m_folder / "a folder").string();
    const auto started = std::chrono::steady_clock::now();
    Instance second(LogPath("second.log"), {folder});
    EXPECT_EQ(second.Wait(), 0);
    // Start-up included; waiting for the scan's window took ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(Log("second.log").find("handing the command line over"), std::string::npos) << Log("second.log");
    EXPECT_TRUE(tulk::test::WaitFor([this, &folder] {
        return Log("first.log").find("Command line: \"" + folder + "\"") != std::string::npos;
    })) << Log("first.log");

    ASSERT_TRUE(m_presence.SendExitRequest());
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(SingleInstanceTest, TwoSimultaneousStartsLeaveOne)
{
    Instance a(LogPath("a.log"), {});
    Instance b(LogPath("b.log"), {});
    ASSERT_TRUE(tulk::test::WaitFor([&] { return a.Ended() || b.Ended(); }));
    Instance& gone = a.Ended() ? a : b;
    Instance& kept = a.Ended() ? b : a;
    EXPECT_EQ(gone.Wait(), 0);
    ASSERT_TRUE(Ready());
    EXPECT_FALSE(kept.Ended());
    ASSERT_TRUE(m_presence.SendExitRequest());
    EXPECT_EQ(kept.Wait(), 0);
}

TEST_F(SingleInstanceTest, TerminationSignalEndsTheProgramCleanly)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        Instance first(LogPath("first.log"), {});
        ASSERT_TRUE(Ready());
        ASSERT_EQ(::kill(first.Pid(), signal), 0);
        EXPECT_EQ(first.Wait(), 0) << signal;
    }
    const std::string log = Log("first.log");
    std::size_t closes = 0;
    for (std::size_t at = log.find("Session stop: SessionStopped"); at != std::string::npos;
         at = log.find("Session stop: SessionStopped", at + 1))
        ++closes;
    EXPECT_EQ(closes, 2u) << log;
}

// A first start asks for an account before the main window exists, in the
// dialog's own loop: a termination signal then ends the program at once.
TEST(FirstStartExitTest, ATerminationSignalDuringTheAccountDialogEndsTheProgram)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const tulk::test::TempHome home;
    platform::RegistryReset();
    const SystemPresence presence(platform::ConfigFolder().string());
    const std::filesystem::path logPath = home.path() / "first.log";
    Instance first(logPath, {});
    // Up, and without an account: the new account's dialog is open.
    ASSERT_TRUE(tulk::test::WaitFor([&] { return presence.SendCommandLine("/startup"); }))
        << tulk::test::ReadTextFile(logPath);
    ASSERT_EQ(::kill(first.Pid(), SIGTERM), 0);
    EXPECT_EQ(first.Wait(), 0) << tulk::test::ReadTextFile(logPath);
    EXPECT_NE(tulk::test::ReadTextFile(logPath).find("Exit requested"), std::string::npos);
}

// The program registers the modules beside it at its first start, as an
// installer would; a later start finds them in place and writes nothing.
TEST_F(SingleInstanceTest, TheFirstStartRegistersTheModulesBesideTheProgram)
{
    for (const char* name : {"first.log", "second.log"}) {
        Instance program(LogPath(name), {});
        ASSERT_TRUE(Ready()) << Log(name);
        ASSERT_TRUE(m_presence.SendExitRequest());
        EXPECT_EQ(program.Wait(), 0);
    }
    const std::filesystem::path folder = std::filesystem::path(tulk::test::BuildPath("PROGRAM")).parent_path();
    for (const char* module : {"Sonoforge.so", "Spindle.so", "Cinebridge.so", "Tessera.so", "qorvmt"})
        EXPECT_NE(Log("first.log").find("Registered " + (folder / module).string()), std::string::npos) << module;
    EXPECT_EQ(Log("second.log").find("Registered"), std::string::npos) << Log("second.log");
    platform::RegistryReset();
    platform::HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE,
                                     "SOFTWARE\\Project Tulk\\Project Tulk\\Plugins\\Tessera.TesseraImpl.1", 0,
                                     platform::KEY_READ, &key),
              platform::ERROR_SUCCESS);
    (void)platform::RegCloseKey(key);
}

// A killed instance's socket is taken over; a hung one lets the next start
// give up after its time limit.
TEST_F(SingleInstanceTest, KilledAndHungInstances)
{
    {
        Instance killed(LogPath("killed.log"), {});
        ASSERT_TRUE(Ready());
        ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
    }
    Instance next(LogPath("next.log"), {});
    ASSERT_TRUE(Ready()) << Log("next.log");
    EXPECT_FALSE(next.Ended());

    ASSERT_EQ(::kill(next.Pid(), SIGSTOP), 0);
    Instance waiting(LogPath("waiting.log"), {});
    EXPECT_EQ(waiting.Wait(), 0) << "gives up";
    ASSERT_EQ(::kill(next.Pid(), SIGCONT), 0);
    ASSERT_TRUE(m_presence.SendExitRequest());
    EXPECT_EQ(next.Wait(), 0);
}

} // namespace

namespace {

class RecordingHandler : public IPresenceEventHandler {
public:
    void OnCommandLine(const char* commandLine) override { lines.emplace_back(commandLine); }
    void OnExitRequest() override { ++exits; }
    std::vector<std::string> lines;
    int exits = 0;
};

TEST(SystemPresenceTest, MessagesAreCheckedBeforeTheyAreActedOn)
{
    const tulk::test::TempHome home;
    SystemPresence presence(home.path().string());
    EXPECT_EQ(presence.OnMessage(SystemPresence::kCommandLineTag, std::string("x", 2)), 0) << "no handler yet";
    RecordingHandler handler;
    presence.SetHandler(&handler);
    struct Case {
        std::uint32_t tag;
        std::string bytes;
        int answer;
    };
    for (const Case& c : {Case {SystemPresence::kCommandLineTag, std::string("C:\\pics", 8), 1},
                          Case {SystemPresence::kCommandLineTag, "no zero", 0},
                          Case {SystemPresence::kCommandLineTag, "", 0},
                          Case {SystemPresence::kExitRequestTag, "", 1},
                          Case {0x12345678, std::string("x", 2), 0}})
        EXPECT_EQ(presence.OnMessage(c.tag, c.bytes), c.answer) << c.bytes;
    EXPECT_EQ(handler.lines, std::vector<std::string> {"C:\\pics"});
    EXPECT_EQ(handler.exits, 1);
    EXPECT_FALSE(presence.SendCommandLine(std::string(SystemPresence::kMaxLength, 'x')))
        << "too long to send (and nobody listens)";

    // A folder that does not exist yet is made for the lock and the socket.
    SystemPresence first((home.path() / "new" / "config").string());
    SystemPresence second((home.path() / "new" / "config").string());
    EXPECT_TRUE(first.Register());
    EXPECT_FALSE(second.Register());
}

} // namespace
