#include "app/AppFrameHost.h"
#include "app/AppInboxHost.h"
#include "app/AppWatchedFolderHost.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameContainerHost.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/SettingsSchema.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/UserSession.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/FakeClock.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/support/windows/NullFrameHost.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/people/windows/ContactPane.h"
#include "tests/database/AlbumRows.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kMachine(32, '9');
const std::string kOwn(32, '8');
const std::string kFriend = "B0B00000000000000000000000000001";
const std::string kStranger = "C0C00000000000000000000000000002";
const std::string kRootAlbum(32, '0');
const std::string kTop = "A1B00000000000000000000000000001";
const std::string kSub = "A1B00000000000000000000000000002";
const std::string kTheirs = "A1B00000000000000000000000000003";
const std::string kPicture = "F11E0000000000000000000000000001";

// Looks at the properties window as the member would, edits the
// description and presses OK.
class PropertiesLook : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        const auto* properties = dynamic_cast<CFilePropDlg*>(&dialog);
        if (properties == nullptr)
            return IDCANCEL;
        auto* description = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_DESCRIPTION));
        name = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_NAME))->text().toStdString();
        shown = description->text().toStdString();
        editable = description->isEnabled();
        hasBitrate = GetDlgItem(dialog, IDC_FILE_BITRATE) != nullptr;
        description->setText(QStringLiteral("changed"));
        (void)dialog.OnCommand(IDOK);
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    std::string name;
    std::string shown;
    bool editable = true;
    bool hasBitrate = false;
};

// The frame's services with the albums' change notices and the inbox's
// openings counted.
class CountingServices : public CDefaultFrameServices {
public:
    CountingServices() : CDefaultFrameServices(m_connections) {}
    void NotifyAlbumsChanged(int flag) override { changes.push_back(flag); }
    int Inbox(QWidget*) override
    {
        ++inboxes;
        return IDCANCEL;
    }
    std::vector<int> changes;
    int inboxes = 0;

private:
    CRelayConnectionStatus m_connections;
};

// The program's main window on a real profile: its container pane, album
// pane and contact pane talk through the program's container host.
class FrameContainerHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some suites of this program make and end their own application.
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        const std::filesystem::path profile = m_home.path() / "profile";
        std::filesystem::create_directories(profile);
        m_session = CUserSession::Open(profile.string());
        ASSERT_NE(m_session, nullptr);
        ASSERT_TRUE(CreateLiveCollections());
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\FrameContainerHostTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\FrameContainerHostTest\\Global", nullptr));
        RegisterUserSettingsSchema(m_user);
        m_user.SetString("MachineGUID", kMachine, false);
        m_user.SetString("LocalClientGUID", kOwn, false);
        m_user.SetString("ClientGUID", kOwn, false);
        m_user.SetDWORD("AutoLogin", 0, false);
        SetServiceSettings(&m_global, &m_user);
        SetMessageDlgRunner([this](CMessageDlg& dialog) { m_messages.push_back(dialog.MessageText().toStdString()); });
        AddOwnAlbum(kTop, kRootAlbum);
        AddOwnAlbum(kSub, kTop);
        AddContact(kFriend);
    }

    void TearDown() override
    {
        m_frame.reset();
        SetMessageDlgRunner({});
        SetServiceSettings(nullptr, nullptr);
        ReleaseLiveCollections();
        m_session.reset();
    }

    CVadroFrame& MakeFrame()
    {
        m_frame = std::make_unique<CVadroFrame>(m_user, m_global, m_host, nullptr, m_clock);
        m_frame->SetFrameServices(m_services);
        EXPECT_TRUE(m_frame->Create(true));
        QApplication::processEvents();
        return *m_frame;
    }

    CAlbumPane& Albums() const { return *m_frame->LiveMainPane()->GetAlbumPane(); }
    CContactPane& Contacts() const { return *m_frame->LiveMainPane()->GetContactPane(); }
    CMainContainerPane& Container() const { return *m_frame->ContainerPane(); }

    std::string SelectedAlbum() const
    {
        const CT_AlbumInfo* const album = Albums().GetSelectedAlbumRecord();
        return album != nullptr ? album->AlbumGUID.GetValue() : std::string();
    }

    static void AddOwnAlbum(const std::string& guid, const std::string& parent)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumName.SetValue("album " + guid.substr(31));
        album.AlbumTypeFlag.SetValue("0002");
        album.AlbumLastUpdateDate.SetValue("20200101 00:00:00");
        album.AlbumUserGUID.SetValue(kOwn);
        album.AlbumMachineGUID.SetValue(kMachine);
        album.AlbumIsLocal.Set(true);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    static void AddContact(const std::string& guid)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue("friend");
        record->StatusFlag.SetValue("0001");
        record->MeToThemTypeFlag.SetValue("0001");
        record->ThemToMeTypeFlag.SetValue("0003");
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*GetLiveCollection(LiveCollectionSlot::Contacts),
                                                      std::move(record)),
                  0);
    }

    // The contact's status as the network reports it once signed in (the
    // frame marks every contact offline while it is not).
    static void SetOnline(const std::string& guid)
    {
        CLiveObject* object = nullptr;
        ASSERT_TRUE(GetLiveCollection(LiveCollectionSlot::Contacts)->GetObjectByKey(guid.c_str(), &object));
        static_cast<CLiveContactObject*>(object)->GetTableRecord()->StatusFlag.SetValue("0001");
        object->Release(); // the collection keeps it
    }

    static void AddOwnPicture(const std::string& album)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(kPicture);
        file.OwnerClientGUID.SetValue(kOwn);
        file.Name.SetValue("beach.jpg");
        file.ContentTypeFlag.SetValue("0001");
        file.IsLocalFile.SetValue(1);
        file.ResX.SetValue(640);
        file.ResY.SetValue(480);
        ASSERT_TRUE(DB_AddFile(&file, false));
        ASSERT_TRUE(tulk::test::LinkFileToAlbum(album, kPicture));
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    static std::string LastUpdate(const std::string& album)
    {
        CT_AlbumInfo row;
        EXPECT_TRUE(DB_FindAlbumByGuid(album, &row));
        return row.AlbumLastUpdateDate.GetValue();
    }

    static void FireBrowse(const std::string& album, const std::string& member)
    {
        EV_CP_BROWSE_TO_ALBUM.Fire(album, member);
    }

    template <class Condition>
    static bool Pump(Condition condition)
    {
        return WaitFor([&] {
            QApplication::processEvents();
            return condition();
        });
    }

    int m_argc = 1;
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_home;
    std::unique_ptr<CUserSession> m_session;
    CLiveOption m_user;
    CLiveOption m_global;
    // The session's identity and watched folders, as the application makes them current.
    CAppWatchedFolderHost m_identity{m_user};
    CurrentInstance<IWatchedFolderHost>::Scope m_identityScope{m_identity};
    NullFrameHost m_host;
    FakeClock m_clock;
    CountingServices m_services;
    std::vector<std::string> m_messages;
    std::unique_ptr<CVadroFrame> m_frame;
};

