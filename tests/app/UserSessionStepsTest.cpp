/*
 * Runs user sessions through the real application object and checks what their start and stop
 * leave behind: the order of the steps, profile folders, registry values, global pointers and the
 * autostart entry. The fixture brings up only the process services, so a test starts and stops
 * sessions itself, and the user settings are open only between the two. Step order is read from
 * the log; failures and extra work are put in through hooks on SessionSteps. Small fakes stand in
 * for the prompt, the inbox indicator, the scan's progress window and a user at modal windows.
 */
#include "app/DefaultFrameServices.h"
#include "app/LiveCollections.h"
#include "app/RelayConnectionStatus.h"
#include "app/services/ServiceSettings.h"
#include "app/VadroApp.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/Log.h"
#include "core/live/RefCounted.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/WarningOptions.h"
#include "core/text/StartupStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/threads/LiveCmd.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/dispatch/WFDispatch.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/ImageDispatch.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/ThumbStyles.h"
#include "media/MediaStreamMgr.h"
#include "media/plugins/PluginManager.h"
#include "media/plugins/PluginProtocol.h"
#include "media/plugins/windows/PluginPropertiesDlg.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/qt/QtMessageTarget.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BmpFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "ui/account/options/windows/OptionPageFactories.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/ScanAlbumBuilderProgressCallback.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/InboxIndicator.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/QuickShareCapacity.h"
#include "tests/support/windows/NullAppServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kFirst = "AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE";
constexpr const char* kSecond = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

// Collects the log's session lines.
class TraceHandler : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel) override
    {
        const std::string line = text;
        // The lock pairs with the one in Lines(), so a line logged on another thread and a reading
        // of the list do not overlap.
        const std::lock_guard lock(mutex);
        for (const char* prefix : {"Session start: ", "Session stop: "})
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Puts a handler into the process-wide log for its own lifetime. The test's reference is released
// once the log has the handler, so m_handler is a borrowed pointer: it is good only until the
// handler is replaced or, in the destructor, removed.
class LogTrace {
public:
    LogTrace()
    {
        RefCountImpl<TraceHandler>* handler = nullptr;
        RefCountImpl<TraceHandler>::CreateInstance(&handler);
        m_handler = handler;
        PPL_GetLog().SetHandler(handler);
        handler->Release();
    }
    ~LogTrace() { PPL_GetLog().SetHandler(nullptr); }
    std::vector<std::string> Lines()
    {
        const std::lock_guard lock(m_handler->mutex);
        return m_handler->lines;
    }

private:
    TraceHandler* m_handler;
};

// Every value below a key, "section\name TYPE value", sorted.
void DumpKey(const std::string& path, const std::string& section, std::map<std::string, std::string>& out)
{
    // A key that does not exist leaves out as it was, so the caller sees missing entries rather
    // than an error.
    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, path.c_str(), 0, platform::KEY_READ, &key)
        != platform::ERROR_SUCCESS)
        return;
    for (platform::DWORD i = 0;; ++i) {
        char name[256] = {};
        platform::DWORD nameLength = sizeof(name);
        unsigned char data[4096] = {};
        platform::DWORD size = sizeof(data);
        platform::DWORD type = 0;
        if (platform::RegEnumValue(key, i, name, &nameLength, nullptr, &type, data, &size) != platform::ERROR_SUCCESS)
            break;
        std::string value;
        if (type == platform::REG_DWORD) {
            // Puts the four little-endian bytes together: D2 04 00 00 gives 0xD2 + 4 * 256, so
            // "DWORD 1234".
            value = "DWORD " + std::to_string(unsigned{data[0]} | unsigned{data[1]} << 8 | unsigned{data[2]} << 16 | unsigned{data[3]} << 24);
        } else if (type == platform::REG_SZ) {
            value = "SZ " + std::string(reinterpret_cast<const char*>(data));
        } else {
            value = "BINARY ";
            // Two hexadecimal digits a byte: 0A FF becomes "BINARY 0AFF". The third character of
            // hex is the terminator.
            for (platform::DWORD b = 0; b < size; ++b) {
                char hex[3];
                std::snprintf(hex, sizeof(hex), "%02X", data[b]);
                value += hex;
            }
        }
        // Only the name of the innermost key is put in front. Values directly in the starting key,
        // whose section is empty, are listed as "\name".
        out[section + "\\" + name] = value;
    }
    // Names are gathered first and the key is closed before going down, so a deep tree never holds
    // more than one key open.
    std::vector<std::string> subkeys;
    for (platform::DWORD i = 0;; ++i) {
        char name[256] = {};
        platform::DWORD length = sizeof(name);
        if (platform::RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != platform::ERROR_SUCCESS)
            break;
        subkeys.emplace_back(name);
    }
    EXPECT_EQ(platform::RegCloseKey(key), platform::ERROR_SUCCESS);
    for (const std::string& sub : subkeys)
        DumpKey(path + "\\" + sub, sub, out);
}

