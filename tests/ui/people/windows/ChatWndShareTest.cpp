// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "tests/ui/people/ChatTestSupport.h"
#include "ui/controls/UiTheme.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumContents.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "imaging/ImageDispatch.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/InboxFixture.h"
#include "tests/ui/people/QuickShareFixture.h"
#include "tests/ui/people/StoredThumbnail.h"
#include "ui/albums/ShareNotifySender.h"
#include "ui/albums/windows/AlbumFilePickerDlg.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/VadroButton.h"
#include "ui/people/windows/ChatWnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the chat window's album chooser and file picker: picks the
// album set (and there the file set) and notes the album it opened at.
class MemberAtChooser : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        if (auto* const chooser = dynamic_cast<CSelectAlbumDlg*>(&dialog)) {
            opened.push_back(chooser->GetSelectedAlbumGuid());
            chooser->SetSelectedAlbumGuid(album);
            return IDOK;
        }
        if (auto* const picker = dynamic_cast<CAlbumFilePickerDlg*>(&dialog)) {
            picker->InitDialog();
            opened.push_back(picker->GetAlbumGuid());
            if (picker->Tree()->SelectAlbum(album) != 1 ||
                !PumpUntil([&] { return picker->FileList()->GetItemCount() > 0; }))
                return IDCANCEL;
            picker->FileList()->SelectById(files->FindId(file.c_str()));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(picker->FileList(), &enter);
            return PumpUntil([&] { return picker->result() == IDOK; }) ? IDOK : IDCANCEL;
        }
        return IDCANCEL;
    }

    std::string album;
    std::string file;
    CBaseCollection* files = nullptr;
    std::vector<std::string> opened;
};

// Who was told of new access to an album, as "<contact>@<album>".
class RecordingShareNotices : public IShareNotifySender {
public:
    bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album) override
    {
        told.push_back(contactGuid + "@" + album.AlbumGUID.GetValue());
        return true;
    }
    std::vector<std::string> told;
};

// The chat window with contact 2, who may see none of the member's albums,
// over the member's own albums; the member is signed in.
class ChatWndShareTest : public QuickShareFixtureWith<CAlbumFileObjectMaker> {
protected:
    void SetUp() override
    {
        (void)TestApp();
        QuickShareFixtureWith::SetUp();
        m_app.UserSettings()->RegisterString("OnlineStatus", "Profile", "0001", false);
        // The session's identity, whose albums are the member's own.
        m_app.UserSettings()->RegisterString("MachineGUID", "Network", kMachine, false);
        m_app.UserSettings()->RegisterString("LocalClientGUID", "Network", kClient, false);
        m_settings.RegisterDWORD("ChatTimestamp", "Application", 0, false);
        m_settings.RegisterString("LastChatLogFile", "Application", "", false);
        ContactCollection.store(m_contacts.get());
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(kContact2);
        record->ThemToMeTypeFlag.SetValue("0002");
        record->StatusFlag.SetValue("0001");
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        CChatWnd::Services services;
        services.settings = &m_settings;
        services.pickerFiles = m_files.get();
        m_member.files = m_files.get();
        m_window = CreateChatWindow(GetUiTheme(), kContact2, std::move(services));
    }
    void TearDown() override
    {
        delete m_window.data();
        ContactCollection.store(nullptr);
        QuickShareFixtureWith::TearDown();
    }

    std::string LastAlbum()
    {
        std::string album;
        (void)m_settings.GetStdString("LastSelectedAlbumGuid", album);
        return album;
    }

    InboxTestApplication m_app;
    CurrentInstance<INetworkApplication>::Scope m_appScope{m_app};
    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
    const std::unique_ptr<CSelfManagedCollection> m_files{CSelfManagedCollection::Create("PickerFiles")};
    MemberAtChooser m_member;
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
    QPointer<CChatWnd> m_window;
};

// Send Album: a public album asks nothing and grants nothing; a private
// sub-album asks once and grants its top album, after which its siblings
// ask nothing. The chooser opens at the album chosen last.
TEST_F(ChatWndShareTest, SendAlbumAsksOnceForAPrivateSubAlbumAndGrantsItsTop)
{
    m_member.album = kPublicTop;
    m_window->SendAlbumButton().click();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Permits(kPublicTop), 0);

    m_view.Script({kPromptYes});
    m_member.album = kSubSub;
    m_window->SendAlbumButton().click();
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_PRIVATE_SUB_CONFIRM});
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, kContact2), 1);
    EXPECT_EQ(DB_HasAlbumPermit(kSubSub, kContact2), 0);

    m_member.album = kSub;
    m_window->SendAlbumButton().click();
    EXPECT_EQ(Shown().size(), 1u) << "the contact sees the top album now";
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"", kPublicTop, kSubSub}));
    EXPECT_EQ(LastAlbum(), kSub);
}

