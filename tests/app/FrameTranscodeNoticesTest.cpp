/*
 * Checks that the end of a transcode pass reaches the main frame, and that the pass does its work
 * when no frame exists. The fixture stores one song in decode state 1 in a shared album, lends the
 * worker the test's settings and then creates a frame with recording services. Both tests start
 * the worker, wait until it has stopped running and read the song's state back from the database,
 * expecting 3. What the worker tells the frame arrives through Qt's event loop, so the frame's
 * side is checked only after events have been handled.
 */
#include "app/VadroFrame.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "media/MediaTranscodeWorker.h"
#include "platform/Registry.h"
#include "tests/app/FakeFrameServices.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/NullFrameHost.h"
#include "tests/database/AlbumRows.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {
namespace frame_transcode_notices_test {

constexpr char kAlbum[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr char kSong[] = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
constexpr char kClient[] = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";
constexpr char kMachine[] = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";

// A profile whose shared album holds a waiting MP3 file, the application's
// transcode worker on it, and a main frame whose dialogs are recorded.
class FrameTranscodeNoticesTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // Qt allows one QApplication in a process, so one left by an earlier test is used again.
        // The platform variable must be set before the constructor, which picks the platform
        // plugin.
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        platform::RegistryReset();
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\TranscodeNoticeTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\TranscodeNoticeTest\\Global", nullptr));
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::uint32_t>>{
                 {"AutoLogin", 0}, {"ExitToTray", 1}, {"HideTranscodeHelper", 0}})
            m_user.RegisterDWORD(name, "Application", value, true);
        m_user.Register("WindowPosition", "Application", CLiveOption::OPTION_BINARY, 0);
        m_user.RegisterString("LocalClientGUID", "Network", kClient, true);
        m_user.RegisterString("MachineGUID", "Network", kMachine, true);
        m_global.RegisterString("InviteSenderUsername", "Global", "", true);
        m_global.RegisterString("InviteSenderAlias", "Global", "", true);

        ASSERT_NO_FATAL_FAILURE(AddTopLevelAlbum(kAlbum, "shared", "0002"));
        CT_FileInfo song;
        song.FileGUID.SetValue(kSong);
        song.Name.SetValue("song.mp3");
        song.ContentTypeFlag.SetValue("0002");
        song.OwnerClientGUID.SetValue(kClient);
        song.OwnerMachineGUID.SetValue(kMachine);
        song.DecodeState.SetValue(1);
        ASSERT_EQ(DB_AddRecord(&song), 1);
        ASSERT_TRUE(tulk::test::LinkFileToAlbum(kAlbum, kSong));
        // The worker is reached through a global function and keeps a pointer to m_user, so
        // TearDown has to take it back before m_user is closed.
        GetMediaTranscodeWorker()->SetSettings(&m_user);

        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, nullptr, m_clock);
        m_frame->SetFrameServices(m_services);
        ASSERT_TRUE(m_frame->Create(true));
    }
    void TearDown() override
    {
        (void)GetMediaTranscodeWorker()->Stop();
        // Once the worker is stopped, its pointers to the settings and the notices are cleared.
        // Only then may the frame and m_user go.
        GetMediaTranscodeWorker()->SetSettings(nullptr);
        GetMediaTranscodeWorker()->SetNotices(nullptr);
        m_frame.reset();
        m_user.Close();
        m_global.Close();
        platform::RegistryReset();
        DispatchFixture::TearDown();
    }

    // Handles the frame's messages until the condition holds (bounded).
    template <class Condition>
    static bool PumpUntil(Condition condition)
    {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    int DecodeState()
    {
        CT_FileInfo record;
        // A record that cannot be read gives -1, so it fails the comparison with 3 and is not
        // mistaken for a real state.
        return DB_GetFileInfo(kSong, &record) ? record.DecodeState.GetValue() : -1;
    }

    int m_argc = 1;
    char m_name[10] = "app_tests";
    // QApplication keeps using argc and argv after its constructor, so they are members declared
    // before m_qt and outlive it. The null ends the list as in main.
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_configHome;
    CLiveOption m_user;
    CLiveOption m_global;
    tulk::test::NullFrameHost m_host;
    FakeFrameServices m_services;
    FakeClock m_clock;
    std::unique_ptr<CVadroFrame> m_frame;
};

TEST_F(FrameTranscodeNoticesTest, TheWorkersNoticeAndStatusReachTheFrame)
{
    // A text is put into the pane first. Without it, the single blank expected later could not
    // show that the end of the pass cleared anything.
    m_frame->SetStatusPaneText(0, "Preparing song.mp3 for sharing... (50%)");
    ASSERT_EQ(GetMediaTranscodeWorker()->Start(1), 1);
    ASSERT_TRUE(WaitFor([] { return !GetMediaTranscodeWorker()->IsRunning(); }));
    EXPECT_EQ(DecodeState(), 3);
    // The notice opened the helper once, and the pass's end cleared the text.
    EXPECT_TRUE(PumpUntil([this] {
        return m_services.Count("TranscodeHelper") == 1 && m_frame->StatusPaneText(0) == QStringLiteral(" ");
    }));
    EXPECT_EQ(m_services.Count("TranscodeHelper"), 1);
}

TEST_F(FrameTranscodeNoticesTest, AGoneFrameDropsTheNotices)
{
    // The frame goes before the worker starts. The recording services belong to the fixture, so
    // they can still be asked for their count afterwards.
    m_frame.reset();
    ASSERT_EQ(GetMediaTranscodeWorker()->Start(1), 1);
    ASSERT_TRUE(WaitFor([] { return !GetMediaTranscodeWorker()->IsRunning(); }));
    EXPECT_EQ(DecodeState(), 3) << "the work goes on without a window";
    // Anything posted for the frame would be handled here. Without this call a count of zero would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_services.Count("TranscodeHelper"), 0);
}

} // namespace frame_transcode_notices_test
} // namespace tulk::test