// Splits each line at its first space, so values may have spaces of their own: "Section\Name DWORD
// 1" gives the entry "Section\Name" with "DWORD 1". Blank lines and lines starting with # are
// skipped, and a file that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadGolden()
{
    std::ifstream in(std::string(tulk::test::BuildPath("SOURCE_DIR")) + "/tests/app/golden/fresh_profile_key.txt");
    std::map<std::string, std::string> golden;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find(' ');
        golden[line.substr(0, space)] = line.substr(space + 1);
    }
    return golden;
}

// Turns the golden value into a regular expression that the whole stored value must match. Its
// special characters are escaped before the placeholders are replaced, since the replacements
// bring pattern syntax of their own: "SZ <GUID>" becomes "SZ [0-9A-F]{32}".
bool Matches(const std::string& expected, const std::string& actual)
{
    std::string documents;
    documents = (platform::UserDirectory("DOCUMENTS", "Documents") / "").string();
    std::string pattern = std::regex_replace(expected, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    // Searches from the start after each replacement, so a replacement must not contain its own
    // placeholder or the loop would not end.
    const auto replace = [&pattern](const std::string& what, const std::string& with) {
        for (std::size_t at = pattern.find(what); at != std::string::npos; at = pattern.find(what))
            pattern.replace(at, what.size(), with);
    };
    const auto quoted = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    replace("<GUID>", "[0-9A-F]{32}");
    replace("<TEXT>", ".+");
    replace("<DOCS>", quoted(documents));
    replace("<DIRECTORY_URL>", quoted(LoadStringResource(IDS_DEFAULT_DIRECTORY_URL).value_or("")));
    replace("<SERVER_URL>", quoted(LoadStringResource(IDS_DEFAULT_SERVER_URL).value_or("")));
    return std::regex_match(actual, std::regex(pattern));
}

class UserSessionStepsTest : public ::testing::Test {
protected:
    // The order matters: an empty registry, then the paths in it, then the process services that
    // sessions are started on.
    void SetUp() override
    {
        platform::RegistryReset();
        m_app.LoadRegistryPaths();
        ASSERT_TRUE(m_app.InitProcessServices());
    }
    // Ends whatever the test left running before the registry is emptied. A test may already have
    // shut the application down, so the call has to bear being repeated.
    void TearDown() override
    {
        m_app.ShutdownApplication();
        platform::RegistryReset();
    }

    std::string ProfileFolder(const char* guid) const
    {
        return (platform::DataFolder() / "Project Tulk" / "Project Tulk Database" / "20-1" / guid).string();
    }

    // Nothing of a session is up.
    void ExpectNothingRunning()
    {
        EXPECT_FALSE(m_app.IsSessionStarted());
        EXPECT_EQ(GetLiveDB(), nullptr);
        EXPECT_EQ(GetDBDispatch(), nullptr);
        EXPECT_EQ(GetImageDispatch(), nullptr);
        EXPECT_EQ(GetWatchedFolderHost(), nullptr);
        EXPECT_EQ(GetLiveCollection(LiveCollectionSlot::Contacts), nullptr);
        EXPECT_EQ(ContactCollection.load(), nullptr);
        EXPECT_EQ(LocalAlbumCollection.load(), nullptr);
        EXPECT_EQ(RemoteAlbumCollection.load(), nullptr);
        EXPECT_EQ(GetMediaStreamMgr()->GetTotalSlots(), 0u) << "no settings store left";
        EXPECT_FALSE(m_app.UserSettings().IsOpen());
        EXPECT_EQ(GetUserServiceSettings(), nullptr);
    }

    tulk::test::TempHome m_home;
    FakeAppPrompt m_prompt;
    tulk::test::NullAppServices m_services;
    CVadroApp m_app {m_prompt, m_services};
};

// Both the order test and the failure test run over this list, so a step added to the session
// start must be entered here at its place.
const std::vector<std::string> kStartSteps = {
    "RegisterUserSettings", "InitUserIdentity", "SetNetworkIdentity", "OpenUserDatabases", "StartDatabaseDispatch",
    "StartImageDispatch", "CreateLiveCollections", "CreateImageCache", "CreateCacheFolders", "InitWatermarkCache",
    "CreateMediaPlayerCache", "CreateMediaEngineCache", "StartWatchedFolderDispatch", "LogDatabaseFolder",
    "SelectThumbnailRenderer", "ResetContactStatus", "InstallShippingPackages", "StartReplyHandlers", "StartRemoteImagePulls",
    "StartDirectoryClient", "StartTransferManager", "StartHostedUploads", "InitBlockedContactCache", "AddIgnoredFolderPresets",
    "LoadImagePlugins", "StartIdleTracking", "DiscoverSystemEditors", "SessionStarted"};
// Not simply the start backwards. The dispatchers are waited for and stopped before the
// collections go and the databases close, and the settings close after the databases.
const std::vector<std::string> kStopSteps = {
    "StopHostedUploads", "DeleteTranscodeManager", "WaitForPublicAlbumPass", "StopIdleTracking", "UnloadImagePlugins",
    "DeleteMediaStreamMgr", "StopTransferManager", "StopNetworkThreads", "StopRemoteImagePulls", "DestroyMediaPlayerWindow",
    "WaitForDispatchersIdle", "StopDispatchers", "ClearSessionData", "ReleaseLiveCollections", "DeleteImageCache",
    "UpdateRunAtStartup", "CloseUserDatabases", "CloseUserSettings", "SessionStopped"};

TEST_F(UserSessionStepsTest, StepsRunInOrderAndTheFirstStartMakesTheProfileOnce)
{
    LogTrace trace;
    // Lower case here, while the folder checked next is named in upper case: a session start
    // brings the identifier into one form.
    ASSERT_TRUE(m_app.StartUserSession("aaaaaaaabbbbccccddddeeeeeeeeeeee"));
    EXPECT_TRUE(m_prompt.shown.empty());
    const std::filesystem::path folder = ProfileFolder(kFirst);
    for (const char* made : {"QORV_20.DB", "PCache/imCache", "PCache/viCache", "PCache/auCache", "PCache/unCache",
                             "wmCache", "aCache", "mediaCache"})
        EXPECT_TRUE(std::filesystem::exists(folder / made)) << made;
    std::string localGuid;
    std::string publicKey;
    ASSERT_TRUE(m_app.UserSettings().GetString("LocalClientGUID", localGuid));
    ASSERT_TRUE(m_app.UserSettings().GetString("PublicKey", publicKey));
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u);
    EXPECT_NE(GetLiveCollection(LiveCollectionSlot::Contacts), nullptr);
    EXPECT_EQ(GetUserServiceSettings(), &m_app.UserSettings());
    EXPECT_EQ(GetThumbRenderer(), GetMediumRenderer()) << "the style the settings name";
    EXPECT_EQ(GetGlobalServiceSettings(), &m_app.GlobalSettings());
    EXPECT_TRUE(m_app.StopUserSession());
    ExpectNothingRunning();

    std::vector<std::string> expected;
    for (const std::string& step : kStartSteps)
        expected.push_back("Session start: " + step);
    for (const std::string& step : kStopSteps)
        expected.push_back("Session stop: " + step);
    // Compares the whole list, so a step that is missing, repeated or out of place fails. It is
    // read before the second start, which would add lines of its own.
    EXPECT_EQ(trace.Lines(), expected);

    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    std::string again;
    ASSERT_TRUE(m_app.UserSettings().GetString("LocalClientGUID", again));
    EXPECT_EQ(again, localGuid) << "made once";
    ASSERT_TRUE(m_app.UserSettings().GetString("PublicKey", again));
    EXPECT_EQ(again, publicKey) << "one key pair";
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u) << "samples made once";
    EXPECT_TRUE(m_app.StopUserSession());
}

