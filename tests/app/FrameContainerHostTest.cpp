/*
 * Drives the program's main window on a profile in a temporary home, with a database, live
 * collections and settings in place while the network, the clock and the dialogs' user are played
 * by fakes. A test puts in rows and files, has the fixture build the frame, then fires a browse
 * event, sends Qt events or runs a command, and pumps the event loop until the panes, the
 * collections or the database show the effect. Dialogs opened on the way go to whichever
 * IModalRunner is current, so a test answers them from inside RunModal. Database rows generally go
 * in before the frame is made, but a contact is put on line afterwards.
 */
#include "app/AppFrameHost.h"
#include "app/AppInboxHost.h"
#include "app/AppThumbPreviewSource.h"
#include "app/AppWatchedFolderHost.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/FrameContainerHost.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/SettingsSchema.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/services/ItemViewerOpener.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/files/FolderWatcher.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/WFDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderScan.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/UserSession.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbCtrl.h"
#include "netcore/requests/ContactAlbumTreeCache.h"
#include "platform/QueueMessageTarget.h"
#include "platform/image/Bitmap32.h"
#include "tests/support/BmpFile.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/FakeClock.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/support/windows/NoNetworkCore.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/support/windows/NullFrameHost.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WatchedFolderWorker.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_MyImages.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/viewers/windows/ViewDlg.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/windows/ContactPane.h"
#include "ui/people/windows/NewInboxDlg.h"
#include "tests/database/AlbumRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tulk::test {
namespace {

// SetUp puts kTop under kRootAlbum and kSub under kTop, and makes kFriend a contact. kTheirs and
// kPicture exist where a test adds them. kStranger is not added at all, so it serves as a member
// without a contact row.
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
    // Returns the dialog's own verdict instead of a fixed one, so the caller goes on as it would
    // after a person pressed OK. A dialog of another kind is closed with IDCANCEL and leaves the
    // fields as they were.
    int RunModal(CVadroDlg& dialog) override
    {
        // The controls are looked up and read below, so the dialog has to fill them first.
        dialog.InitDialog();
        const auto* properties = dynamic_cast<CFilePropDlg*>(&dialog);
        if (properties == nullptr)
            return IDCANCEL;
        auto* description = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_DESCRIPTION));
        // The texts and the enabled state are taken before the edit below; read after it, the
        // description would be "changed" whatever the record held.
        name = qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_NAME))->text().toStdString();
        shown = description->text().toStdString();
        editable = description->isEnabled();
        // The bitrate field belongs to one of the dialog's layouts, so its mere presence tells
        // which layout was chosen.
        hasBitrate = GetDlgItem(dialog, IDC_FILE_BITRATE) != nullptr;
        // setText works on a disabled field as well, so this puts an edit in front of OK even when
        // a member could not have typed one.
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
    CountingServices() : CDefaultFrameServices(GetUiTheme(), m_connections) {}
    // Keeps the flags in the order they come, so a test can check both how often the albums were
    // reported changed and with what. The base class is not called.
    void NotifyAlbumsChanged(int flag) override { changes.push_back(flag); }
    // Opens no dialog and answers as if the inbox had been closed. A test that needs the dialog
    // itself calls the base class's version by its qualified name.
    int Inbox(QWidget*) override
    {
        ++inboxes;
        return IDCANCEL;
    }
    std::vector<int> changes;
    int inboxes = 0;

private:
    // Declared ahead of m_connections, which is constructed from it; members are built in the
    // order of declaration.
    tulk::test::NoNetworkCore m_noCore;
    CRelayConnectionStatus m_connections {m_noCore};
};

// The program's main window on a real profile: its container pane, album
// pane and contact pane talk through the program's container host.
class FrameContainerHostTest : public ::testing::Test {
protected:
    // The order matters: the session is opened before the live collections are made, the settings
    // are opened and filled before they are published, and the albums and the contact come last
    // because they need the database and the collections. A failed ASSERT inside one of the Add
    // helpers leaves only that helper; SetUp itself runs on, with the failure recorded.
    void SetUp() override
    {
        // Some suites of this program make and end their own application.
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // A process can have one QApplication at a time, hence the check above. Qt picks its
            // platform plugin during construction, so the variable has to be set first;
            // "offscreen" needs no display.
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
        // kOwn is also the owner that AddOwnAlbum and the picture helpers write into their rows,
        // and kMachine the machine of the albums. The two places must agree for those rows to
        // count as the member's own.
        m_user.SetString("MachineGUID", kMachine, false);
        m_user.SetString("LocalClientGUID", kOwn, false);
        m_user.SetString("ClientGUID", kOwn, false);
        m_user.SetDWORD("AutoLogin", 0, false);
        SetServiceSettings(&m_global, &m_user);
        // Message boxes are collected instead of waiting for someone to close them, which would
        // hang the run. The lambda holds this fixture's address, so TearDown has to take it out
        // again.
        SetMessageDlgRunner([this](CMessageDlg& dialog) { m_messages.push_back(dialog.MessageText().toStdString()); });
        AddOwnAlbum(kTop, kRootAlbum);
        AddOwnAlbum(kSub, kTop);
        AddContact(kFriend);
    }

    // Takes things down against the order of SetUp. The frame goes first because its panes use the
    // collections, the settings and the session; the collections go before the session. Clearing
    // the runner and the service settings keeps later tests in the process from reaching into a
    // destroyed fixture.
    void TearDown() override
    {
        m_frame.reset();
        SetMessageDlgRunner({});
        SetServiceSettings(nullptr, nullptr);
        ReleaseLiveCollections();
        m_session.reset();
    }

