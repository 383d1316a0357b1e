/*
 * Drives option pages one at a time against settings that belong to the fixture. A test registers
 * or changes settings, opens a page so that InitDialog loads its controls, works the controls as a
 * user would, and calls SaveControls, after which Stored reads the values back. Nothing waits for
 * a user: message texts are collected in `messages`, modal dialogs are answered by the steps
 * queued in `m_modal`, and the transcoder counts its starts. A step must be queued before the
 * click that opens its dialog.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/AdultPassword.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/media/MediaTranscodeMgr.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/options/windows/CountingTranscoder.h"
#include "tests/ui/account/options/windows/ModalSteps.h"
#include "ui/account/options/windows/OptionDialog_ChatAndPrivacy.h"
#include "ui/account/options/windows/OptionDialog_Connection.h"
#include "ui/account/options/windows/OptionDialog_Downloads.h"
#include "ui/account/options/windows/OptionDialog_MyImages.h"
#include "ui/account/options/windows/OptionDialog_StartupShutdown.h"
#include "ui/account/options/windows/OptionDialog_Transcode.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/SetPasswordDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tulk::test::ModalSteps;

class GeneralPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        // These settings start at 1. The transcode tests build on that: ConnectionType 1 and
        // TotalSlots 1 are what their page loads unless a test changes them first.
        for (const char* name : {"StartWithWindows", "AutoLogin", "ExitToTray", "UseUPNPPortForwarding",
                                 "SearchLocalNetwork", "SetAutoAway", "DoScanImage", "DoScanVideo", "DoScanAudio",
                                 "PlayOnDblClickLocal", "PlayOnDblClickRemote", "ConnectionType", "TotalSlots"})
            m_settings.RegisterDWORD(name, "Application", 1, false);
        // These start at 0, so ShowAdultContent loads as an unticked box and ChatAvailability as
        // the choice for everyone.
        for (const char* name : {"ChatAvailability", "BrowsingBeAnon", "ImageSelectMinSize", "ShowAdultContent",
                                 "DefaultDownloadSize", "HasAskedForConnectionType"})
            m_settings.RegisterDWORD(name, "Application", 0, false);
        m_settings.RegisterDWORD("AutoAwayTime", "Application", 5, false);
        // 0 lies outside the accepted range of 1 to 65000, and the port test needs such a starting
        // value.
        m_settings.Register("ListenPort", "Network", CLiveOption::OPTION_DWORD, 0);
        m_settings.RegisterString("ShowAdultPassword", "Images", "", false);
        m_settings.RegisterString("DownloadDirectory", "Application", "/downloads", false);
        m_settings.RegisterString("LastShellBrowsedFolder", "Application", "/", false);
        // The runner records the text and returns without showing the dialog. It captures this
        // fixture, so the previous runner is kept for TearDown to restore.
        m_previousMessages =
            SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
        // The manager is shared by the whole process and is handed a pointer to a fixture member.
        // TearDown sets it back to null so that the pointer does not outlive the fixture.
        MediaTranscodeMgr::GetInstance()->SetControl(&m_transcoder);
    }
    void TearDown() override
    {
        MediaTranscodeMgr::GetInstance()->SetControl(nullptr);
        (void)SetMessageDlgRunner(m_previousMessages);
    }

    std::uint32_t Stored(const char* name)
    {
        // No test expects 99, so a read that leaves the value untouched cannot pass for a stored 0
        // or 1.
        std::uint32_t value = 99;
        EXPECT_TRUE(m_settings.GetDWORD(name, value)) << name;
        return value;
    }

    template <class Control>
    static Control& Item(QWidget& page, int id)
    {
        // The cast gives null both for an unknown id and for a control of another type. The
        // expectation reports the id before the reference is formed.
        auto* control = qobject_cast<Control*>(GetDlgItem(page, id));
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }

    // Loads the page, checks that loading did not end it, and saves a picture of it in the build
    // folder. Tests that pass the same picture name overwrite each other's file.
    static void Open(COptionDialog& page, const char* grab)
    {
        page.InitDialog();
        EXPECT_FALSE(page.HasEnded()) << "every bound control is in the template";
        page.show();
        EXPECT_TRUE(page.grab().save(QString::fromUtf8(tulk::test::BuildPath("BINARY_DIR")) + QStringLiteral("/") +
                                     QString::fromUtf8(grab)));
    }

    // QAbstractButton::click toggles a checkable button and emits its signals as a mouse click
    // does, but does nothing on a disabled button.
    static void Click(QWidget& page, int id) { Item<QAbstractButton>(page, id).click(); }

    tulk::test::TempHome m_home;
    CLiveOption m_settings;
    std::vector<std::string> messages;
    ModalSteps m_modal;
    // Must stay below `m_modal`: it is built from that member, and since members are destroyed in
    // reverse order the scope ends while the runner still exists.
    CurrentInstance<IModalRunner>::Scope m_modalScope{m_modal};
    CountingTranscoder m_transcoder;

private:
    MessageDlgRunner m_previousMessages;
};

TEST_F(GeneralPagesTest, ResetRestoresTheWarningsAtOnce)
{
    int resets = 0;
    COptionDialog_StartupShutdown page(m_settings, [&resets] { ++resets; });
    Open(page, "options-startup.png");
    EXPECT_TRUE(Item<QCheckBox>(page, COptionDialog_StartupShutdown::kAutoLoginId).isChecked());
    // SaveControls is never called here, so the count of 1 shows that the button runs the callback
    // by itself, without waiting for OK.
    Click(page, COptionDialog_StartupShutdown::kResetId);
    EXPECT_EQ(resets, 1);
}

// Without a keyring the member who ticks automatic sign-in learns that the
// next start asks for the password; the box loaded ticked says nothing.
TEST_F(GeneralPagesTest, TickingAutomaticSignInWithoutAKeyringSaysTheNextStartAsks)
{
    tulk::test::ScopedCredentials credentials;
    credentials.WithoutKeyring(true);
    COptionDialog_StartupShutdown page(m_settings, [] {});
    page.InitDialog();
    auto& check = Item<QCheckBox>(page, COptionDialog_StartupShutdown::kAutoLoginId);
    ASSERT_TRUE(check.isChecked());
    // The box was loaded ticked, so the first click unticks it and must stay silent. The second
    // click ticks it again and brings the one message.
    check.click();
    EXPECT_TRUE(messages.empty());
    check.click();
    EXPECT_EQ(messages, std::vector<std::string>{LoadStringResource(IDS_PASSWORD_ASKED_AT_START).value_or("")});
}

TEST_F(GeneralPagesTest, AnUnstoredPortFailsItsRangeUntilTheEditClampsIt)
{
    COptionDialog_Connection page(m_settings);
    Open(page, "options-connection.png");
    QLineEdit& port = Item<QLineEdit>(page, COptionDialog_Connection::kPortId);
    EXPECT_EQ(port.text(), QStringLiteral("0"));
    // The port is still the registered 0, so validation fails and puts up its range message, which
    // the runner has recorded.
    EXPECT_FALSE(page.ValidateControls(true, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This field must be in the range of 1 to 65000.");

    // Sending the event directly avoids depending on real keyboard focus. On losing focus the edit
    // raises 0 to the lower bound 1, after which the same validation passes and 1 is what gets
    // stored.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(&port, &leave);
    EXPECT_EQ(port.text(), QStringLiteral("1"));
    EXPECT_TRUE(page.ValidateControls(true, 0));
    page.SaveControls(0);
    EXPECT_EQ(Stored("ListenPort"), 1u);
}

TEST_F(GeneralPagesTest, AwayMinutesFollowTheirBoxOnlyOnceClicked)
{
    // Each of these differs from the value set in SetUp, so the checks below show that the page
    // loaded the stored values.
    m_settings.SetDWORD("SetAutoAway", 0, true);
    m_settings.SetDWORD("BrowsingBeAnon", 1, true);
    m_settings.SetDWORD("ChatAvailability", 1, true);
    COptionDialog_ChatAndPrivacy page(m_settings);
    Open(page, "options-chat.png");
    using P = COptionDialog_ChatAndPrivacy;
    EXPECT_TRUE(Item<QAbstractButton>(page, P::kContactsOnlyId).isChecked());
    EXPECT_FALSE(Item<QAbstractButton>(page, P::kEveryoneId).isChecked());
    auto& spin = Item<QSpinBox>(page, P::kMinutesSpinId);
    EXPECT_EQ(spin.minimum(), 1);
    EXPECT_EQ(spin.maximum(), 120);
    EXPECT_TRUE(Item<QLineEdit>(page, P::kMinutesId).isEnabled()) << "opening leaves them enabled";
    EXPECT_TRUE(spin.isEnabled());
    // The box was loaded unticked, so this click ticks it and the minutes stay enabled. The next
    // click unticks it, and that is what disables both the edit and the spin box.
    Click(page, P::kAutoAwayId);
    EXPECT_TRUE(Item<QLineEdit>(page, P::kMinutesId).isEnabled());
    Click(page, P::kAutoAwayId);
    EXPECT_FALSE(Item<QLineEdit>(page, P::kMinutesId).isEnabled());
    EXPECT_FALSE(spin.isEnabled());
    // A disabled spin box can still be set from code. The edit follows to 30, and that number is
    // saved below although automatic away is off.
    spin.setValue(30);
    EXPECT_EQ(Item<QLineEdit>(page, P::kMinutesId).text(), QStringLiteral("30"));

    auto& anonymous = Item<QCheckBox>(page, P::kAnonymousId);
    EXPECT_TRUE(anonymous.isHidden());
    EXPECT_TRUE(anonymous.isChecked());
    // Moves the choice from contacts only, stored as 1, to everyone, stored as 0.
    Click(page, P::kEveryoneId);
    ASSERT_TRUE(page.ValidateControls(true, 0));
    page.SaveControls(0);
    EXPECT_EQ(Stored("BrowsingBeAnon"), 1u) << "the hidden box keeps its value";
    EXPECT_EQ(Stored("ChatAvailability"), 0u);
    EXPECT_EQ(Stored("AutoAwayTime"), 30u);
    EXPECT_EQ(Stored("SetAutoAway"), 0u);
}

TEST_F(GeneralPagesTest, MinimumSizesAreSortedByLabelAndSelectedByValue)
{
    m_settings.SetDWORD("ImageSelectMinSize", 3, true);
    COptionDialog_MyImages page(m_settings);
    Open(page, "options-media-files.png");
    auto& sizes = Item<QComboBox>(page, COptionDialog_MyImages::kMinimumSizeId);
    ASSERT_EQ(sizes.count(), 4);
    EXPECT_EQ(sizes.itemText(0), QStringLiteral("1 Megapixel"));
    // The stored value 3 selects the entry at position 0, because the labels are sorted and the
    // match goes by the value attached to each entry. Using the value as a position would pick
    // another size.
    EXPECT_EQ(sizes.itemText(sizes.currentIndex()), QStringLiteral("1 Megapixel"));
    // Looked up by its text, since sorting by label leaves the entry for value 0 at some other
    // position than 0.
    const int none = sizes.findText(QStringLiteral("No Minimum"));
    EXPECT_EQ(sizes.itemData(none).toUInt(), 0u);
    sizes.setCurrentIndex(none);
    page.SaveControls(0);
    EXPECT_EQ(Stored("ImageSelectMinSize"), 0u);
}

TEST_F(GeneralPagesTest, TheAdultBoxChangesOnlyWithThePasswordWhichIsStoredAsADigest)
{
    COptionDialog_MyImages page(m_settings);
    Open(page, "options-media-files.png");
    using P = COptionDialog_MyImages;
    auto& adult = Item<QCheckBox>(page, P::kAdultContentId);
    Click(page, P::kAdultContentId);
    EXPECT_TRUE(adult.isChecked()) << "no password: the box toggles";
    EXPECT_TRUE(m_modal.steps.empty());

    // Plays the user who enters the same new password in both fields and presses OK. It runs when
    // the password button below opens the dialog.
    m_modal.steps.push_back([](CVadroDlg& dialog) {
        SetEditText(dialog, CSetPasswordDlg::kNewId, "open sesame");
        SetEditText(dialog, CSetPasswordDlg::kConfirmId, "open sesame");
        (void)dialog.OnCommand(IDOK);
        return dialog.result();
    });
    Click(page, P::kAdultPasswordId);
    std::string stored;
    ASSERT_TRUE(m_settings.GetStdString("ShowAdultPassword", stored));
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("open sesame"), std::string::npos) << "never in the clear";
    // The check takes the plain password and compares it with what was stored, so storing and
    // checking must use the same digest.
    EXPECT_TRUE(CheckAdultPassword(m_settings, "open sesame"));

    m_modal.steps.push_back([](CVadroDlg&) { return IDCANCEL; });
    Click(page, P::kAdultContentId);
    EXPECT_TRUE(adult.isChecked()) << "cancelled: as it was";
    // The step answers OK without typing anything, so this part tests how the page acts on the
    // dialog's result, not how a password is compared.
    m_modal.steps.push_back([](CVadroDlg&) { return IDOK; });
    Click(page, P::kAdultContentId);
    EXPECT_FALSE(adult.isChecked());
    // The box was ticked in between, but SaveControls never ran, so the setting still has its
    // registered 0.
    EXPECT_EQ(Stored("ShowAdultContent"), 0u) << "stored only on OK";
}

TEST_F(GeneralPagesTest, TheDownloadFolderComesFromTheFolderChooser)
{
    COptionDialog_Downloads page(m_settings);
    Open(page, "options-downloads.png");
    using P = COptionDialog_Downloads;
    auto& folder = Item<QLineEdit>(page, P::kFolderId);
    EXPECT_EQ(folder.text(), QStringLiteral("/downloads"));
    EXPECT_TRUE(folder.isReadOnly());
    std::string started;
    m_modal.steps.push_back([&started](CVadroDlg& dialog) {
        // The static cast relies on the browse button opening a CShellBrowseDlg. If the page
        // opened another dialog here, the cast would be wrong without any warning.
        auto& chooser = static_cast<CShellBrowseDlg&>(dialog);
        started = chooser.GetPathStd();
        // Cancelling must leave both the field and the value saved afterwards at the old folder.
        return IDCANCEL;
    });
    Click(page, P::kBrowseId);
    EXPECT_EQ(started, "/downloads");
    EXPECT_EQ(folder.text(), QStringLiteral("/downloads"));
    page.SaveControls(0);
    std::string stored;
    ASSERT_TRUE(m_settings.GetStdString("DownloadDirectory", stored));
    EXPECT_EQ(stored, "/downloads");
    EXPECT_EQ(Item<QComboBox>(page, P::kViewingSizeId).currentText(), QStringLiteral("Small"));
}

// Adds short access to the two boxes of the transcode page, where the chosen speed limits the
// number of connections. The tests show three entries for speed 1, eleven for speed 2, and a lone
// 0 for speed 0. The position in the speed box equals the stored ConnectionType.
class TranscodePageTest : public GeneralPagesTest {
protected:
    using P = COptionDialog_Transcode;
    QComboBox& Speeds(QWidget& page) { return Item<QComboBox>(page, P::kSpeedId); }
    QComboBox& Connections(QWidget& page) { return Item<QComboBox>(page, P::kConnectionsId); }
};

TEST_F(TranscodePageTest, ModemLeavesOnlyNoConnectionsAndStoresThem)
{
    P page(m_settings, nullptr);
    Open(page, "options-media-streams.png");
    EXPECT_EQ(Speeds(page).currentIndex(), 1);
    EXPECT_EQ(Connections(page).count(), 3);
    EXPECT_EQ(Connections(page).currentText(), QStringLiteral("1"));
    // Changing the speed refills the connections box at once. The earlier choice of 1 no longer
    // exists, so the box falls to its single entry 0 and is disabled.
    Speeds(page).setCurrentIndex(0);
    ASSERT_EQ(Connections(page).count(), 1);
    EXPECT_EQ(Connections(page).itemText(0), QStringLiteral("0"));
    EXPECT_FALSE(Connections(page).isEnabled());
    page.SaveControls(0);
    EXPECT_EQ(Stored("ConnectionType"), 0u);
    EXPECT_EQ(Stored("TotalSlots"), 0u);
    // Two settings changed, yet one save starts the transcoder once, not once per setting.
    EXPECT_EQ(m_transcoder.starts, 1);
}

TEST_F(TranscodePageTest, LanWithSevenGoesToTwoOnCable)
{
    m_settings.SetDWORD("ConnectionType", 2, true);
    m_settings.SetDWORD("TotalSlots", 7, true);
    P page(m_settings, nullptr);
    Open(page, "options-media-streams.png");
    EXPECT_EQ(Connections(page).count(), 11);
    EXPECT_EQ(Connections(page).currentIndex(), 7);
    // Speed 1 offers at most 2 connections, so the 7 that was valid for speed 2 is lowered to 2
    // instead of being reset to 0.
    Speeds(page).setCurrentIndex(1);
    EXPECT_EQ(Connections(page).currentText(), QStringLiteral("2"));
    EXPECT_TRUE(Connections(page).isEnabled());
    page.SaveControls(0);
    EXPECT_EQ(Stored("TotalSlots"), 2u);
    EXPECT_EQ(m_transcoder.starts, 1);
}

TEST_F(TranscodePageTest, SlotsBeyondTheStoredSpeedShowItsMostAndOkWithoutChangeRestartsNothing)
{
    P page(m_settings, nullptr);
    Open(page, "options-media-streams.png");
    page.SaveControls(0);
    EXPECT_EQ(m_transcoder.starts, 0) << "nothing changed";

    // 9 is more than speed 1 allows. The page shows the highest entry, 2, and saving writes that 2
    // back even though the user touched nothing.
    m_settings.SetDWORD("TotalSlots", 9, true);
    P beyond(m_settings, nullptr);
    Open(beyond, "options-media-streams.png");
    EXPECT_EQ(Connections(beyond).currentIndex(), 2);
    beyond.SaveControls(0);
    EXPECT_EQ(Stored("TotalSlots"), 2u);
}

} // namespace
