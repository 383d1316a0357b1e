/*
 * Runs the options dialog from ShowOptionsDialog to its end without a person at it. A script
 * changes the pages and says OK or Cancel, the upload dialog runs against the loopback server, and
 * the texts of message dialogs are collected instead of shown. A test sets the script first and
 * calls ShowOptionsDialog, which returns 1 after OK and 2 after Cancel. It then looks at the
 * settings, the credential store, the contact events, or what the server or a local socket
 * received.
 */
#include "core/crypto/Crypto.h"
#include "core/runtime/PPL_Socket.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/VadroNetCore.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/OptionsSession.h"
#include "tests/ui/account/ProfileServerFixture.h"
#include "ui/account/options/windows/OptionDialog_Connection.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"
#include "ui/account/options/windows/OptionDialog_MyImages.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProfileUpdateDlg.h"
#include "ui/controls/DialogPromptView.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateEdit>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the options dialog: the script fills its pages, then OK; the
// profile upload runs against the server (cancelled should it hang).
class MemberAtTheOptions : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        if (auto* options = dynamic_cast<COptsDlg*>(&dialog)) {
            // This dialog is never executed, so its pages are made ready by hand before the script
            // looks for them. accept and reject are then called directly, and the code they leave
            // in result() is handed back as a modal run would do. With no script set, the answer
            // is OK.
            options->InitDialog();
            if (!script || script(*options))
                options->accept();
            else
                options->reject();
            return options->result();
        }
        if (dynamic_cast<CProfileUpdateDlg*>(&dialog) != nullptr) {
            ++uploads;
            // The dialog is the timer's context: once it is destroyed the call is dropped, so the
            // captured reference is not used after its end. Ten seconds bound a run whose answers
            // never come.
            QTimer::singleShot(10000, &dialog, [&dialog] { dialog.reject(); });
            return dialog.exec();
        }
        // Another kind of dialog is answered with Cancel at once, so an unexpected one cannot
        // block the test.
        return IDCANCEL;
    }

    // Answers whether the member then presses OK (else Cancel).
    std::function<bool(COptsDlg&)> script;
    int uploads = 0;
};

class ShowOptionsDialogTest : public ProfileServerFixture {
protected:
    void SetUp() override
    {
        TestApp();
        ProfileServerFixture::SetUp();
        m_settings.RegisterString("Username", "Profile", "", false);
        m_settings.RegisterString("LastAvatarDir", "Application", "C:\\", false);
        m_settings.RegisterDWORD("SearchLocalNetwork", "Network", 1, false);
        m_settings.RegisterDWORD("UserBirthdaySet", "Profile", 0, false);
        // The values the other pages check on OK, as a profile holds them.
        m_settings.RegisterDWORD("AutoAwayTime", "Application", 5, false);
        m_settings.SetDWORD("ListenPort", 4100, true);
        // Set before the password is stored below, which is kept under this name: the first test
        // looks it up with Kept("ann").
        m_settings.SetString("Username", "ann", true);
        m_settings.SetString("ScreenName", "Ann", true);
        (void)StoreNetworkPassword(m_settings, "old secret");
        m_session.SetSignedIn(true);
        // The new runner holds this, so the one before is kept and TearDown puts it back before
        // the fixture goes.
        m_previousMessages =
            SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    }

    void TearDown() override
    {
        (void)SetMessageDlgRunner(m_previousMessages);
        ProfileServerFixture::TearDown();
    }

    // A picture on the disk with its stored thumbnail, as a listed folder
    // leaves it; its FileGUID.
    std::string PictureOnDisk()
    {
        const std::string path = (m_folder.path() / "me at the sea.jpg").string();
        // The unnamed stream closes at the end of this statement, so the whole file is on the disk
        // before the database is asked for its GUID.
        std::ofstream(path, std::ios::binary) << m_jpeg;
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        CT_FileGUIDToThumbnail thumbnail;
        thumbnail.FileGUID.SetValue(fileGuid);
        thumbnail.ThumbUpdateDate.SetValue(FormatUtcTimestamp(std::time(nullptr)));
        EXPECT_TRUE(DB_AddDBThumbFromThumbRecord(&thumbnail, m_jpeg.data(), static_cast<int>(m_jpeg.size())));
        return fileGuid;
    }