    // Builds the frame over whatever the database and collections hold at that moment, so what it
    // should find at the start is added beforehand. It reports a failed Create with EXPECT because
    // ASSERT needs a function returning void.
    CVadroFrame& MakeFrame()
    {
        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, nullptr, m_clock);
        // Set before Create, so that the counting services are already in place while the window
        // is being built.
        m_frame->SetFrameServices(m_services);
        EXPECT_TRUE(m_frame->Create(true));
        // Runs what Create left in the event queue, so callers get a frame that has settled.
        QApplication::processEvents();
        return *m_frame;
    }

    CAlbumPane& Albums() const { return *m_frame->LiveMainPane()->GetAlbumPane(); }
    CContactPane& Contacts() const { return *m_frame->LiveMainPane()->GetContactPane(); }
    CMainContainerPane& Container() const { return *m_frame->ContainerPane(); }

    // An empty string stands for "nothing selected", so it can be compared with a GUID inside a
    // Pump condition without a null check. Albums() dereferences m_frame, so MakeFrame must have
    // run.
    std::string SelectedAlbum() const
    {
        const CT_AlbumInfo* const album = Albums().GetSelectedAlbumRecord();
        return album != nullptr ? album->AlbumGUID.GetValue() : std::string();
    }

    // Stores the album and, as a separate row, the link that hangs it below its parent. A parent
    // other than the root has to be stored first to exist: SetUp adds kTop before kSub.
    static void AddOwnAlbum(const std::string& guid, const std::string& parent)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        // The name ends in the last of the GUID's 32 characters: kTop becomes "album 1" and kSub
        // "album 2".
        album.AlbumName.SetValue("album " + guid.substr(31));
        album.AlbumTypeFlag.SetValue("0002");
        // An old, fixed date, so that any later stamp differs from it; the rotation test compares
        // against this very text.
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

    // Goes into the live collection alone, not into the database. The record is handed over by
    // move, so later changes have to go through the collection, as SetOnline does.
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
        // GetObjectByKey hands out a counted reference, which the Release below gives back.
        CLiveObject* object = nullptr;
        ASSERT_TRUE(GetLiveCollection(LiveCollectionSlot::Contacts)->GetObjectByKey(guid.c_str(), &object));
        static_cast<CLiveContactObject*>(object)->GetTableRecord()->StatusFlag.SetValue("0001");
        object->Release(); // the collection keeps it
    }

    // Records a picture that has no file on the disk, enough for tests that need a row and a
    // thumbnail entry. Its GUID is kPicture, the one DecodedPicture puts into the image cache. The
    // album must be stored already.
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
        // The wait comes after both the file and its link, so a frame made next finds the picture
        // in the album.
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    // A picture of the member's on the disk, recorded as the program records
    // a local file, and linked to the album; its FileGUID.
    std::string AddLocalPicture(const std::string& album, const std::string& name)
    {
        const std::filesystem::path path = m_home.path() / name;
        // The 8 by 6 pixels are repeated in ResX and ResY below, so the stored record agrees with
        // the file.
        EXPECT_TRUE(WriteBmp(path.string(), 8, 6));
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path.string(), pathGuid, fileGuid));
        CT_FileInfo file;
        file.FileGUID.SetValue(fileGuid);
        file.PathGUID.SetValue(pathGuid);
        file.OwnerClientGUID.SetValue(kOwn);
        file.Name.SetValue(name);
        file.ContentTypeFlag.SetValue("0001");
        file.IsLocalFile.SetValue(1);
        file.ResX.SetValue(8);
        file.ResY.SetValue(6);
        EXPECT_TRUE(DB_AddFileNow(&file, false));
        EXPECT_TRUE(tulk::test::LinkFileToAlbum(album, fileGuid));
        EXPECT_TRUE(WaitForDatabaseIdle());
        return fileGuid;
    }

    // An album of the friend's with the rating, as his album list left it.
    static void AddTheirAlbum(const std::string& rating)
    {
        auto record = std::make_unique<CT_AlbumInfo>();
        record->AlbumGUID.SetValue(kTheirs);
        record->AlbumUserGUID.SetValue(kFriend);
        record->AlbumName.SetValue("Holiday");
        record->AlbumTypeFlag.SetValue("0010");
        record->AlbumRatingFlag.SetValue(rating);
        record->AlbumIsLocal.SetValue(0);
        // The row is written from the record before the record is moved into the collection;
        // afterwards the pointer here is empty.
        ASSERT_TRUE(tulk::test::AddAlbumRow(record.get(), ""));
        ASSERT_TRUE(WaitForDatabaseIdle());
        ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::ContactAlbums),
                                                    std::move(record)),
                  0);
        ASSERT_TRUE(GetContactAlbumTreeCache().Update(kFriend, {{kTheirs, {}}}, true));
    }

    // The friend comes on line as the network tells it: his row under
    // "Online" gets his albums.
    static void ComeOnline(const std::string& guid)
    {
        // The status has to be set before the notice goes out, since those who hear the notice
        // read the status from the record.
        SetOnline(guid);
        ASSERT_TRUE(GetLiveCollection(LiveCollectionSlot::Contacts)->NotifyChanged(guid.c_str()));
        QApplication::processEvents();
    }

    // A decoded picture in the session's image cache.
    static CLiveImageObject* DecodedPicture()
    {
        auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
        if (cache == nullptr)
            return nullptr;
        auto image = std::make_unique<CLiveImageObject>();
        auto bitmap = std::make_unique<Bitmap32>();
        if (!bitmap->Create(8, 8))
            return nullptr;
        image->SetBitmap(std::move(bitmap));
        CLiveImageDescriptor descriptor;
        descriptor.SetFileGuidText(kPicture);
        // The requested thumbnail size, 96 by 96, and the image's real size, 8 by 8, are separate
        // parts of the descriptor; the second must match the bitmap created above.
        descriptor.SetRequestedSize(96, 96);
        descriptor.SetImageSize(8, 8);
        return cache->Add(descriptor, std::move(image));
    }

    // The focus moved to the tree: by the member (a click) or by the window
    // coming back to the front.
    static void Focus(QWidget& tree, Qt::FocusReason reason)
    {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(&tree, &in);
        QApplication::processEvents();
    }

    // Reads the stored row afresh, so it shows what reached the database and not what a pane holds
    // in memory.
    static std::string LastUpdate(const std::string& album)
    {
        CT_AlbumInfo row;
        EXPECT_TRUE(DB_FindAlbumByGuid(album, &row));
        return row.AlbumLastUpdateDate.GetValue();
    }

    // The tests pass an empty member for an album of their own and the owner's GUID for a
    // contact's album. The event is handled through the queue, so follow it with Pump before
    // checking the outcome.
    static void FireBrowse(const std::string& album, const std::string& member)
    {
        EV_CP_BROWSE_TO_ALBUM.Fire(album, member);
    }

    // Processes events before each look at the condition. Waiting alone would not do, since the
    // panes do their work on this thread and nothing would move while it sleeps.
    template <class Condition>
    static bool Pump(Condition condition)
    {
        return WaitFor([&] {
            QApplication::processEvents();
            return condition();
        });
    }

    // QApplication keeps referring to argc and argv for as long as it lives. These members are
    // declared ahead of m_qt and are therefore destroyed after it. The buffer's 10 characters are
    // the 9 of "app_tests" and the closing zero, and the list ends with a null pointer as argv
    // must.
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
    // Declared after m_identity, so the scope ends before the object it made current is destroyed.
    CurrentInstance<IWatchedFolderHost>::Scope m_identityScope{m_identity};
    NullFrameHost m_host;
    FakeClock m_clock;
    CountingServices m_services;
    std::vector<std::string> m_messages;
    // Declared last, and so destroyed first even if TearDown did not get to it: the frame refers
    // to the host, the clock, the services and both settings above.
    std::unique_ptr<CVadroFrame> m_frame;
};

