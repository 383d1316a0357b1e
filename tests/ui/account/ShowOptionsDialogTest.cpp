#include "core/crypto/Crypto.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/OptionsSession.h"
#include "tests/ui/account/ProfileServerFixture.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProfileUpdateDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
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
            options->InitDialog();
            if (!script || script(*options))
                options->accept();
            else
                options->reject();
            return options->result();
        }
        if (dynamic_cast<CProfileUpdateDlg*>(&dialog) != nullptr) {
            ++uploads;
            QTimer::singleShot(10000, &dialog, [&dialog] { dialog.reject(); });
            return dialog.exec();
        }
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
        m_settings.SetString("Username", "ann", true);
        m_settings.SetString("ScreenName", "Ann", true);
        StoreNetworkPassword(m_settings, "old secret");
        m_session.SetSignedIn(true);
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
        auto& about = dynamic_cast<COptionDialog_MoreAboutMe&>(*dialog.FindPage(COptsDlg::kPageMoreAboutMe));
        SetEditText(about, COptionDialog_MoreAboutMe::kFullNameId, "Bea Example");
        about.TakeChosenFiles({picture}, m_folder.path().string());
        EXPECT_NE(about.Picture(), nullptr) << "the chosen picture is shown at once";
    }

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
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages), 1);
    EXPECT_EQ(m_member.uploads, 1);
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::string identity = Recorded("UpdateNetworkIdentity", "identity");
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
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages), 1);
    EXPECT_EQ(messages, std::vector<std::string>{LoadStringResource(IDS_IDENTITY_UPDATE_FAILED).value_or("")});
    EXPECT_NE(Recorded("UpdateNetworkIdentity", "identity").find("|Password=new secret|"), std::string::npos)
        << "the new password was offered";
    EXPECT_EQ(LoadNetworkPassword(m_settings), "old secret");
    EXPECT_EQ(Text("ScreenName"), "Bea") << "the options themselves were stored by OK";
}

TEST_F(ShowOptionsDialogTest, CancelSendsNothingAndAChangedBirthdayIsMarkedAsSet)
{
    const int before = std::stoi(s_server->Command("count"));
    m_member.script = [](COptsDlg& dialog) {
        SetEditText(*dialog.FindPage(COptsDlg::kPageIdentity), COptionDialog_Identity::kScreenNameId, "Bea");
        return false;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages), 2);
    EXPECT_EQ(Text("ScreenName"), "Ann");
    EXPECT_EQ(m_member.uploads, 0);
    EXPECT_EQ(std::stoi(s_server->Command("count")), before) << "nothing was sent";

    m_member.script = [](COptsDlg& dialog) {
        auto* picker = qobject_cast<QDateEdit*>(
            GetDlgItem(*dialog.FindPage(COptsDlg::kPageMoreAboutMe), COptionDialog_MoreAboutMe::kBirthdayId));
        picker->setDate(QDate(1985, 3, 9));
        return true;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageMoreAboutMe, COptsDlg::kExtendedBioPages), 1);
    std::uint32_t marked = 0;
    EXPECT_TRUE(m_settings.GetDWORD("UserBirthdaySet", marked));
    EXPECT_EQ(marked, 1U);
    EXPECT_EQ(m_member.uploads, 1);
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
    dynamic_cast<CLiveContactObject&>(*newcomer).GetTableRecord()->ThemToMeTypeFlag.SetValue(kContactRelationNew);
    auto window = std::make_shared<platform::QueueMessageTarget>();
    ASSERT_NE(EV_CONTACT_ALBUM_TREE_CHANGE.SubscribeWindow(window), 0U);
    const auto told = [&window] {
        std::vector<std::string> peers;
        while (const auto message = window->Wait(std::chrono::milliseconds(200))) {
            if (const auto texts = EV_CONTACT_ALBUM_TREE_CHANGE.PopTexts(*message))
                peers.insert(peers.end(), texts->begin(), texts->end());
        }
        return peers;
    };

    m_member.script = [this](COptsDlg&) {
        m_settings.SetDWORD("ShowAdultContent", 1, false); // as the media page saves it
        return true;
    };
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages), 1);
    EXPECT_EQ(told(), std::vector<std::string>{kAnn}) << "the contact that is neither confirmed nor asking hears nothing";
    EXPECT_EQ(ShowOptionsDialog(COptsDlg::kPageIdentity, COptsDlg::kAllPages), 1);
    EXPECT_TRUE(told().empty()) << "unchanged: nobody is told";
    (void)EV_CONTACT_ALBUM_TREE_CHANGE.UnsubscribeWindow(window);
}

} // namespace