    // Alias, full name, password and picture, as the member changes them.
    void ChangeEverything(COptsDlg& dialog, const std::string& picture)
    {
        COptionDialog& identity = *dialog.FindPage(COptsDlg::kPageIdentity);
        SetEditText(identity, COptionDialog_Identity::kScreenNameId, "Bea");
        SetEditText(identity, COptionDialog_Identity::kCurrentPasswordId, "old secret");
        SetEditText(identity, COptionDialog_Identity::kNewPasswordId, "new secret");
        SetEditText(identity, COptionDialog_Identity::kConfirmId, "new secret");
        // The cast to a reference throws if the page is of another class, so a wrong page ends the
        // test instead of going on with a null.
        auto& about = dynamic_cast<COptionDialog_MoreAboutMe&>(*dialog.FindPage(COptsDlg::kPageMoreAboutMe));
        SetEditText(about, COptionDialog_MoreAboutMe::kFullNameId, "Bea Example");
        about.TakeChosenFiles({picture}, m_folder.path().string());
        EXPECT_NE(about.Picture(), nullptr) << "the chosen picture is shown at once";
    }

    // Walks the server's recorded requests and counts those that are a PUT with this digest. With
    // a GET, a PUT of this digest and a PUT of another on record, the answer is 1.
    int PutsOf(const std::string& digest)
    {
        int puts = 0;
        const int count = std::stoi(s_server->Command("count"));
        for (int index = 0; index < count; ++index)
            if (s_server->Recorded(index, "method") == "PUT" && s_server->Recorded(index, "digest") == digest)
                ++puts;
        return puts;
    }

    ScopedCredentials m_credentials;
    OptionsSession m_session{m_settings};
    MemberAtTheOptions m_member;
    // Members are built in this order and destroyed in reverse, so this ends before the runner it
    // refers to, and m_session can take the base's m_settings, already built.
    CurrentInstance<IModalRunner>::Scope m_memberCurrent{m_member};
    TempHome m_folder{false};
    const std::string m_jpeg = FlatJpegBytes(64, 64, 120);
    std::vector<std::string> messages;

private:
    MessageDlgRunner m_previousMessages;
};

TEST_F(ShowOptionsDialogTest, ANewAliasPasswordAndPictureAreUploadedAndThePasswordKeptOnlyThen)
{
    const std::string picture = PictureOnDisk();
    m_member.script = [&](COptsDlg& dialog) {
        ChangeEverything(dialog, picture);
        return true;
    };
    const int before = std::stoi(s_server->Command("count"));
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(m_member.uploads, 1);
    // front() is evaluated only when the check fails, that is when there is a message, so it never
    // meets an empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::string identity = Recorded("UpdateNetworkIdentity", "identity");
    // The bars on both sides make this the whole value: "|Alias=Beate|" would not match. Name
    // below has no bar before it, being the first field of its record.
    EXPECT_NE(identity.find("|Alias=Bea|"), std::string::npos) << identity;
    EXPECT_NE(identity.find("|Password=new secret|"), std::string::npos) << identity;
    EXPECT_NE(Recorded("SetProfile", "values").find("Name=Bea Example"), std::string::npos);
    EXPECT_EQ(Recorded("SetAvatar", "token"), "0");
    EXPECT_EQ(Recorded("UploadSessionEnd", "completion"), "0000");
    std::string digest;
    ASSERT_TRUE(ComputeMD5Hex(m_jpeg.data(), m_jpeg.size(), digest));
    EXPECT_EQ(PutsOf(digest), 1) << "the picture itself was put";
    EXPECT_GT(std::stoi(s_server->Command("count")), before);

    EXPECT_EQ(Text("AvatarFileGUID"), picture);
    EXPECT_EQ(Text("ScreenName"), "Bea");
    EXPECT_EQ(LoadNetworkPassword(m_settings), "new secret");
    EXPECT_EQ(m_credentials.Kept("ann"), "new secret") << "kept in the credential store, never in the settings";
    EXPECT_EQ(Text("Password"), "");
}

TEST_F(ShowOptionsDialogTest, AFailedUploadKeepsTheOldPasswordAndSaysSo)
{
    Command("profile_refuse UpdateNetworkIdentity");
    const std::string picture = PictureOnDisk();
    m_member.script = [&](COptsDlg& dialog) {
        ChangeEverything(dialog, picture);
        return true;
    };
    // The answer is still 1: it tells that OK was pressed, not that the upload succeeded.
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(messages, std::vector<std::string>{LoadStringResource(IDS_IDENTITY_UPDATE_FAILED).value_or("")});
    EXPECT_NE(Recorded("UpdateNetworkIdentity", "identity").find("|Password=new secret|"), std::string::npos)
        << "the new password was offered";
    EXPECT_EQ(LoadNetworkPassword(m_settings), "old secret");
    EXPECT_EQ(Text("ScreenName"), "Bea") << "the options themselves were stored by OK";
}