// A window's answer that image work waits for, as a thumbnail request's
// window gives it.
class WindowAnswer {
public:
    void Give()
    {
        const std::lock_guard lock(m_mutex);
        m_given = true;
        m_changed.notify_all();
    }
    // True once the answer is given, false when the limit passes first. The condition is checked
    // under the lock, so an answer given before the wait began still counts and a spurious wake-up
    // does not.
    bool WaitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_given; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_given = false;
};

// Image work that posts to a window and waits, bounded, for its answer.
class AskTheWindow : public CLiveCmd {
public:
    // Keeps references to the test's answer and flag, which therefore have to live until the
    // dispatcher is done with the command.
    AskTheWindow(platform::MessageTargetRef window, WindowAnswer& answer, bool& answered)
        : CLiveCmd(kNoCullKey), m_window(std::move(window)), m_answer(answer), m_answered(answered)
    {
    }
    int Execute() override
    {
        // Runs on the image dispatcher's thread. A post that fails ends the expression with false
        // at once; otherwise the thread waits up to five seconds, so a window that cannot answer
        // costs a failed test and not a hang.
        m_answered = platform::PostMessage(m_window, 1, 0, 0) && m_answer.WaitFor(std::chrono::seconds(5));
        return 1;
    }

private:
    platform::MessageTargetRef m_window;
    WindowAnswer& m_answer;
    bool& m_answered;
};