TEST_F(FrameContainerHostTest, AnotherMembersFileIsShownAsTheViewHoldsItAndNothingIsWritten)
{
    CVadroFrame& frame = MakeFrame();
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("RemoteThumbs"));
    const std::string theirs(32, 'E');
    auto* object = new CLiveThumbObject(theirs.c_str());
    auto record = std::make_unique<CT_FileInfo>();
    record->FileGUID.SetValue(theirs);
    record->Name.SetValue("song.mp3");
    record->ContentTypeFlag.SetValue("0002");
    record->Size.SetValue(4000);
    record->Description.SetValue("their words");
    object->AttachRecord(record.release());
    shown->AddObject(object);

    PropertiesLook member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    CFrameContainerHost host(frame);
    EXPECT_EQ(host.ShowFileProperties({theirs}, true), IDCANCEL) << "nothing for the views to follow";
    EXPECT_EQ(member.name, GetDisplayFileName("song.mp3"));
    EXPECT_EQ(member.shown, "their words");
    EXPECT_FALSE(member.editable);
    EXPECT_TRUE(member.hasBitrate) << "the audio layout, from the shown record's type";
}

TEST_F(FrameContainerHostTest, BrowsingToAnAlbumWhoseListHasNotArrivedAsksItsOwnerForTheList)
{
    MakeFrame();
    ASSERT_NE(Contacts().Model().FindContactItem(kFriend), nullptr);
    for (const std::string& member : {kFriend, kStranger}) {
        SCOPED_TRACE(member);
        FireBrowse(kTheirs, member);
        ASSERT_TRUE(Pump([&] { return Contacts().Model().IsPending(member); }))
            << "a contact's row is opened, and a member without one is asked as well";
    }
    EXPECT_TRUE(Contacts().RowOf(Contacts().Model().FindContactItem(kFriend))->isExpanded());

    // Once answered, the next browse asks again, though the row was opened before.
    Contacts().Model().OnAlbumReply(kFriend);
    ASSERT_FALSE(Contacts().Model().IsPending(kFriend));
    Container().ShowBlankPage();
    for (int retry = 0; retry < 6; ++retry) { // the first browse gives up
        m_clock.Advance(CMainContainerPane::kRetryPeriod);
        Container().CheckRetryTimer();
    }
    FireBrowse(kTheirs, kFriend);
    EXPECT_TRUE(Pump([&] { return Contacts().Model().IsPending(kFriend); }));
}

TEST_F(FrameContainerHostTest, ABrowsedContactAlbumCountsAsViewedInTheContactPane)
{
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumGUID.SetValue(kTheirs);
    record->AlbumUserGUID.SetValue(kFriend);
    record->AlbumName.SetValue("Holiday");
    record->AlbumIsLocal.SetValue(0);
    record->AlbumReadStatusFlag.SetValue("0000");
    ASSERT_TRUE(tulk::test::AddAlbumRow(record.get(), ""));
    ASSERT_TRUE(WaitForDatabaseIdle());
    CT_AlbumInfo* const album = record.get();
    ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::ContactAlbums),
                                                std::move(record)),
              0);
    MakeFrame();
    SetOnline(kFriend);

    FireBrowse(kTheirs, kFriend);
    ASSERT_TRUE(Pump([&] { return album->AlbumAccessCount.GetValue() == 1; }));
    EXPECT_FALSE(Contacts().Model().IsPending(kFriend)) << "the album was known: nobody is asked";
}