// A file chosen as the picture that gives none (here bytes that only begin
// like a JPEG) is refused: the member reads why, and the picture before
// stays shown and kept.
TEST_F(ShowOptionsDialogTest, AChosenFileThatIsNoPictureIsRefusedWithTheReason)
{
    // Each object is declared before the scope that makes it current, so the scope ends first. The
    // prompter's text goes through the dialog view to the message runner set in SetUp, which is
    // how it gets into messages.
    ImageDispatch images;
    const CurrentInstance<ImageDispatch>::Scope imagesCurrent{images};
    ASSERT_TRUE(StartImageDispatch());
    CDialogPromptView view;
    CPrompter prompter(view, &m_settings);
    const CurrentInstance<CPrompter>::Scope prompterCurrent{prompter};
    const std::string picture = PictureOnDisk();
    const std::string broken = (m_folder.path() / "broken.jpg").string();
    std::ofstream(broken, std::ios::binary) << "\xFF\xD8\xFF\xE0" << std::string(4000, 'x');
    std::string pathGuid;
    std::string brokenGuid;
    ASSERT_TRUE(DB_GetFileGuidForPathStd(broken, pathGuid, brokenGuid)) << "as the picker lists it";

    m_member.script = [&](COptsDlg& dialog) {
        auto& about = dynamic_cast<COptionDialog_MoreAboutMe&>(*dialog.FindPage(COptsDlg::kPageMoreAboutMe));
        about.TakeChosenFiles({picture}, m_folder.path().string());
        EXPECT_NE(about.Picture(), nullptr);
        about.TakeChosenFiles({brokenGuid}, m_folder.path().string());
        EXPECT_TRUE(WaitFor([&] {
            // The refusal arrives through the Qt event queue, and nothing else runs it here as
            // this dialog is not executed; without this call the wait would run out.
            QCoreApplication::processEvents();
            return !messages.empty();
        }));
        EXPECT_NE(about.Picture(), nullptr) << "the picture before is still shown";
        return false; // the choices are kept at once; Cancel sends nothing
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageMoreAboutMe, COptsDlg::kExtendedBioPages, &Core()), 2);
    // The dispatch is stopped while images still exists; it is a local of this test and ends with
    // it.
    DispatchStop(GetImageDispatch());
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to decode file:\n\n" + broken
                                                 + "\n\nThe file may be damaged or is not a valid media file"});
    EXPECT_EQ(Text("AvatarFileGUID"), picture);
}

TEST_F(ShowOptionsDialogTest, CancelSendsNothingAndAChangedBirthdayIsMarkedAsSet)
{
    const int before = std::stoi(s_server->Command("count"));
    m_member.script = [](COptsDlg& dialog) {
        SetEditText(*dialog.FindPage(COptsDlg::kPageIdentity), COptionDialog_Identity::kScreenNameId, "Bea");
        return false;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages, &Core()), 2);
    EXPECT_EQ(Text("ScreenName"), "Ann");
    EXPECT_EQ(m_member.uploads, 0);
    EXPECT_EQ(std::stoi(s_server->Command("count")), before) << "nothing was sent";

    m_member.script = [](COptsDlg& dialog) {
        auto* picker = qobject_cast<QDateEdit*>(
            GetDlgItem(*dialog.FindPage(COptsDlg::kPageMoreAboutMe), COptionDialog_MoreAboutMe::kBirthdayId));
        picker->setDate(QDate(1985, 3, 9));
        return true;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageMoreAboutMe, COptsDlg::kExtendedBioPages, &Core()), 1);
    std::uint32_t marked = 0;
    EXPECT_TRUE(m_settings.GetDWORD("UserBirthdaySet", marked));
    EXPECT_EQ(marked, 1U);
    EXPECT_EQ(m_member.uploads, 1);
    // The "=" matters: a field without a Value is recorded by its bare name, so this proves that a
    // birthday was sent.
    EXPECT_NE(Recorded("SetProfile", "values").find("Birthdate="), std::string::npos);
    EXPECT_EQ(Recorded("UpdateNetworkIdentity", "identity"), "none") << "only the profile changed";
}