// The session's stop drains the image dispatchers on the UI thread; work
// still queued that waits for a window gets its answer meanwhile.
TEST_F(UserSessionStepsTest, StoppingTheDispatchersKeepsTheWindowsAnswering)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    // Belongs to the test's thread, so its answer depends on that thread handling events, which
    // during the stop is up to the stop itself.
    QObject window;
    WindowAnswer answer;
    const auto target =
        std::make_shared<platform::QtMessageTarget>(&window, [&answer](const platform::Message&) { answer.Give(); });
    bool answered = false;
    bool posted = false;
    // The hook is called with a step's name once that step has run. A null result of PostTail
    // counts as the work being taken.
    m_app.SessionSteps().SetStepTimer([&](const std::string& step, double) {
        // Queued after the stop waited for the dispatchers to fall idle.
        if (step == "WaitForDispatchersIdle")
            posted = GetImageDispatch()->PostTail(std::make_unique<AskTheWindow>(target, answer, answered)) == nullptr;
    });
    EXPECT_TRUE(m_app.StopUserSession());
    // The hook refers to locals of this test, and TearDown shuts the application down after they
    // are gone.
    m_app.SessionSteps().SetStepTimer(nullptr);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(answered) << "the window could not answer while the dispatcher stopped";
}

// Each start step that fails shows its message once and leaves nothing of
// the half-started session running; the next start then succeeds.
TEST_F(UserSessionStepsTest, AFailedStepIsUndoneInStopOrder)
{
    // Seven of the 28 start steps have a message; for the other 21 the failure must stay without
    // one.
    const std::map<std::string, unsigned> messages = {
        {"OpenUserDatabases", IDS_DATABASE_OPEN_FAILED},  {"StartDatabaseDispatch", IDS_DATABASE_OPEN_FAILED},
        {"StartImageDispatch", IDS_IMAGE_ENGINE_FAILED},  {"CreateLiveCollections", IDS_INTERNAL_ERROR},
        {"CreateImageCache", IDS_IMAGE_ENGINE_FAILED},    {"CreateCacheFolders", IDS_IMAGE_ENGINE_FAILED},
        {"StartWatchedFolderDispatch", IDS_WATCHED_FOLDERS_FAILED},
    };
    for (const std::string& failing : kStartSteps) {
        SCOPED_TRACE(failing);
        m_prompt.shown.clear();
        // Makes just this one step report failure; the steps before it have run and have to be
        // undone.
        m_app.SessionSteps().SetFailureInjection([&failing](const std::string& step) { return step == failing; });
        EXPECT_FALSE(m_app.StartUserSession(kFirst));
        const auto message = messages.find(failing);
        EXPECT_EQ(m_prompt.shown,
                  message == messages.end() ? std::vector<unsigned> {} : std::vector<unsigned> {message->second});
        ExpectNothingRunning();
    }
    // With the injection gone, the same profile must start in full, in spite of the 28 failed
    // attempts before.
    m_app.SessionSteps().SetFailureInjection(nullptr);
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    EXPECT_TRUE(m_app.StopUserSession());
}