// The album's picture is composed on the picture dispatcher, never on the
// window's thread, and so is the invitation's picture decoded: while that
// thread is held nothing is sent or shown; then the invitation is.
TEST_F(ChatWndShareTest, SendAlbumSendsTheInvitationOnceItsPictureIsComposedOffTheWindow)
{
    ImageDispatch images;
    const CurrentInstance<ImageDispatch>::Scope imagesCurrent(images);
    ASSERT_TRUE(images.Start());
    HoldCmd hold;
    ASSERT_TRUE(images.PostTail(hold));
    ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    m_member.album = kPublicTop;
    m_window->SendAlbumButton().click();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(m_window->Session().PlaceholderShown());

    (void)hold.release->Set();
    EXPECT_TRUE(PumpUntil([&] {
        return m_window->History().toPlainText().contains(QStringLiteral("You have invited"));
    }));
    EXPECT_EQ(m_window->Session().LinkTargets().size(), 2u) << "its picture and its link";
    DispatchStop(&images);
}

// Send File shares the picked file alone: a file of a private album goes
// into an album open to this contact alone, which allows downloads, without
// a word about the album it came from, and the invitation names that album.
// The next file joins the same album.
TEST_F(ChatWndShareTest, SendFileSharesThatFileAloneWithTheContact)
{
    ImageDispatch images;
    const CurrentInstance<ImageDispatch>::Scope imagesCurrent(images);
    ASSERT_TRUE(images.Start());
    RecordingShareNotices notices;
    const CurrentInstance<IShareNotifySender>::Scope noticesCurrent(notices);
    const std::vector<std::pair<std::string, std::string>> sent = {{kPrivateTop, std::string(31, 'F') + "B"},
                                                                   {kSub, std::string(31, 'F') + "C"}};
    std::vector<std::string> containers;
    for (const auto& [album, file] : sent) {
        CT_FileInfo picture;
        picture.FileGUID.SetValue(file);
        picture.Name.SetValue("page " + album.substr(0, 1) + ".jpg");
        picture.ContentTypeFlag.SetValue("0001");
        picture.IsLocalFile.Set(true);
        ASSERT_EQ(DB_AddRecord(&picture), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        ASSERT_TRUE(StoreThumbnail(file));
        m_member.album = album;
        m_member.file = file;
        m_window->SendFileButton().click();
        ASSERT_TRUE(PumpUntil([&] { return m_window->Session().LinkTargets().size() == 2 * (containers.size() + 1); }))
            << "the invitation to " << file;
        const ChatLinkTarget target = m_window->Session().LinkTargets().rbegin()->second;
        EXPECT_EQ(target.kind, ChatLinkTarget::File);
        EXPECT_EQ(target.guid, file);
        containers.push_back(target.containerGuid);
    }
    EXPECT_TRUE(Shown().empty()) << "no question about sharing the private album";
    EXPECT_EQ(Permits(kPrivateTop), 2) << "its two permits of before, and not the contact";
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, kContact2), 0);
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(containers[0], containers[1]) << "one album for the files sent to the contact";
    const std::string shared = containers[0];
    ASSERT_NE(shared, kPrivateTop);
    ASSERT_NE(shared, kSub);
    const std::unique_ptr<CT_AlbumInfo> row = Row(shared);
    EXPECT_EQ(row->AlbumTypeFlag.GetValue(), "0003");
    EXPECT_TRUE(row->AllowDownloads.IsSet());
    EXPECT_EQ(row->AlbumName.GetValue(), "Files sent to " + m_window->Session().DisplayName());
    EXPECT_EQ(Parent(shared), kRoot);
    EXPECT_EQ(Permits(shared), 1);
    EXPECT_EQ(DB_HasAlbumPermit(shared, kContact2), 1);
    std::vector<std::string> files;
    ASSERT_TRUE(DB_GetAlbumFileGuids(shared, &files, true));
    EXPECT_EQ(files, (std::vector<std::string>{sent[0].second, sent[1].second}));
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"", kPrivateTop}));
    // The contact hears of the album once, and of each change to it.
    EXPECT_EQ(notices.told, std::vector<std::string>{kContact2 + "@" + shared});
    EXPECT_EQ(m_notifier.notices, 2);
    DispatchStop(&images);
}

} // namespace