TEST_F(ShowOptionsDialogTest, AChangedAdultSettingTellsEveryConfirmedOrRequestedContact)
{
    const std::string kNew = "0A000000000000000000000000000003";
    AddContact(kAnn, "ann.b", "Ann B");
    AddContact(kNew, "newcomer", "New");
    CLiveObjectPtr<CLiveObject> newcomer;
    newcomer.Attach(FindContactObject(kNew.c_str()));
    // Only the object in the collection is changed; nothing here writes the row in the database,
    // which keeps "0002" from AddContact.
    dynamic_cast<CLiveContactObject&>(*newcomer).GetTableRecord()->ThemToMeTypeFlag.SetValue(kContactRelationNew);
    auto window = std::make_shared<platform::QueueMessageTarget>();
    // Subscribed after the contacts are added, so that adding them leaves nothing in the queue. An
    // answer of 0 means no subscription.
    ASSERT_NE(EV_CONTACT_ALBUM_TREE_CHANGE.SubscribeWindow(window), 0U);
    const auto told = [&window] {
        std::vector<std::string> peers;
        // Reads until 200 milliseconds pass without a message, so it empties the queue for the
        // next call, and an empty result takes that long. Messages that are not this event are
        // passed over.
        while (const auto message = window->Wait(std::chrono::milliseconds(200))) {
            if (const auto peer = EV_CONTACT_ALBUM_TREE_CHANGE.Pop(*message))
                peers.push_back(std::get<0>(*peer));
        }
        return peers;
    };

    m_member.script = [](COptsDlg& dialog) {
        auto* box = qobject_cast<QAbstractButton*>(
            GetDlgItem(*dialog.FindPage(COptsDlg::kPageMyImages), COptionDialog_MyImages::kAdultContentId));
        // A click toggles the box and, unlike setChecked, sends the clicked signal. In the second
        // run the box is already on, and a click would switch it off.
        if (!box->isChecked())
            box->click(); // no adult password: the box stands
        return true;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(told(), std::vector<std::string>{kAnn}) << "the contact that is neither confirmed nor asking hears nothing";
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_TRUE(told().empty()) << "unchanged: nobody is told";
    (void)EV_CONTACT_ALBUM_TREE_CHANGE.UnsubscribeWindow(window);
}

// Switching the local-network search on starts one discovery query, here to
// a socket on the loopback network; left on, or switched on while signed
// out, it starts none.
TEST_F(ShowOptionsDialogTest, SwitchingTheLocalSearchOnStartsOneDiscoveryQuery)
{
    PPL_Socket listener;
    ASSERT_EQ(listener.OpenDatagram(), PPL_OK);
    PPL_SockAddr loopback;
    loopback.SetAddress(0x7F000001);
    // Port 0 lets the system pick a free one; GetLocalAddress below tells which, and the core is
    // then pointed at it.
    loopback.SetPort(0);
    ASSERT_EQ(listener.Bind(loopback), PPL_OK);
    // ReceiveFrom must return at once when nothing has come, or the one-second limit in queries
    // would never be looked at.
    ASSERT_EQ(listener.SetNonBlocking(true), PPL_OK);
    PPL_SockAddr bound;
    ASSERT_EQ(listener.GetLocalAddress(bound), PPL_OK);
    std::uint16_t port = 0;
    ASSERT_EQ(bound.GetPort(port), PPL_OK);
    Core().SetDiscoverySettings({port, bound, 0x7F000002});
    // The queries that arrive within a second after the dialog closed.
    const auto queries = [&listener] {
        int count = 0;
        // The full second is always waited, even after a query has come, so that a second one
        // would be counted and fail the test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            std::uint8_t bytes[kMaxDiscoveryDatagram];
            PPL_SockAddr sender;
            const int length = listener.ReceiveFrom(bytes, sizeof bytes, sender);
            LocalDiscovery document;
            // A datagram that decodes but is no query adds 0. The pause is taken when nothing
            // usable came, to keep the loop from spinning.
            if (length > 0 && DecodeDiscoveryDatagram(bytes, static_cast<std::size_t>(length), document))
                count += document.query ? 1 : 0;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return count;
    };
    m_member.script = [](COptsDlg& dialog) {
        auto* box = qobject_cast<QAbstractButton*>(
            GetDlgItem(*dialog.FindPage(COptsDlg::kPageConnection), COptionDialog_Connection::kSearchLocalId));
        // Sets the state whatever it was, so the same script serves the run that switches the
        // search on and the one that finds it on.
        box->setChecked(true);
        return true;
    };

    // SetUp registers this option as 1, so it has to be switched off for the dialog to switch it
    // on.
    m_settings.SetDWORD("SearchLocalNetwork", 0, true);
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageConnection, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(queries(), 1);
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageConnection, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(queries(), 0) << "already on";

    // Off again, so that being signed out is the only difference from the first run.
    m_settings.SetDWORD("SearchLocalNetwork", 0, true);
    m_session.SetSignedIn(false);
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageConnection, COptsDlg::kAllPages, &Core()), 1);
    EXPECT_EQ(queries(), 0) << "signed out";
    std::uint32_t stored = 0;
    EXPECT_TRUE(m_settings.GetDWORD("SearchLocalNetwork", stored));
    EXPECT_EQ(stored, 1U);
}

} // namespace