// A profile whose database cannot be opened fails to start with the
// message and nothing left open; once the file is mended it starts.
TEST_F(UserSessionStepsTest, AStartAfterADatabaseThatWouldNotOpenSucceeds)
{
    const std::filesystem::path database = std::filesystem::path(ProfileFolder(kFirst)) / "QORV_20.DB";
    std::filesystem::create_directories(database.parent_path());
    // A file of 4096 times x has no SQLite header, so opening it as a database fails.
    std::ofstream(database) << std::string(4096, 'x');
    EXPECT_FALSE(m_app.StartUserSession(kFirst));
    EXPECT_EQ(m_prompt.shown, std::vector<unsigned>{IDS_DATABASE_OPEN_FAILED});
    ExpectNothingRunning();

    std::filesystem::remove(database);
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    EXPECT_NE(GetLiveDB(), nullptr);
    EXPECT_TRUE(m_app.StopUserSession());
}

// A quick share closed while the server still thinks about its capacity
// leaves the question running; the program's exit waits for it.
TEST_F(UserSessionStepsTest, ExitWaitsForTheCapacityQuestionOfAClosedQuickShare)
{
    auto question = std::make_shared<int>(0); // one more for a question under way
    std::promise<void> asked;
    {
        CQuickShareCapacity capacity(nullptr);
        capacity.Start(
            [question, &asked] {
                // Signalled from inside the question, so the scope is left only when it is really
                // under way and not merely queued.
                asked.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return std::optional<UploadCapacity>();
            },
            {});
        asked.get_future().wait();
    }
    m_app.ShutdownApplication();
    // The test holds one reference and the question's closure another. One left means that the
    // closure was destroyed, not just that its sleep is over.
    EXPECT_EQ(question.use_count(), 1) << "the question ended before the program did";
}

// The inbox header's count, as the program's indicator is told it.
class UnreadCount : public IInboxIndicator {
public:
    void ShowUnreadCount(int unread) override { shown.push_back(unread); }
    void PlayInboxSound() override {}
    std::vector<int> shown;
};

TEST_F(UserSessionStepsTest, AStartedSessionShowsItsUnreadInboxItems)
{
    // The first session only stores an unread item. The indicator is made current before the
    // second start, because the count is reported during that start.
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    CT_InBox item;
    InitInboxItem(item);
    item.UniGuid.SetValue(std::string(32, 'C'));
    ASSERT_EQ(DB_AddRecord(&item), 1);
    ASSERT_TRUE(m_app.StopUserSession());

    UnreadCount indicator;
    const CurrentInstance<IInboxIndicator>::Scope current(indicator);
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    EXPECT_EQ(indicator.shown, std::vector<int>{1});
    EXPECT_TRUE(m_app.StopUserSession());
}