TEST_F(FrameContainerHostTest, AnotherMembersFileIsShownAsTheViewHoldsItAndNothingIsWritten)
{
    CVadroFrame& frame = MakeFrame();
    // The record lives in this collection and the test stores no row for it. The host is given
    // just the GUID, so the name, description and type it shows must come from here.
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
    // Makes the look-alike member the current runner until the end of the test; the properties
    // window opened by the host is then run by it.
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    CFrameContainerHost host(frame);
    // PropertiesLook edits the description and presses OK, yet the answer must be IDCANCEL:
    // another member's file gives the views no change to take over.
    EXPECT_EQ(host.ShowFileProperties({theirs}, true), IDCANCEL) << "nothing for the views to follow";
    EXPECT_EQ(member.name, GetDisplayFileName("song.mp3"));
    EXPECT_EQ(member.shown, "their words");
    EXPECT_FALSE(member.editable);
    EXPECT_TRUE(member.hasBitrate) << "the audio layout, from the shown record's type";
}

TEST_F(FrameContainerHostTest, BrowsingToAnAlbumWhoseListHasNotArrivedAsksItsOwnerForTheList)
{
    MakeFrame();
    // Confirms that the two rounds below differ: the friend has a row that can be opened, while
    // the stranger has none and is asked all the same.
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
    // Without this the last check would prove nothing, because a request still pending from the
    // first round would satisfy it at once.
    ASSERT_FALSE(Contacts().Model().IsPending(kFriend));
    Container().ShowBlankPage();
    for (int retry = 0; retry < 6; ++retry) { // the first browse gives up
        // The clock moves a whole retry period before each check, so every round is due. Being a
        // fake it costs no real time.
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
    // The raw pointer is kept before the record is moved into the collection, so the test can
    // watch the same record the pane works on. It is valid for as long as the collection holds the
    // object.
    CT_AlbumInfo* const album = record.get();
    ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::ContactAlbums),
                                                std::move(record)),
              0);
    MakeFrame();
    SetOnline(kFriend);

    FireBrowse(kTheirs, kFriend);
    // The count was not set above, so reaching 1 means that the browse counted as one viewing.
    ASSERT_TRUE(Pump([&] { return album->AlbumAccessCount.GetValue() == 1; }));
    EXPECT_FALSE(Contacts().Model().IsPending(kFriend)) << "the album was known: nobody is asked";
}