TEST_F(FrameContainerHostTest, BrowsingToAnOwnAlbumAndItsUpItemSelectTheAlbumInTheAlbumPane)
{
    MakeFrame();
    FireBrowse(kSub, "");
    ASSERT_TRUE(Pump([&] { return SelectedAlbum() == kSub; }));

    // The sub-album's "up" item selects its parent.
    const std::unique_ptr<CSelfManagedCollection> items(CSelfManagedCollection::Create("Navigation"));
    auto up = std::make_unique<CT_FileInfo>();
    up->FileGUID.SetValue(kSub);
    up->ContentTypeFlag.SetValue("ALUP");
    auto* object = new CLiveThumbObject(kSub.c_str());
    object->AttachRecord(up.release());
    const int id = items->AddObject(object);
    ASSERT_GE(id, 0);
    Container().ShowCollection(items.get(), true);
    Container().OpenItem(id, true, true);
    EXPECT_TRUE(Pump([&] { return SelectedAlbum() == kTop; }));
    Container().ShowBlankPage();
}

TEST_F(FrameContainerHostTest, RotatingStampsTheAlbumsOfTheFileAndRemovingTellsTheFrame)
{
    AddOwnPicture(kTop);
    MakeFrame();
    FireBrowse(kTop, "");
    CThumbViewer& thumbs = *Container().GetThumbViewer();
    ASSERT_TRUE(Pump([&] { return SelectedAlbum() == kTop && thumbs.GetItemCount() == 1; }));
    thumbs.SelectAll();

    Container().OnThumbKey('R', true);
    EXPECT_NE(LastUpdate(kTop), "20200101 00:00:00") << "the album holding the file was touched";
    EXPECT_TRUE(m_services.changes.empty());

    Container().OnThumbKey(0x2E, true); // '.': remove from the album
    EXPECT_EQ(m_services.changes, std::vector<int>{0});
}

TEST_F(FrameContainerHostTest, AnAcceptedInvitationOpensTheSendersRowAndBrowsesToHisAlbum)
{
    MakeFrame();
    SetOnline(kFriend);
    CAppInboxHost inbox(m_services, m_frame.get());
    inbox.BrowseToInvitedAlbum(kFriend, kTheirs); // the sender is on line: no wait
    EXPECT_TRUE(Pump([&] { return Contacts().Model().IsPending(kFriend); })) << "his album list is asked for";
    EXPECT_TRUE(Contacts().RowOf(Contacts().Model().FindContactItem(kFriend))->isExpanded());
    EXPECT_EQ(Container().GetViewMode(), ViewHtml) << "the browse waits for the list";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    Container().ShowBlankPage();
}

TEST_F(FrameContainerHostTest, AClickOnTheNewInboxItemBalloonOpensTheInbox)
{
    FakeAppPrompt prompt;
    NullAppServices services;
    CVadroApp app(prompt, services);
    CAppFrameHost host(app);
    MakeFrame();
    host.OnContactBalloonClicked();
    EXPECT_EQ(m_services.inboxes, 1);
}

// Without any editor the program's host asks whether to choose one and then
// opens the options dialog on its Editors page; declined, nothing is opened.
TEST_F(FrameContainerHostTest, EditWithoutAnEditorOpensTheOptionsOnTheEditorsPage)
{
    struct Member : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            if (auto* question = dynamic_cast<CYesNoDlg*>(&dialog)) {
                seen.push_back(question->MessageText().toStdString());
                return answer;
            }
            if (auto* options = dynamic_cast<COptsDlg*>(&dialog)) {
                options->InitDialog();
                const COptionDialog* const page = options->SelectedPage();
                seen.push_back(page != nullptr ? page->windowTitle().toStdString() : "no page");
            }
            return IDCANCEL;
        }
        int answer = IDYES;
        std::vector<std::string> seen;
    } member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    struct Settings : NullNetworkApplication {
        explicit Settings(CLiveOption& settings) : user(settings) {}
        CLiveOption* UserSettings() override { return &user; }
        CLiveOption& user;
    } application(m_user);
    const CurrentInstance<INetworkApplication>::Scope applicationScope(application);
    const std::string question = LoadStringResource(IDS_NO_DEFAULT_EDITOR).value_or("");
    const std::filesystem::path path = m_home.path() / "edit.jpg";
    std::ofstream(path) << "before";
    CFrameContainerHost host(MakeFrame());

    member.answer = IDNO;
    host.EditPicture(path.string());
    EXPECT_EQ(member.seen, std::vector<std::string>{question});
    member.seen.clear();
    member.answer = IDYES;
    host.EditPicture(path.string());
    EXPECT_EQ(member.seen, (std::vector<std::string>{question, "Editors"}));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "before");
}

} // namespace
} // namespace tulk::test