// What a session that failed late wrote reaches the registry with the undo.
TEST_F(UserSessionStepsTest, AFailedStartFlushesWhatItWrote)
{
    // Fails the last step, when the others have already written their settings and records.
    m_app.SessionSteps().SetFailureInjection([](const std::string& step) { return step == "SessionStarted"; });
    EXPECT_FALSE(m_app.StartUserSession(kFirst));
    std::map<std::string, std::string> stored;
    DumpKey(m_app.GetUserSettingsKey(kFirst), "", stored);
    EXPECT_EQ(stored["RunOnce\\IgnoredPresetsAdded"], "DWORD 1");
    EXPECT_EQ(stored["Application\\WatermarkSamplesCreated"], "DWORD 1");

    // The presets the start wrote to the database are in the file.
    sqlite3* db = nullptr;
    // A second, read-only connection sees only what has been committed to the file.
    ASSERT_EQ(sqlite3_open_v2((std::filesystem::path(ProfileFolder(kFirst)) / "QORV_20.DB").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM IgnoredLocaLFolderList", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(count, 0), 0);
    // The statement has to go first: sqlite3_close refuses with SQLITE_BUSY while one is open.
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// Stands in for the scan's progress window: the albums the scan made and
// the files it took.
class ScanProgress : public IScanAlbumBuilderProgressCallback {
public:
    void OnFileAdded(const std::string&) override { ++files; }
    void OnScanningFolder(const std::string&) override {}
    void OnAlbumCreated(const std::string& name) override { albums.push_back(name); }
    void OnScanFinished() override {}
    bool IsCancelled() override { return false; }
    // Read once the scan's thread has ended.
    std::vector<std::string> albums;
    int files = 0;
};

// The folders a profile's first start sets aside are those where every
// program keeps its settings, data and caches: a scan of the home folder
// makes albums of the member's own pictures only.
TEST_F(UserSessionStepsTest, AScanOfTheHomeLeavesOutOtherProgramsSettingsDataAndCaches)
{
    // Apart from the program's own folders.
    const tulk::test::TempHome homes(false);
    const std::filesystem::path home = homes.path() / "home";
    const tulk::test::ScopedEnv homeVariable("HOME", home.c_str());
    // Null takes the variable out of the environment; settings and data then fall back to .config
    // and .local/share below HOME.
    const tulk::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const tulk::test::ScopedEnv data("XDG_DATA_HOME", nullptr);
    // A cache home named in the environment counts wherever it is.
    const tulk::test::ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").c_str());
    // The same picture lies in all four folders, so only the folder decides whether it is taken.
    for (const char* folder : {".config/editor", ".local/share/game/art", "cache/thumbnails", "Photos"}) {
        std::filesystem::create_directories(home / folder);
        ASSERT_TRUE(tulk::test::WriteBmp((home / folder / "picture.bmp").string(), 64, 48));
    }
    // Started after the environment and folders are set up, since the first start writes the
    // folders to leave out into the database.
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    ScanProgress progress;
    {
        ScanAlbumBuilder scan(home.string(), nullptr, true, false);
        scan.SetCallback(&progress);
        scan.Start();
        scan.WaitForThread();
    }
    // Of four pictures one is taken, from Photos. The home itself appears as an album too,
    // although it holds no picture directly.
    EXPECT_EQ(progress.albums, (std::vector<std::string>{"home", "Photos"}));
    EXPECT_EQ(progress.files, 1);
    EXPECT_TRUE(m_app.StopUserSession());
}

// The member at the RAW plug-in's settings window, which shows the fast
// decode switch: reads it and, when asked to, sets it and presses OK.
class FastDecodeWindow {
public:
    // Answers the window that opens next.
    explicit FastDecodeWindow(std::optional<bool> set = std::nullopt)
    {
        // The call that opens the window blocks in its own event loop, so the answer is queued
        // beforehand and fires inside that loop. The object must therefore outlive the window, as
        // the timer uses this.
        QTimer::singleShot(0, qApp, [this, set] {
            auto* const window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* const box = window ? window->findChild<QCheckBox*>(QStringLiteral("fastDecode")) : nullptr;
            // Without the window or its box, shown stays empty, which callers can tell from both
            // on and off.
            if (box == nullptr) {
                ADD_FAILURE() << "no settings window";
                return;
            }
            shown = box->isChecked();
            if (set) {
                box->setChecked(*set);
                window->accept();
            } else {
                window->reject();
            }
        });
    }
    std::optional<bool> shown;
};

// The switch as the session's start handed it to the plug-in.
std::optional<bool> FastDecodeOfTheLoadedPlugin()
{
    PluginManager& plugins = GetPluginManager();
    EXPECT_EQ(plugins.GetCount(), 1u) << "the RAW plug-in beside the program";
    // The expectation does not stop the function, so an empty list has to be left before
    // GetHandle(0).
    if (plugins.GetCount() == 0)
        return std::nullopt;
    // Made before the notification is sent: the call opens the modal window and comes back only
    // when the window has been answered.
    FastDecodeWindow window;
    PluginNotification record;
    record.code = PC_ShowProperties;
    EXPECT_EQ(plugins.SendPluginNotification(&record, plugins.GetHandle(0), 0), PS_Ok);
    return window.shown;
}

// The member opens Plugin Settings and, in the RAW plug-in's own window,
// sets the switch.
class PluginSettingsMember : public IModalRunner {
public:
    explicit PluginSettingsMember(bool fastDecode) : m_fastDecode(fastDecode) {}
    // Takes the place of the dialog's modal loop, so it must show the dialog, act on it and close
    // it itself. The fast decode window is answered by the timer that runs while ShowSettings
    // waits.
    int RunModal(CVadroDlg& dialog) override
    {
        auto* const settings = dynamic_cast<CPluginPropertiesDlg*>(&dialog);
        if (settings == nullptr) {
            ADD_FAILURE() << "not Plugin Settings";
            return IDCANCEL;
        }
        dialog.show();
        FastDecodeWindow window(m_fastDecode); // the first plug-in is selected
        settings->ShowSettings();
        EXPECT_TRUE(window.shown.has_value());
        dialog.accept();
        return IDOK;
    }

private:
    bool m_fastDecode;
};

// Each profile keeps its own plug-in settings, read at its session's start;
// what an older version kept for every profile stays each profile's until it
// sets its own.
TEST_F(UserSessionStepsTest, PluginSettingsBelongToTheProfile)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    GetUiTheme().Init();
    CLiveOption& global = m_app.GlobalSettings();
    (void)global.RegisterString("ImagePluginDir", "Global", tulk::test::BuildPath("APP_MODULES"), false);
    // The title doubles as the name of the setting, here written to the shared store as one zero
    // byte, the switch being off.
    const std::string title = "RAW Decoder v1.0";
    (void)global.Register(title, "Plugin", CLiveOption::OPTION_BINARY, 0);
    const std::uint8_t off = 0;
    global.SetBinary(title, &off, 1, true);
    (void)global.Flush();
    CRelayConnectionStatus connections(m_services);
    CDefaultFrameServices services(GetUiTheme(), connections, &m_app);

    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    // An empty result is not equal to false, so a window that never opened fails here instead of
    // passing as off.
    EXPECT_EQ(FastDecodeOfTheLoadedPlugin(), false) << "kept from the shared store";
    {
        PluginSettingsMember member(true);
        const CurrentInstance<IModalRunner>::Scope runner{member};
        EXPECT_EQ(services.PluginProperties(nullptr), IDOK);
    }
    EXPECT_TRUE(m_app.StopUserSession());

    // The second profile has set nothing and so still sees the shared off; back in the first, its
    // own on has to win over the shared value.
    ASSERT_TRUE(m_app.StartUserSession(kSecond));
    EXPECT_EQ(FastDecodeOfTheLoadedPlugin(), false) << "the first profile's setting shows in the second";
    EXPECT_TRUE(m_app.StopUserSession());

    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    EXPECT_EQ(FastDecodeOfTheLoadedPlugin(), true) << "read again at the start";
    EXPECT_TRUE(m_app.StopUserSession());
}

TEST_F(UserSessionStepsTest, AFreshProfileKeyHoldsTheSchemaDefaults)
{
    const std::map<std::string, std::string> golden = ReadGolden();
    // A golden file that was not found reads as an empty map, so the size is checked before it is
    // compared.
    ASSERT_GT(golden.size(), 100u);
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    CLiveOption& settings = m_app.UserSettings();
    // Given only a name, it tries number, text and binary size in turn; the results do not matter,
    // only that each setting has been asked for.
    const auto readAll = [&settings](const std::string& name) {
        std::uint32_t number = 0;
        std::string text;
        std::uint32_t size = 0;
        (void)settings.GetDWORD(name, number);
        (void)settings.GetString(name, text);
        (void)settings.GetBinarySize(name, size);
    };
    for (const auto& [path, value] : golden)
        readAll(path.substr(path.find('\\') + 1));
    // These are read as well, and the last comparison reports any of them that reaches the
    // registry without standing in the golden file.
    const std::vector<std::string> sessionOnly = {"HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort",
                                                  "OnlineStatus", "ActiveSlots", "Version"};
    for (const std::string& name : sessionOnly)
        readAll(name);
    for (const char* noDefault : {"ClientGUID", "ListenPort", "IPAddress", "IsFirewalled", "RedirectURL", "Username",
                                  "Password", "ScreenName", "EmailAddress", "UserFullName", "UserURL", "UserBio",
                                  "AvatarFileGUID", "AvatarMD5", "WindowPosition", "DefaultEditor"})
        readAll(noDefault);
    // The pair takes the same value, but only the sticky one joins the expected entries; the other
    // is back at 0000 on the next start.
    settings.SetString("OnlineStatus", "0001", true);
    settings.SetString("StickyOnlineStatus", "0001", true);
    std::string version;
    ASSERT_TRUE(settings.GetString("Version", version));
    EXPECT_EQ(version, "2.0.0.1");
    EXPECT_TRUE(m_app.StopUserSession());

    std::map<std::string, std::string> stored;
    DumpKey(m_app.GetUserSettingsKey(kFirst), "", stored);
    std::map<std::string, std::string> expected = golden;
    expected["Network\\StickyOnlineStatus"] = "SZ 0001"; // kept across starts
    for (const auto& [path, value] : expected) {
        const auto found = stored.find(path);
        if (found == stored.end()) {
            ADD_FAILURE() << "missing " << path;
            continue;
        }
        EXPECT_TRUE(Matches(value, found->second)) << path << ": " << found->second << " against " << value;
    }
    for (const auto& [path, value] : stored)
        EXPECT_TRUE(expected.contains(path)) << "not in the schema's defaults: " << path << " " << value;

    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    std::string status;
    ASSERT_TRUE(m_app.UserSettings().GetString("OnlineStatus", status));
    EXPECT_EQ(status, "0000") << "session-only";
    EXPECT_TRUE(m_app.StopUserSession());
}

TEST_F(UserSessionStepsTest, WarningsCanBeSetBackToTheirDefaults)
{
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    CLiveOption& settings = m_app.UserSettings();
    // Each is set to the opposite of its default, and the variables below start at the opposite as
    // well, so the expected 1 and 0 can only come from the reset.
    settings.SetDWORD("ShutdownWhileOnlineConfirm", 0, true);
    settings.SetDWORD("CancelAllDownloadWarning", 1, true);
    SetWarningOptionDefaults(settings, false);
    std::uint32_t confirm = 0;
    std::uint32_t warning = 1;
    ASSERT_TRUE(settings.GetDWORD("ShutdownWhileOnlineConfirm", confirm));
    ASSERT_TRUE(settings.GetDWORD("CancelAllDownloadWarning", warning));
    EXPECT_EQ(confirm, 1u);
    EXPECT_EQ(warning, 0u);
    EXPECT_TRUE(m_app.StopUserSession());
}

TEST_F(UserSessionStepsTest, TheOptionsDialogHasMediaStreamsOnlyForTheSession)
{
    // The page's factory comes and goes with the session, so it is looked up before, during and
    // after one.
    EXPECT_FALSE(FindOptionPageFactory(COptsDlg::kPageTranscode));
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    EXPECT_TRUE(FindOptionPageFactory(COptsDlg::kPageTranscode));
    EXPECT_TRUE(m_app.StopUserSession());
    EXPECT_FALSE(FindOptionPageFactory(COptsDlg::kPageTranscode));
}

TEST_F(UserSessionStepsTest, AutostartEntryFollowsTheSetting)
{
    const std::filesystem::path entry = CVadroApp::AutostartFile();
    // The test creates and deletes this file, so it must lie below the temporary home and not in
    // the real one.
    ASSERT_TRUE(entry.string().starts_with(m_home.path().string())) << entry;
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    // The setting takes effect at the stop, whose UpdateRunAtStartup step writes or removes the
    // entry.
    m_app.UserSettings().SetDWORD("StartWithWindows", 1, true);
    EXPECT_TRUE(m_app.StopUserSession());
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_NE(text.str().find("Exec=\"" + program + "\" /startup\n"), std::string::npos) << text.str();

    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    m_app.UserSettings().SetDWORD("StartWithWindows", 0, true);
    EXPECT_TRUE(m_app.StopUserSession());
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(UserSessionStepsTest, SwitchUserOpensTheNextProfileAndACancelEndsTheLoop)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv); // the thumbnail renderers measure text
    // Started directly, so the prompt has not been asked; the two switches below account for both
    // entries of forcedChoices.
    ASSERT_TRUE(m_app.StartUserSession(kFirst));
    m_prompt.choices = {kSecond};
    m_app.SwitchUser();
    ASSERT_TRUE(m_app.IsSessionStarted());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ProfileFolder(kSecond)) / "QORV_20.DB"));
    std::string last;
    ASSERT_TRUE(m_app.GlobalSettings().GetString("LastClientGUID", last));
    EXPECT_EQ(last, kSecond);
    m_prompt.choices = {kFirst};
    m_app.SwitchUser();
    ASSERT_TRUE(m_app.IsSessionStarted());
    ASSERT_TRUE(m_app.GlobalSettings().GetString("LastClientGUID", last));
    EXPECT_EQ(last, kFirst);
    EXPECT_EQ(m_prompt.forcedChoices, (std::vector<bool> {true, true}));

    // A cancelled choice leaves no session and quits the loop.
    QTimer::singleShot(0, &qt, [this] { m_app.SwitchUser(); });
    // Both queued choices are used up by now, so the prompt cancels. The code tells the outcomes
    // apart: 0 from the application's own quit, 1 when ten seconds pass without one.
    QTimer::singleShot(10000, &qt, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ExpectNothingRunning();
}

} // namespace
