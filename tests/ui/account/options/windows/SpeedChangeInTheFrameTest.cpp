/*
 * Runs the whole options dialog and checks what a new connection speed followed by OK does to the
 * stored file, the shown file, the transcoder and the settings. SetUp writes one audio file into
 * the public album, hands its in-memory record to the pane, and installs a page factory, a message
 * runner and a counting transcoder that refer to the fixture. TearDown has to take these out again
 * before the fixture dies. ChooseSpeed covers one dialog from opening to OK, and the test compares
 * counters and records after each run.
 */
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/media/MediaTranscodeMgr.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/options/windows/CountingTranscoder.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_Transcode.h"
#include "ui/account/options/windows/OptionPageFactories.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tulk::test;

// One GUID ties together the database row, the album link and the thumbnail, so all three speak of
// the same file.
const std::string kAudio(32, 'E');

// The whole options dialog over a real profile whose public album holds a
// local audio file that the thumbnail view shows; "Media Streams" is the
// page the application registers over that view.
class SpeedChangeInTheFrameTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        OwnAlbumsFixture::SetUp();
        // The stored speed starts at 1, which is why choosing index 1 later counts as no change.
        for (const char* name : {"ConnectionType", "TotalSlots", "HasAskedForConnectionType"})
            m_settings.RegisterDWORD(name, "Network", 1, false);
        m_settings.RegisterDWORD("ListenPort", "Network", 4100, false);
        m_settings.RegisterDWORD("AutoAwayTime", "Application", 5, false);

        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(kAudio);
        file->ContentTypeFlag.SetValue("0002");
        file->IsLocalFile.Set(true);
        // Starts at 2 so that the mark, which sets 1, can be told from an untouched record.
        file->DecodeState.SetValue(2);
        ASSERT_EQ(DB_AddRecord(file.get()), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kPublicTop);
        link.FileGUID.SetValue(kAudio);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        auto* shown = new CLiveThumbObject(kAudio.c_str());
        // The pointer is given up here, so the record must already be in the database and file is
        // empty afterwards.
        shown->SetFileRecord(file.release());
        m_shown = shown;
        m_pane->AddObject(shown);

        MediaTranscodeMgr::GetInstance()->SetControl(&m_transcoder);
        // The page needs the fixture's own pane, and the factory it replaces is kept for TearDown.
        m_previousPage = SetOptionPageFactory(COptsDlg::kPageTranscode, [this](CLiveOption& options) {
            return std::unique_ptr<COptionDialog>(std::make_unique<COptionDialog_Transcode>(options, m_pane.get()));
        });
        m_previousMessages =
            SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    }

    void TearDown() override
    {
        (void)SetMessageDlgRunner(m_previousMessages);
        (void)SetOptionPageFactory(COptsDlg::kPageTranscode, m_previousPage);
        // The transcoder is a member of the fixture while the manager is reached through a static
        // instance, so the pointer must not stay behind.
        MediaTranscodeMgr::GetInstance()->SetControl(nullptr);
        OwnAlbumsFixture::TearDown();
    }

    // Reads the row afresh from the database, so the answer does not depend on the record the pane
    // holds.
    static int StoredDecodeState()
    {
        CT_FileInfo row;
        CSimpleSelectCmd read(&row, &row.FileGUID, kAudio);
        EXPECT_TRUE(RunDbCommandNow(read));
        return row.DecodeState.GetValue();
    }

    // Runs the dialog on "Media Streams", choosing the speed, then OK.
    int ChooseSpeed(int speed)
    {
        // A new dialog for each call makes the second run start from the settings the first one
        // left.
        COptsDlg dialog(m_settings, COptsDlg::kAllPages, COptsDlg::kPageTranscode, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(dialog.Pages().size(), 12U);
        auto* speeds =
            qobject_cast<QComboBox*>(GetDlgItem(*dialog.FindPage(COptsDlg::kPageTranscode), COptionDialog_Transcode::kSpeedId));
        speeds->setCurrentIndex(speed);
        dialog.accept();
        return dialog.result();
    }

    CLiveOption m_settings;
    const std::unique_ptr<CSelfManagedCollection> m_pane{CSelfManagedCollection::Create("PaneFiles")};
    CLiveThumbObject* m_shown = nullptr;
    CountingTranscoder m_transcoder;
    std::vector<std::string> messages;

private:
    OptionPageFactory m_previousPage;
    MessageDlgRunner m_previousMessages;
};

TEST_F(SpeedChangeInTheFrameTest, OkAfterASpeedChangeMarksTheMediaAndRestartsTranscodingOnce)
{
    EXPECT_EQ(ChooseSpeed(1), IDOK) << "cable, as stored";
    EXPECT_EQ(m_transcoder.starts, 0) << "nothing changed";
    EXPECT_EQ(StoredDecodeState(), 2);

    EXPECT_EQ(ChooseSpeed(2), IDOK) << "LAN";
    // The macro evaluates the streamed text only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(m_transcoder.starts, 1);
    EXPECT_EQ(StoredDecodeState(), 1);
    EXPECT_EQ(m_shown->GetFileRecord()->DecodeState.GetValue(), 1) << "the view's record too";
    EXPECT_EQ(m_notifier.notices, 1);
    std::uint32_t speed = 0;
    EXPECT_TRUE(m_settings.GetDWORD("ConnectionType", speed));
    EXPECT_EQ(speed, 2U);
}

} // namespace