TEST_F(FrameContainerHostTest, BrowsingToAnOwnAlbumAndItsUpItemSelectTheAlbumInTheAlbumPane)
{
    MakeFrame();
    // Starts one level down on purpose: with kSub selected first, the later change to kTop can
    // come only from the "up" item.
    FireBrowse(kSub, "");
    ASSERT_TRUE(Pump([&] { return SelectedAlbum() == kSub; }));

    // The sub-album's "up" item selects its parent.
    const std::unique_ptr<CSelfManagedCollection> items(CSelfManagedCollection::Create("Navigation"));
    auto up = std::make_unique<CT_FileInfo>();
    // The item carries the GUID of the album being left, not of the target. Opening it goes from
    // kSub to the parent SetUp linked it to, so the selection moves from kSub to kTop.
    up->FileGUID.SetValue(kSub);
    up->ContentTypeFlag.SetValue("ALUP");
    auto* object = new CLiveThumbObject(kSub.c_str());
    object->AttachRecord(up.release());
    const int id = items->AddObject(object);
    ASSERT_GE(id, 0);
    Container().ShowCollection(items.get(), true);
    Container().OpenItem(id, true, true);
    EXPECT_TRUE(Pump([&] { return SelectedAlbum() == kTop; }));
    // The container is still showing the local collection, which is destroyed at the end of this
    // test, so it has to let go of it first.
    Container().ShowBlankPage();
}

TEST_F(FrameContainerHostTest, RotatingStampsTheAlbumsOfTheFileAndRemovingTellsTheFrame)
{
    AddOwnPicture(kTop);
    MakeFrame();
    FireBrowse(kTop, "");
    CThumbViewer& thumbs = *Container().GetThumbViewer();
    // Both parts are needed: the selection can change before the files are in the view, and
    // SelectAll on an empty view would leave the keys nothing to act on.
    ASSERT_TRUE(Pump([&] { return SelectedAlbum() == kTop && thumbs.GetItemCount() == 1; }));
    thumbs.SelectAll();

    Container().OnThumbKey('R', true);
    EXPECT_NE(LastUpdate(kTop), "20200101 00:00:00") << "the album holding the file was touched";
    // Rotating touches the album's date but sends no notice, so the single notice checked below
    // belongs to the removal.
    EXPECT_TRUE(m_services.changes.empty());

    Container().OnThumbKey(0x2E, true); // '.': remove from the album
    // Exactly one notice, with flag 0; a second one or another flag would fail the comparison.
    EXPECT_EQ(m_services.changes, std::vector<int>{0});
}

TEST_F(FrameContainerHostTest, AnAcceptedInvitationOpensTheSendersRowAndBrowsesToHisAlbum)
{
    MakeFrame();
    // Must come after MakeFrame, which marks the contacts offline, and before the call below,
    // which would otherwise have to wait for the sender.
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
    // The host was built before the frame and is not handed it. The count on this frame's own
    // services shows that the click found its way to the main window.
    host.OnContactBalloonClicked();
    EXPECT_EQ(m_services.inboxes, 1);
}

// Without any editor the program's host asks whether to choose one and then
// opens the options dialog on its Editors page; declined, nothing is opened.
TEST_F(FrameContainerHostTest, EditWithoutAnEditorOpensTheOptionsOnTheEditorsPage)
{
    struct Member : IModalRunner {
        // Plays both dialogs and keeps their order in seen: the question adds its text, the
        // options add the title of the page they open on. The options are then cancelled, so no
        // editor gets chosen.
        int RunModal(CVadroDlg& dialog) override
        {
            if (auto* question = dynamic_cast<CYesNoDlg*>(&dialog)) {
                seen.push_back(question->MessageText().toStdString());
                return answer;
            }
            if (auto* options = dynamic_cast<COptsDlg*>(&dialog)) {
                // The page is selected while the dialog is set up, so SelectedPage is asked after
                // this.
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
    // Gives the code under test the fixture's m_user as the user settings, in which no editor was
    // entered.
    struct Settings : NullNetworkApplication {
        explicit Settings(CLiveOption& settings) : user(settings) {}
        CLiveOption* UserSettings() override { return &user; }
        CLiveOption& user;
    } application(m_user);
    const CurrentInstance<INetworkApplication>::Scope applicationScope(application);
    // Loaded from the same string table as the dialog's text, so the comparison does not depend on
    // the wording.
    const std::string question = LoadStringResource(IDS_NO_DEFAULT_EDITOR).value_or("");
    const std::filesystem::path path = m_home.path() / "edit.jpg";
    // The temporary stream is destroyed at the end of the statement, so the text is on the disk
    // before the picture is edited. The last check reads it back to show that neither answer
    // touched the file.
    std::ofstream(path) << "before";
    CFrameContainerHost host(MakeFrame());

    member.answer = IDNO;
    host.EditPicture(path.string());
    EXPECT_EQ(member.seen, std::vector<std::string>{question});
    // Cleared so that the second run is judged alone: it must list the question and then the page,
    // not the leftovers of the refusal.
    member.seen.clear();
    member.answer = IDYES;
    host.EditPicture(path.string());
    EXPECT_EQ(member.seen, (std::vector<std::string>{question, "Editors"}));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "before");
}

// The member's own road through the panes: a new selection lets the image
// cache go of the pictures it decoded, and coming back to a tree whose album
// is still selected shows that album again once another view has taken the
// files' place; the window coming back to the front leaves the view as it is.
TEST_F(FrameContainerHostTest, ComingBackToTheAlbumPaneShowsItsSelectedAlbumAgain)
{
    AddOwnPicture(kTop);
    MakeFrame();
    CLiveImageObject* const picture = DecodedPicture();
    ASSERT_NE(picture, nullptr);
    // The bitmap has to be there before the selection changes; otherwise finding none afterwards
    // would prove nothing.
    ASSERT_NE(picture->GetDecodedBitmap(), nullptr);
    CVadroTreeCtrl& tree = Albums().Tree();
    // The selection is handled inside this call, so the checks below need no Pump. The image
    // object itself stays in the cache and only its bitmap goes.
    tree.setCurrentItem(Albums().FindAlbumRow(kTop));
    ASSERT_EQ(SelectedAlbum(), kTop);
    EXPECT_EQ(picture->GetDecodedBitmap(), nullptr) << "a new selection lets the decoded pictures go";
    CBaseCollection* const files = GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
    ASSERT_TRUE(Container().IsShowingCollection(files));

    // Takes the files' place in the view while kTop remains selected in the tree. That is the
    // state in which returning to the tree has to show the album again.
    Container().ShowBlankPage();
    Focus(tree, Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(Container().IsShowingCollection(files)) << "the window came back: the view stays";
    Focus(tree, Qt::MouseFocusReason);
    EXPECT_TRUE(Container().IsShowingCollection(files)) << "back in the tree: the album again";
    EXPECT_EQ(files->GetCount(), 1);
}

TEST_F(FrameContainerHostTest, ComingBackToTheContactPaneBrowsesItsSelectedAlbumAgain)
{
    AddTheirAlbum("0001");
    MakeFrame();
    ComeOnline(kFriend);
    CContactPane& contacts = Contacts();
    QTreeWidgetItem* const row = contacts.RowOf(contacts.Model().FindAlbumItem(kTheirs));
    ASSERT_NE(row, nullptr);
    // A second listener on the browse event, next to the container's own, so each browse can be
    // counted directly. It must be subscribed before the first selection, or that browse would be
    // missed.
    const auto browses = std::make_shared<platform::QueueMessageTarget>();
    ASSERT_NE(EV_CP_BROWSE_TO_ALBUM.SubscribeWindow(browses), 0u);
    // Empties the queue without waiting and returns the album GUIDs of the browses in it; other
    // messages are dropped. As every call drains the queue, the next one reports only what has
    // been fired since.
    const auto taken = [&browses] {
        std::vector<std::string> albums;
        while (const std::optional<platform::Message> message = browses->Wait(std::chrono::milliseconds(0)))
            if (const auto browse = EV_CP_BROWSE_TO_ALBUM.Pop(*message))
                albums.push_back(std::get<0>(*browse));
        return albums;
    };
    CLiveImageObject* const picture = DecodedPicture();
    ASSERT_NE(picture, nullptr);

    contacts.Tree().setCurrentItem(row);
    EXPECT_EQ(taken(), std::vector<std::string>{kTheirs});
    EXPECT_EQ(picture->GetDecodedBitmap(), nullptr) << "a new selection lets the decoded pictures go";
    // Same tree, same selection, different reason: only the mouse focus below may fire a browse,
    // since a return of the window is no choice of the member's.
    Focus(contacts.Tree(), Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(taken().empty()) << "the window came back: nothing is browsed";
    Focus(contacts.Tree(), Qt::MouseFocusReason);
    EXPECT_EQ(taken(), std::vector<std::string>{kTheirs}) << "back in the tree: the album again";
    (void)EV_CP_BROWSE_TO_ALBUM.UnsubscribeWindow(browses);
    Container().ShowBlankPage();
}

// "Show content marked as 'Adult'" changed in the options: the contact pane
// follows at once, without a new album list.
TEST_F(FrameContainerHostTest, AContactsAdultAlbumShowsAsSoonAsTheOptionsAllowIt)
{
    struct Member : IModalRunner {
        // Goes through the real options dialog: finds the page, switches to it, clicks the box and
        // presses OK. Any missing piece ends in IDCANCEL, which the stored value checked later
        // then reveals.
        int RunModal(CVadroDlg& dialog) override
        {
            auto* const options = dynamic_cast<COptsDlg*>(&dialog);
            if (options == nullptr)
                return IDCANCEL;
            options->InitDialog();
            COptionDialog* const page = options->FindPage(COptsDlg::kPageMyImages);
            if (page == nullptr)
                return IDCANCEL;
            options->SelectPage(*page);
            // A click toggles the box, so it turns the option on only because it starts off; the
            // album being hidden before the dialog opens shows that it does.
            qobject_cast<QAbstractButton*>(GetDlgItem(*page, COptionDialog_MyImages::kAdultContentId))->click();
            (void)options->OnCommand(IDOK);
            return options->result() == QDialog::Accepted ? IDOK : IDCANCEL;
        }
    } member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    CNetworkApplication application;
    const CurrentInstance<INetworkApplication>::Scope applicationScope(application);
    // The port the first sign-in chose, which the options check.
    m_user.SetDWORD("ListenPort", 5272, false);
    // Differs from the contact pane test above in the rating alone: with "0001" the album gets its
    // row, with "9999" it stays out until the option is on.
    AddTheirAlbum("9999");
    MakeFrame();
    ComeOnline(kFriend);
    // The friend's own row is checked first, so the missing album below it cannot be explained by
    // a missing contact.
    ASSERT_NE(Contacts().Model().FindContactItem(kFriend), nullptr);
    EXPECT_EQ(Contacts().Model().FindAlbumItem(kTheirs), nullptr) << "adult content is hidden at first";

    ASSERT_TRUE(m_frame->OnCommand(ID_PREFERENCES));
    // Starts at 0, so the 1 expected below has to come from the setting the dialog stored.
    std::uint32_t shown = 0;
    ASSERT_TRUE(m_user.GetDWORD("ShowAdultContent", shown));
    ASSERT_EQ(shown, 1u);
    // Nothing updates the friend's album tree after the dialog, so the row must come from the list
    // already held.
    EXPECT_TRUE(Pump([this] { return Contacts().Model().FindAlbumItem(kTheirs) != nullptr; }));
}

// The album's properties as the album pane opens them: its files as
// thumbnails, a double click on one opens it in the item viewer, and the two
// access lines have their pictures.
TEST_F(FrameContainerHostTest, TheAlbumDialogShowsTheFilesAsThumbnailsAndOpensOneWithADoubleClick)
{
    struct Member : IModalRunner {
        // Runs nested: the double click sent below opens the viewer, which calls this same
        // function again before sendEvent returns. The viewer is therefore tested for first, and
        // its call just notes the file's name and closes.
        int RunModal(CVadroDlg& dialog) override
        {
            if (auto* const viewer = dynamic_cast<CViewDlg*>(&dialog)) {
                viewed.push_back(viewer->GetRecord().Name.GetValue());
                return IDCANCEL;
            }
            if (dynamic_cast<CAddEditAlbumDlg*>(&dialog) == nullptr)
                return IDCANCEL;
            dialog.InitDialog();
            // Shown so that the list gets its layout; the position of the click is read from that
            // layout.
            dialog.show();
            for (const int id : {IDC_CONTACTS_PICTURE, IDC_GROUPS_PICTURE}) {
                const auto* const picture = dynamic_cast<CBitmapStatic*>(GetDlgItem(dialog, id));
                // A missing control or an empty picture is recorded as an invalid QSize, which
                // cannot equal the 16 by 16 expected, so both cases fail the same comparison.
                pictures.push_back(picture != nullptr && !picture->pixmap().isNull() ? picture->size() : QSize());
            }
            auto* const list = dynamic_cast<CThumbCtrl*>(GetDlgItem(dialog, IDC_ALBUM_FILES));
            // The thumbnails arrive through the event loop, so events are processed between the
            // looks. If none comes, the click is skipped and thumbnails stays 0.
            if (list != nullptr && WaitFor([list] {
                    QApplication::processEvents();
                    return list->GetItemCount() == 1;
                })) {
                thumbnails = list->GetItemCount();
                const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
                // Qt's item views treat a double click on an item that was not pressed before as a
                // plain press, so the press has to be sent first.
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
                    QMouseEvent click(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                      Qt::NoModifier);
                    QApplication::sendEvent(list->viewport(), &click);
                }
            }
            // Leaves the dialog without saving, so the album stays as it was.
            dialog.reject();
            return IDCANCEL;
        }
        std::vector<QSize> pictures;
        int thumbnails = 0;
        std::vector<std::string> viewed;
    } member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    // Routes requests to open a file in the viewer to the frame services, whose viewer dialog then
    // comes back to the runner above.
    const CurrentInstance<IItemViewerOpener>::Scope viewerScope(m_services);
    (void)AddLocalPicture(kTop, "harbour.bmp");
    MakeFrame();

    Albums().RunAlbumCommand(CAlbumPane::kAlbumProperties, kTop);
    EXPECT_EQ(member.pictures, (std::vector<QSize>{QSize(16, 16), QSize(16, 16)}));
    EXPECT_EQ(member.thumbnails, 1) << "the file as a thumbnail";
    EXPECT_EQ(member.viewed, std::vector<std::string>{"harbour.bmp"});
}

// A comment in the inbox shows the commented file's picture; a double click
// on the picture opens the file in the item viewer.
TEST_F(FrameContainerHostTest, ADoubleClickOnTheInboxCommentsPictureOpensTheFile)
{
    struct Member : IModalRunner {
        // As in the album dialog's test, this is entered a second time from within the double
        // click, with the viewer as the dialog.
        int RunModal(CVadroDlg& dialog) override
        {
            if (auto* const viewer = dynamic_cast<CViewDlg*>(&dialog)) {
                viewed.push_back(viewer->GetRecord().Name.GetValue());
                return IDCANCEL;
            }
            if (dynamic_cast<CNewInboxDlg*>(&dialog) == nullptr)
                return IDCANCEL;
            dialog.InitDialog();
            auto* const picture = dynamic_cast<CStaticPic*>(GetDlgItem(dialog, CNewInboxDlg::kPicture));
            // Found and decoded off the window's thread: it shows when it comes.
            shown = picture != nullptr && PumpUntil([picture] { return picture->GetPicture() != nullptr; });
            // The double click is sent even if the picture did not show in time, so shown and
            // viewed report two separate outcomes.
            if (picture != nullptr) {
                QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), picture->mapToGlobal(QPointF(5, 5)),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(picture, &twice);
            }
            dialog.reject();
            return IDCANCEL;
        }
        bool shown = false;
        std::vector<std::string> viewed;
    } member;
    const CurrentInstance<IModalRunner>::Scope memberScope(member);
    const CurrentInstance<IItemViewerOpener>::Scope viewerScope(m_services);
    CAppThumbPreviewSource previews(m_services);
    const CurrentInstance<IThumbPreviewSource>::Scope previewsScope(previews);
    // The comment below names this GUID as its content. That link is what leads the inbox to the
    // picture on the disk and the double click to the file's record.
    const std::string file = AddLocalPicture(kTop, "dog.bmp");
    CT_InBox comment;
    InitInboxItem(comment);
    comment.UniGuid.SetValue(std::string(32, 'D'));
    comment.TypeFlag.SetValue("0013");
    comment.ArrivalDate.SetValue("20260102 10:00:00");
    comment.SenderClientGUID.SetValue(kFriend);
    comment.SenderUserName.SetValue("friend");
    comment.SenderContentGUID.SetValue(file);
    comment.SenderContentName.SetValue("dog.bmp");
    // Stored before the frame and the inbox are opened, so that the dialog finds the comment as it
    // starts.
    ASSERT_TRUE(AnnounceInboxItem(comment, "nice dog", [] { return false; }));
    MakeFrame();

    // The inbox as the program opens it.
    (void)m_services.CDefaultFrameServices::Inbox(m_frame.get());
    EXPECT_TRUE(member.shown) << "the commented file's picture";
    EXPECT_EQ(member.viewed, std::vector<std::string>{"dog.bmp"});
}

// A file of a watched folder deleted on the disk leaves the thumbnail view
// with the change the folder watcher tells the main window, whatever the
// view lists: here the member's own files as a search found them.
TEST_F(FrameContainerHostTest, AWatchedFileDeletedOnTheDiskLeavesTheThumbnailViewAtOnce)
{
    // Runs the watched folders' work for the length of the test; as the first local it is also the
    // last to be destroyed.
    const WatchedFolderWorker worker;
    ASSERT_TRUE(worker.Started());
    const std::filesystem::path camera = m_home.path() / "Camera";
    std::filesystem::create_directories(camera);
    for (const char* name : {"a.bmp", "b.bmp"})
        ASSERT_TRUE(WriteBmp((camera / name).string(), 8, 6));
    // The pictures are on the disk before the folder is registered, so the rescan below finds
    // both; they do not depend on the watcher, which is started later.
    ASSERT_EQ(DB_ReplaceWatchedFolders({camera.string()}).size(), 1u);
    CVadroFrame& frame = MakeFrame();
    ASSERT_EQ(frame.Commands()->RescanWatchedFolders(), 1);
    // One pass is not enough: the worker can queue database work, that can post events to the
    // window, and those can start more work. Three rounds let such a chain run out.
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(WaitForWatchedFolderIdle());
            ASSERT_TRUE(WaitForDatabaseIdle());
            QApplication::processEvents();
        }
    };
    settle();
    // The folder watched as the program watches it, its changes told to the frame.
    FakeAppPrompt prompt;
    NullAppServices services;
    CVadroApp app(prompt, services);
    CAppFrameHost host(app);
    host.RegisterWatchedFolderNotifications(frame.Commands()->ShellChangeTarget(frame.MessageTarget()),
                                            UI_SHELL_CHANGE);
    // Lets the work set off by starting the watcher finish, so the deletion is the one change left
    // to happen.
    settle();
    // A collection of the test's own, apart from the album's file collection, which shows that the
    // deletion reaches whatever the view is listing.
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("SearchHits"));
    for (const char* name : {"a.bmp", "b.bmp"}) {
        std::string pathGuid;
        std::string fileGuid;
        // Succeeds because the rescan has recorded both files; the records are then copied from
        // the database into the view's collection.
        ASSERT_TRUE(WF_FindFileGuidForPath((camera / name).string(), pathGuid, fileGuid));
        auto record = std::make_unique<CT_FileInfo>();
        ASSERT_TRUE(DB_GetFileInfo(fileGuid, record.get()));
        ASSERT_GE(AddRecordObject<CLiveThumbObject>(*shown, std::move(record)), 0);
    }
    Container().ShowCollection(shown.get(), true);

    std::filesystem::remove(camera / "a.bmp");
    // Goes from two items to one without any rescan by the test; only the watcher's message can
    // bring the change.
    EXPECT_TRUE(Pump([&shown] { return shown->GetCount() == 1; }));
    EXPECT_TRUE(Container().IsShowingCollection(shown.get()));
    Container().ShowCollection(nullptr, false); // the view lets go before the collection goes
}

// A picture saved into a watched folder joins the folder's album, and shows
// in it, within seconds of its last write, whatever saved it: the tools
// below leave the file empty or cut short for a while, write it under
// another name first, or bring it in from elsewhere.
TEST_F(FrameContainerHostTest, APictureSavedIntoAWatchedFolderShowsInItsAlbumWhateverSavedIt)
{
    namespace fs = std::filesystem;
    const WatchedFolderWorker worker;
    ASSERT_TRUE(worker.Started());
    const fs::path camera = m_home.path() / "Camera";
    const fs::path elsewhere = m_home.path() / "Elsewhere";
    fs::create_directories(camera);
    fs::create_directories(elsewhere);
    ASSERT_EQ(DB_ReplaceWatchedFolders({camera.string()}).size(), 1u);
    // The folder's album, made as the watched folders' window makes it.
    CT_AlbumInfo album;
    // Made before the frame, so the album pane has a row for it when the test selects it.
    ASSERT_TRUE(WF_FindOrCreateFolderAlbum("Camera", album));
    CVadroFrame& frame = MakeFrame();
    // The member looks at that album.
    Albums().Tree().setCurrentItem(Albums().FindAlbumRow(album.AlbumGUID.GetValue()));
    ASSERT_EQ(SelectedAlbum(), album.AlbumGUID.GetValue());
    CThumbViewer& thumbs = *Container().GetThumbViewer();
    // The folder watched as the program watches it, its changes told to the frame.
    FakeAppPrompt prompt;
    NullAppServices services;
    CVadroApp app(prompt, services);
    CAppFrameHost host(app);
    host.RegisterWatchedFolderNotifications(frame.Commands()->ShellChangeTarget(frame.MessageTarget()),
                                            UI_SHELL_CHANGE);
    // The writers must not start earlier: a file saved before the folder is being watched would
    // cause no change to report.
    ASSERT_TRUE(Pump([] { return CFolderWatcher::GetInstance()->WatchedFolderCount() == 1; }));

    // The window's events go on meanwhile, as in the program's loop.
    const auto pause = [](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        (void)Pump([end] { return std::chrono::steady_clock::now() >= end; });
    };
    // Writes bytes from up to, not including, to. A short write counts as a failure, as the file
    // would then not have the size expected later.
    const auto put = [](int fd, const std::vector<char>& bytes, std::size_t from, std::size_t to) {
        ASSERT_EQ(::write(fd, bytes.data() + from, to - from), static_cast<ssize_t>(to - from));
    };
    // The stream is a temporary, so the file is both written and closed when the statement ends.
    const auto writeFile = [](const fs::path& file, const std::vector<char>& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                      static_cast<std::streamsize>(bytes.size()));
    };
    struct Writer {
        const char* how;
        const char* name;
        // The widths run from 20 to 25, one for each writer. It matters for the two that save
        // "edited.bmp": with 22 and then 23 pixels the length tells the new contents from the old.
        int width; // tells the versions of one name apart by their size
        std::function<void(const fs::path&, const std::vector<char>&)> save;
    };
    const std::vector<Writer> writers = {
        {"made empty, written after a pause (touch, then cat >)", "touched.bmp", 20,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             std::ofstream{file};
             pause(1000);
             writeFile(file, bytes);
         }},
        {"left open and empty, then written in chunks with pauses (a download, convert)", "chunks.bmp", 21,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             ASSERT_GE(fd, 0);
             pause(600);
             put(fd, bytes, 0, 10); // not even the picture's size yet
             pause(600);
             // The pieces meet without gaps: 0 to 10, 10 to half, half to the end, with the file
             // held open throughout. Between them the folder contains a file that cannot be read
             // as a whole picture.
             put(fd, bytes, 10, bytes.size() / 2);
             pause(600);
             put(fd, bytes, bytes.size() / 2, bytes.size());
             ::close(fd);
         }},
        {"written under a temporary name, renamed (an editor)", "edited.bmp", 22,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             // Written inside the watched folder itself, so the watcher can see the temporary file
             // too; the picture gets its real name in one step by the rename.
             const fs::path temporary = camera / ".edited.bmp.tmp";
             writeFile(temporary, bytes);
             pause(400);
             fs::rename(temporary, file);
         }},
        {"saved again over itself the same way", "edited.bmp", 23,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             const fs::path temporary = camera / ".edited.bmp.tmp";
             writeFile(temporary, bytes);
             // Replaces the file that the previous writer left. The name is already in the album,
             // so the stored size is the only thing that shows whether the new version was taken
             // in.
             fs::rename(temporary, file);
         }},
        {"copied by cp", "copied.bmp", 24,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             const fs::path source = elsewhere / "source.bmp";
             writeFile(source, bytes);
             const std::string command = "cp '" + source.string() + "' '" + file.string() + "'";
             // Runs a separate process, so the write comes from outside the program. system waits
             // for it to end, and a result other than 0 fails the test.
             ASSERT_EQ(std::system(command.c_str()), 0);
         }},
        {"moved in from a folder not watched (a camera import)", "moved.bmp", 25,
         [&](const fs::path& file, const std::vector<char>& bytes) {
             const fs::path outside = elsewhere / "moved.bmp";
             writeFile(outside, bytes);
             pause(400);
             // A rename works within one file system, which holds here because both folders lie
             // under the temporary home. The picture appears in the watched folder complete,
             // without any write to it there.
             fs::rename(outside, file);
         }},
    };
    // The folder album's files as stored: their sizes by name.
    const auto stored = [&album] {
        std::map<std::string, std::int64_t> sizes;
        std::vector<std::string> files;
        if (!DB_GetAlbumFileGuids(album.AlbumGUID.GetValue(), &files, true))
            return sizes;
        for (const std::string& guid : files) {
            CT_FileInfo file;
            if (DB_GetFileInfo(guid, &file))
                sizes[file.Name.GetValue()] = file.Size.GetValue();
        }
        return sizes;
    };
    // The files pile up in one folder, so the writers depend on their order. With each name
    // recorded once the album holds 1, 2, 3, 3, 4 and 5 files after them; the fourth reuses a
    // name.
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.how);
        const std::vector<char> bytes = BmpBytes(writer.width, 10);
        writer.save(camera / writer.name, bytes);
        const auto saved = std::chrono::steady_clock::now();
        // Needs the name, the full length and a view with as many pictures as the album has names.
        // The length rejects a file recorded while half written, and the count rejects a picture
        // that is stored but not shown, or shown twice.
        const auto shown = [&] {
            const std::map<std::string, std::int64_t> files = stored();
            const auto file = files.find(writer.name);
            return file != files.end() && file->second == static_cast<std::int64_t>(bytes.size()) &&
                   thumbs.GetItemCount() == static_cast<int>(files.size());
        };
        // A few seconds, with room for a loaded machine.
        (void)Pump([&] { return shown() || std::chrono::steady_clock::now() - saved > std::chrono::seconds(10); });
        const std::map<std::string, std::int64_t> files = stored();
        // In the message, -1 bytes stands for a name that is not in the album at all, as opposed
        // to one stored with the wrong length.
        EXPECT_TRUE(shown()) << (files.count(writer.name) ? files.at(writer.name) : -1) << " bytes stored of "
                             << bytes.size() << "; " << thumbs.GetItemCount() << " pictures shown of "
                             << files.size();
    }
}

} // namespace
} // namespace tulk::test
