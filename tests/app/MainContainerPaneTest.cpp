/*
 * Drives the main window's container pane, a stack of file list, picture viewer and page view,
 * over a real profile database in a temporary home. The fixture opens the session, creates the
 * live collections and builds the pane on a host that writes down what it is asked. Tests put
 * records into the database, the live collections or both, then browse, send keys or pick menu
 * commands, and compare the views, the records and the recorded calls. Results that come through
 * the database or the event loop are awaited with Pump, while the retries for a missing album run
 * on a fake clock.
 */
#include "app/ContainerMenuTable.h"
#include "app/ContainerPaneHost.h"
#include "app/LiveCollections.h"
#include "app/MainContainerPane.h"
#include "app/packages/PackageHostServices.h"
#include "app/packages/PackageManager.h"
#include "app/ToolTipLookups.h"
#include "app/services/CollectionMessage.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumContents.h"
#include "database/dispatch/DBDispatch.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/requests/IRequestSender.h"
#include "imaging/UserSession.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/EditorsMenu.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogPromptView.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/YesNoDlg.h"
#include "tests/support/windows/NullContainerPaneHost.h"
#include "tests/database/AlbumRows.h"

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace main_container_pane_test {

using tulk::test::FakeClock;
using tulk::test::TempHome;

// SetUp stores kOwn as the user's ClientGUID, so files with this owner count as the user's own.
// The other two are owners of contacts' albums and files.
const std::string kOwn = "0000000000000000000000000000A11C";
const std::string kFriend = "B0B00000000000000000000000000001";
const std::string kStranger = "C0C00000000000000000000000000002";
const std::string kAlbum = "A1B00000000000000000000000000001";

// Records what the pane asks of the windows around it.
class RecordingHost : public tulk::test::NullContainerPaneHost {
public:
    // The session's collections and the files' owners as the program has them.
    CBaseCollection* GetLocalAlbumFileCollection() const override
    {
        return GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
    }
    // Only the latest text of a pane is kept, under the pane's number.
    void SetStatusPaneText(int pane, const std::string& text) override { status[pane] = text; }
    void OpenMainWindow() override { ++mainWindowOpened; }
    void ShowAlbumInHeader(const CT_AlbumInfo& album) override { header = album.AlbumGUID.GetValue(); }
    void ClearAlbumHeader() override { header.clear(); }
    void ExpandContact(const std::string& memberKey) override { expanded.push_back(memberKey); }
    void NoteAlbumOpened(CT_AlbumInfo& album) override { opened.push_back(album.AlbumGUID.GetValue()); }
    void AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey) override
    {
        history.push_back(albumKey + "/" + memberKey);
    }
    bool TouchAlbumsOfFile(const std::string& fileGuid) override
    {
        touched.push_back(fileGuid);
        return false;
    }

    std::vector<std::string> CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                               bool move) override
    {
        // The entry names the action, the target and the number of files, for example "move to
        // folder 2" for two files moved to a folder.
        calls.push_back(std::string(move ? "move" : "copy") + (toAlbum ? " to album " : " to folder ") +
                        std::to_string(files.size()));
        return moved;
    }
    std::vector<std::string> moved; // what a move to a folder answers
    void StartTwinspotSearch() override { calls.push_back("twinspot"); }
    void DownloadSelectedFiles() override { calls.push_back("download"); }
    void SetSortBy(int key) override { calls.push_back("sort " + std::to_string(key)); }
    void SetThumbStyle(int style) override { calls.push_back("style " + std::to_string(style)); }
    void OpenChat(const std::string& memberKey) override { calls.push_back("chat " + memberKey); }
    int ShowFileProperties(const std::vector<std::string>& keys, bool readOnly) override
    {
        // Own files give "properties 3", files of others "properties 1 read-only", so one text
        // shows both the number and the mode.
        calls.push_back("properties " + std::to_string(keys.size()) + (readOnly ? " read-only" : ""));
        return 2;
    }

    const IToolTipLookups* GetToolTipLookups() const override { return &lookups; }

    CToolTipLookups lookups;
    std::map<int, std::string> status;
    std::vector<std::string> calls;
    int mainWindowOpened = 0;
    std::string header;
    std::vector<std::string> expanded;
    std::vector<std::string> opened;
    std::vector<std::string> history;
    std::vector<std::string> touched;
};

std::string FileKey(int n)
{
    // "F11E" and 28 hexadecimal digits make a key of 32 characters. The same number gives the same
    // key each time, so tests can name a file by its number; FileKey(10) ends in A.
    char key[40];
    std::snprintf(key, sizeof key, "F11E%028X", n);
    return key;
}

class MainContainerPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        const std::filesystem::path profile = m_home.path() / "profile";
        std::filesystem::create_directories(profile);
        // The session comes before the live collections and leaves after them in TearDown.
        m_session = CUserSession::Open(profile.string());
        ASSERT_NE(m_session, nullptr);
        ASSERT_TRUE(CreateLiveCollections());
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\ContainerPaneTest", nullptr));
        // Both identities are registered empty and only ClientGUID gets a value. LocalClientGUID
        // stays empty until a test sets it, which lets a test show what the second identity
        // changes.
        for (const char* name : {"ClientGUID", "LocalClientGUID"})
            m_user.RegisterString(name, "Network", "", false);
        m_user.SetString("ClientGUID", kOwn, true);
        // The services are given the addresses of the fixture's options, so TearDown sets them
        // back to null before the options are destroyed.
        SetServiceSettings(&m_global, &m_user);
        // A modal dialog would wait for a user who is not there. The runner notes the text and
        // returns at once.
        SetMessageDlgRunner([this](CMessageDlg& dialog) { m_messages.push_back(dialog.MessageText().toStdString()); });
        // PaneHost is virtual and is called here, not in a constructor, so a derived fixture can
        // supply its own host, and that host is already constructed by now.
        m_pane = std::make_unique<CMainContainerPane>(GetUiTheme(), PaneHost(), m_clock);
        ASSERT_TRUE(m_pane->Create(&m_parent, 59661));
        m_parent.resize(640, 480);
        m_pane->resize(640, 480);
        m_parent.show();
        // One round of events lets the resizing and showing take effect before a test looks at
        // geometry or visibility.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pane goes first because it may still show m_files and call the host. The files
        // follow, then the live collections, and the session they were made in comes last.
        m_pane.reset();
        m_files.reset();
        SetMessageDlgRunner({});
        SetServiceSettings(nullptr, nullptr);
        ReleaseLiveCollections();
        m_session.reset();
    }

    static void AddContact(const std::string& guid, const std::string& status)
    {
        // The contact is put into the live collection alone; no row is stored. Status "0001"
        // stands for online and "0000" for offline in these tests, and the name "friend" is what
        // the tip tests look for.
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue("friend");
        record->StatusFlag.SetValue(status);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*GetLiveCollection(LiveCollectionSlot::Contacts),
                                                      std::move(record)),
                  0);
    }
    static void AddContactAlbum(const std::string& guid, const std::string& owner, const std::string& readStatus)
    {
        // The album is stored as a row and also listed as a live object. With the read status
        // "0000" the pane fills the view from the stored list; with "0001" it asks the owner.
        auto record = std::make_unique<CT_AlbumInfo>();
        record->AlbumGUID.SetValue(guid);
        record->AlbumUserGUID.SetValue(owner);
        record->AlbumName.SetValue("Holiday");
        record->AlbumIsLocal.SetValue(0);
        record->AlbumReadStatusFlag.SetValue(readStatus);
        ASSERT_TRUE(tulk::test::AddAlbumRow(record.get(), ""));
        // The row has to be in the database before the live object is listed, since a browse may
        // read the album as soon as it can be found.
        ASSERT_TRUE(WaitForDatabaseIdle());
        ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::ContactAlbums),
                                                    std::move(record)),
                  0);
    }
    static std::unique_ptr<CT_FileInfo> FileRecord(int n, const std::string& contentType, bool local,
                                                   const std::string& owner)
    {
        // The sides are unequal, 640 by 480, so that a quarter turn can be seen by their being
        // swapped. Content type "0003" gets a video's name, the others a picture's.
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(FileKey(n));
        record->OwnerClientGUID.SetValue(owner);
        record->Name.SetValue("file" + std::to_string(n) + (contentType == "0003" ? ".mp4" : ".jpg"));
        record->ContentTypeFlag.SetValue(contentType);
        record->IsLocalFile.SetValue(local ? 1 : 0);
        record->ResX.SetValue(640);
        record->ResY.SetValue(480);
        return record;
    }
    static void StoreAlbumFile(const std::string& album, int n)
    {
        // The file and its link go to the database only. No live object is made, so a view can
        // show the file only by reading the stored list.
        const auto record = FileRecord(n, "0001", false, kFriend);
        ASSERT_TRUE(DB_AddFile(record.get(), false));
        ASSERT_TRUE(tulk::test::LinkFileToAlbum(album, record->FileGUID.GetValue()));
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    // A collection of the user's own files shown in the view, also stored.
    void ShowOwnFiles(const std::vector<std::string>& contentTypes)
    {
        // File number n gets the key FileKey(n), so TipOf and Record find it by that number. A
        // collection from an earlier call is replaced.
        m_files.reset(CSelfManagedCollection::Create("OwnFiles"));
        for (std::size_t n = 0; n < contentTypes.size(); ++n) {
            auto record = FileRecord(static_cast<int>(n), contentTypes[n], true, kOwn);
            ASSERT_TRUE(DB_AddFile(record.get(), false));
            auto* const object = new CLiveThumbObject(record->FileGUID.GetValue().c_str());
            // DB_AddFile and the line that reads the key need the record first. After release() it
            // belongs to the thumb object, and the collection looks after that object.
            object->SetFileRecord(record.release());
            ASSERT_GE(m_files->AddObject(object), 0);
        }
        ASSERT_TRUE(WaitForDatabaseIdle());
        m_pane->ShowCollection(m_files.get(), true);
        // Showing the collection does not fill the view at once, so tests may touch rows only
        // after the count matches.
        ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == m_files->GetCount(); }));
    }
    // One's own picture at a real path, stored and put into m_files.
    CLiveThumbObject* AddDiskPicture(const std::filesystem::path& path)
    {
        std::string pathGuid;
        std::string fileGuid;
        // The database gives out the GUIDs for a path, and they replace the made-up key of
        // FileRecord. Such a file can be traced to its place on the disk, but it cannot be found
        // under FileKey(n).
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path.string(), pathGuid, fileGuid));
        auto record = FileRecord(m_files->GetCount(), "0001", true, kOwn);
        record->FileGUID.SetValue(fileGuid);
        record->PathGUID.SetValue(pathGuid);
        record->Name.SetValue(path.filename().string());
        EXPECT_TRUE(DB_AddFile(record.get(), false));
        auto* const object = new CLiveThumbObject(fileGuid.c_str());
        object->SetFileRecord(record.release());
        EXPECT_GE(m_files->AddObject(object), 0);
        return object;
    }
    // Shows m_files in the view, all of it selected.
    void ShowAllSelected()
    {
        // Rows added just before may still be queued. Waiting here means that a command run on the
        // selection finds them stored.
        ASSERT_TRUE(WaitForDatabaseIdle());
        m_pane->ShowCollection(m_files.get(), true);
        CThumbViewer* const thumbs = m_pane->GetThumbViewer();
        ASSERT_TRUE(Pump([&] { return thumbs->GetItemCount() == m_files->GetCount(); }));
        thumbs->SelectAll();
    }
    // The tip over the view's item of m_files' file n.
    std::string TipOf(int n) const
    {
        CThumbViewer* const thumbs = m_pane->GetThumbViewer();
        // The row is searched by the item's collection id, so the tip belongs to file n whatever
        // its place in the view. A file that is not shown gives an empty text.
        for (int row = 0; row < thumbs->GetItemCount(); ++row) {
            if (thumbs->GetItemParam(row) == m_files->FindId(FileKey(n).c_str()))
                return thumbs->ToolTipTextAt(thumbs->visualRect(thumbs->model()->index(row, 0)).center());
        }
        return {};
    }
    CT_FileInfo& Record(int n)
    {
        // The key must be in m_files. The lookup hands out a counted reference that is given back
        // at once, so the returned record stays valid only as long as m_files keeps the object.
        CLiveObject* object = nullptr;
        EXPECT_TRUE(m_files->GetObjectByKey(FileKey(n).c_str(), &object));
        object->Release(); // the collection keeps it
        return *static_cast<CLiveThumbObject*>(object)->GetFileRecord();
    }
    // Runs the UI thread's events until the condition holds.
    template <class Condition>
    static bool Pump(Condition condition)
    {
        // The condition is looked at again after each round of events, and the result is false if
        // it did not come true within the wait's limit.
        return tulk::test::WaitFor([&] {
            QApplication::processEvents();
            return condition();
        });
    }
    static void FireBrowse(const std::string& album, const std::string& member)
    {
        // Goes through the program's event and not straight to the pane, so it also shows that the
        // pane listens. The effect needs Pump, unlike a direct call of BrowseToAlbum.
        EV_CP_BROWSE_TO_ALBUM.Fire(album, member);
    }
    // Moves the fake clock one period and lets timer 1 see it.
    void NextRetry()
    {
        // The timer is checked by a direct call, so six tries of two seconds take no real time.
        m_clock.Advance(CMainContainerPane::kRetryPeriod);
        m_pane->CheckRetryTimer();
    }
    std::string ShownKey() const
    {
        GuidKey key;
        const CBaseCollection* const shown = m_pane->GetThumbViewer()->GetCollection();
        // An empty text means that the view shows no collection, or one without a key.
        return shown != nullptr && shown->GetKey(&key) ? std::string(key.c_str()) : std::string();
    }

    QApplication& m_app = TestApp(); // before any widget
    TempHome m_home;
    std::unique_ptr<CUserSession> m_session;
    CLiveOption m_global;
    CLiveOption m_user;
    FakeClock m_clock;
    // The host the pane is made with.
    virtual IContainerPaneHost& PaneHost() { return m_host; }

    RecordingHost m_host;
    QWidget m_parent;
    // Reset in TearDown while m_parent still exists. A Qt parent deletes the children it still
    // has, so letting m_parent go first could destroy the pane twice.
    std::unique_ptr<CMainContainerPane> m_pane;
    std::unique_ptr<CSelfManagedCollection> m_files;
    std::vector<std::string> m_messages;
};

TEST_F(MainContainerPaneTest, CreatesThreeStackedViewsAndSwitchesBetweenThem)
{
    CThumbViewer* const thumbs = m_pane->GetThumbViewer();
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails);
    EXPECT_EQ(GetDlgCtrlID(*m_pane), 59661);
    EXPECT_EQ(GetDlgCtrlID(*thumbs), CMainContainerPane::kThumbViewerId);
    EXPECT_EQ(GetThumbViewer(), static_cast<CThumbCtrl*>(thumbs)) << "registered as the main file list";
    // 7120 is the blank page. It is already the page of the hidden page view here, although the
    // file list is in front.
    EXPECT_EQ(m_pane->GetShownPage(), 7120);
    EXPECT_TRUE(thumbs->isVisible());
    EXPECT_FALSE(m_pane->GetHtmlView()->isVisible());
    EXPECT_EQ(thumbs->geometry(), QRect(0, 0, 640, 480));

    m_pane->ShowBlankPage();
    EXPECT_EQ(m_pane->GetViewMode(), ViewHtml);
    EXPECT_TRUE(m_pane->GetHtmlView()->isVisible());
    EXPECT_FALSE(thumbs->isVisible());
    EXPECT_FALSE(m_pane->GetImageViewer()->isVisible());
    EXPECT_EQ(m_host.status[2], "Network Content");
    // The page sits in a thin sunken edge: shadow left and top, light right
    // and bottom.
    {
        QWidget* const page = m_pane->GetHtmlView();
        const QImage edge = page->grab().toImage();
        const QPalette& colours = page->palette();
        // Each side is sampled at its middle, away from the corners where the dark and the light
        // lines meet.
        const int middle = edge.height() / 2;
        EXPECT_EQ(edge.pixel(0, middle), colours.color(QPalette::Dark).rgb());
        EXPECT_EQ(edge.pixel(edge.width() / 2, 0), colours.color(QPalette::Dark).rgb());
        EXPECT_EQ(edge.pixel(edge.width() - 1, middle), colours.color(QPalette::Light).rgb());
        EXPECT_EQ(edge.pixel(edge.width() / 2, edge.height() - 1), colours.color(QPalette::Light).rgb());
        EXPECT_NE(edge.pixel(1, middle), colours.color(QPalette::Dark).rgb()) << "one pixel wide";
    }

    // A picture opened from the list is selected again on the way back.
    ShowOwnFiles({"0001", "0001", "0001"});
    // The pane takes the item's id in the collection, not its row or its key, hence the lookup.
    m_pane->OpenItem(m_files->FindId(FileKey(2).c_str()), true, true);
    EXPECT_EQ(m_pane->GetViewMode(), ViewPicture);
    EXPECT_TRUE(m_pane->GetImageViewer()->isVisible());
    EXPECT_FALSE(thumbs->isVisible());
    EXPECT_EQ(m_pane->GetImageViewer()->GetCurrentItemId(), m_files->FindId(FileKey(2).c_str()));
    std::vector<std::string> guids;
    m_pane->GetSelectedFileGuids(guids);
    // While a picture is open, the file shown counts as the selection, so commands on selected
    // files work in this mode too.
    EXPECT_EQ(guids, std::vector<std::string> {FileKey(2)});

    m_pane->SetViewMode(ViewThumbnails);
    EXPECT_TRUE(thumbs->isVisible());
    EXPECT_EQ(m_pane->GetImageViewer()->GetCollection(), nullptr) << "the viewer was stopped";
    ASSERT_EQ(thumbs->GetSelectedItems().size(), 1u);
    EXPECT_EQ(thumbs->GetSelectedItems().front(), m_files->FindId(FileKey(2).c_str()));
    EXPECT_TRUE(m_pane->AreAllSelectedFiles(true));
    EXPECT_FALSE(m_pane->AreAllSelectedRemote());
}

// Keys pressed elsewhere in the window reach the picture viewer whole:
// Shift+Tab goes back, Tab forward.
TEST_F(MainContainerPaneTest, AForwardedKeyKeepsItsModifiersInThePictureViewer)
{
    // Three pictures, opened at the middle one, leave a neighbour in both directions. From file 1
    // the first key must lead to file 0 and the second back to file 1.
    ShowOwnFiles({"0001", "0001", "0001"});
    m_pane->OpenItem(m_files->FindId(FileKey(1).c_str()), true, true);
    ASSERT_EQ(m_pane->GetViewMode(), ViewPicture);
    // Qt reports Shift+Tab as Key_Backtab with the shift modifier, so the key is built in that
    // form.
    m_pane->ForwardKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(m_pane->GetImageViewer()->GetCurrentItemId(), m_files->FindId(FileKey(0).c_str()));
    m_pane->ForwardKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(m_pane->GetImageViewer()->GetCurrentItemId(), m_files->FindId(FileKey(1).c_str()));
}

TEST_F(MainContainerPaneTest, BrowsingAContactsAlbumFillsTheViewFromTheStoredList)
{
    AddContact(kFriend, "0001");
    AddContactAlbum(kAlbum, kFriend, "0000");
    for (int n = 0; n < 3; ++n)
        StoreAlbumFile(kAlbum, n);

    FireBrowse(kAlbum, kFriend);
    // The files were only stored, never made into live objects here, so three items can come only
    // from the album's stored list.
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 3; }));
    EXPECT_EQ(m_host.mainWindowOpened, 1);
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails);
    EXPECT_EQ(ShownKey(), kAlbum);
    EXPECT_EQ(m_host.header, kAlbum);
    EXPECT_EQ(m_host.opened, std::vector<std::string> {kAlbum});
    EXPECT_EQ(m_host.history, std::vector<std::string> {kAlbum + "/" + kFriend});
    EXPECT_TRUE(m_pane->IsShowingContactAlbum());
    EXPECT_TRUE(m_pane->AreAllSelectedRemote());
    EXPECT_TRUE(m_host.expanded.empty()) << "a listed album needs no album list";
    // An album that has been filled ends with a message of 24 blanks, not with an empty text. An
    // empty text is what the view gives while no message has been set.
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum) == std::string(24, ' '); }));

    // The same album again only switches the view: no new fetch, no new count.
    m_pane->ShowBlankPage();
    m_pane->BrowseToAlbum(kAlbum, false, true, std::string());
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails);
    EXPECT_EQ(m_host.opened.size(), 1u);

    // Its owner going offline replaces it with the page that says so.
    CLiveObject* contact = FindContactObject(kFriend.c_str());
    // FindContactObject hands out a counted reference, which is released after the status has been
    // changed.
    ASSERT_NE(contact, nullptr);
    static_cast<CLiveContactObject*>(contact)->GetTableRecord()->StatusFlag.SetValue("0000");
    contact->Release();
    // Changing the live record tells nobody. The pane acts on the new status when this call names
    // the contact.
    m_pane->OnContactStatusChange(kFriend);
    EXPECT_EQ(m_pane->GetViewMode(), ViewHtml);
    EXPECT_EQ(m_pane->GetShownPage(), 7107);
    EXPECT_EQ(m_pane->GetThumbViewer()->GetCollection(), nullptr);

    // Back again: the view that said so shows the album again; one that
    // went on to something else stays there.
    const auto setStatus = [](const std::string& status) {
        // Changes the record only, so that the test decides when, and on which page, the pane
        // hears of it.
        CLiveObject* const friendObject = FindContactObject(kFriend.c_str());
        ASSERT_NE(friendObject, nullptr);
        static_cast<CLiveContactObject*>(friendObject)->GetTableRecord()->StatusFlag.SetValue(status);
        friendObject->Release();
    };
    setStatus("0001");
    m_pane->OnContactStatusChange(kFriend);
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails);
    EXPECT_EQ(ShownKey(), kAlbum);
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 3; }));
    setStatus("0000");
    m_pane->OnContactStatusChange(kFriend);
    // The blank page is chosen while the contact is offline, so the pane has moved on from the
    // offline page. When he comes back, page 7120 must stay and no album may be loaded behind it.
    m_pane->ShowBlankPage();
    setStatus("0001");
    m_pane->OnContactStatusChange(kFriend);
    EXPECT_EQ(m_pane->GetShownPage(), 7120);
    EXPECT_EQ(m_pane->GetThumbViewer()->GetCollection(), nullptr);
}

// The window never waits for the database's queue: with the database thread
// held by a command, opening a contact's album returns and the window goes on
// handling events; its view fills once the database is let go. The UI
// thread's role makes any whole-queue wait fail the test.
TEST_F(MainContainerPaneTest, WithTheDatabaseHeldTheWindowGoesOnAndFillsWhenItIsLetGo)
{
    AddContact(kFriend, "0001");
    AddContactAlbum(kAlbum, kFriend, "0000");
    for (int n = 0; n < 3; ++n)
        StoreAlbumFile(kAlbum, n);
    tulk::test::HoldCmd gate;
    ASSERT_TRUE(GetDBDispatch()->PostTail(gate));
    // The test goes on only when the command is running on the database thread. From then on
    // whatever the pane posts has to queue behind it.
    ASSERT_EQ(gate.started->Wait(tulk::test::kWaitMs), PPL_OK);
    {
        // The role lasts for this block only. StoreAlbumFile and AddContactAlbum wait for the
        // whole queue, so they have to be called outside it.
        const ThreadRoleScope ui(ThreadRole::Ui);
        m_pane->BrowseToAlbum(kAlbum, false, true, kFriend);
        EXPECT_EQ(ShownKey(), kAlbum);
        bool ran = false;
        // A zero timer runs only if the event loop keeps turning. The flag is captured by
        // reference, which holds because the test pumps until it is set.
        QTimer::singleShot(0, m_pane.get(), [&ran] { ran = true; });
        ASSERT_TRUE(Pump([&] { return ran; })) << "a posted call waits behind the database";
        // No items yet shows that the database really was held. Had the list been read already,
        // the test would prove nothing about waiting.
        EXPECT_EQ(m_pane->GetThumbViewer()->GetItemCount(), 0);
        gate.release->Set();
        ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 3; }));
    }
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum) == std::string(24, ' '); }));

    // Switching to another album lets the first go (its thumbnail work may
    // still be queued on the database) without waiting either.
    const std::string second = "A1B00000000000000000000000000002";
    // The first role scope has ended, so this helper may wait for the database again. New file
    // numbers from 10 keep the second album's files apart from the first's.
    AddContactAlbum(second, kFriend, "0000");
    for (int n = 10; n < 12; ++n)
        StoreAlbumFile(second, n);
    tulk::test::HoldCmd secondGate;
    ASSERT_TRUE(GetDBDispatch()->PostTail(secondGate));
    ASSERT_EQ(secondGate.started->Wait(tulk::test::kWaitMs), PPL_OK);
    {
        const ThreadRoleScope ui(ThreadRole::Ui);
        m_pane->BrowseToAlbum(second, false, true, kFriend);
        EXPECT_EQ(ShownKey(), second);
        bool ran = false;
        QTimer::singleShot(0, m_pane.get(), [&ran] { ran = true; });
        ASSERT_TRUE(Pump([&] { return ran; })) << "a posted call waits behind the database";
        // The second command is released before the view is awaited, as the two stored files can
        // be read only after it has finished.
        secondGate.release->Set();
        ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 2; }));
    }
}

// A member who looks through album after album of his contacts: the files
// of the latest few stay in memory, older ones are let go and read again
// from their stored lists when he comes back to them.
TEST_F(MainContainerPaneTest, OnlyTheLatestContactAlbumsKeepTheirFilesInMemory)
{
    AddContact(kFriend, "0001");
    // Adding 10 keeps the ending at two digits, so the keys are of equal length: album 0 ends in
    // 10 and album 3 in 13.
    const auto albumKey = [](std::size_t n) { return "A1B000000000000000000000000001" + std::to_string(10 + n); };
    // Two albums more than the pane keeps, so exactly albums 0 and 1 have to be let go once all
    // have been shown.
    const std::size_t albums = CMainContainerPane::kKeptAlbumCollections + 2;
    for (std::size_t n = 0; n < albums; ++n) {
        AddContactAlbum(albumKey(n), kFriend, "0000");
        // Numbers are spaced by ten, so no file belongs to two albums: album 2 gets files 20 and
        // 21.
        for (int file = 0; file < 2; ++file)
            StoreAlbumFile(albumKey(n), static_cast<int>(n) * 10 + file);
    }
    const auto filesHeld = [&albumKey](std::size_t n) {
        // Minus one would mean that the collection is gone. The tests expect 0 for an album let
        // go, so the collection stays known and only its files leave.
        const CLiveCollection* const files = CLiveCollectionManager::GetInstance()->FindCollection(albumKey(n).c_str());
        return files != nullptr ? files->GetCount() : -1;
    };
    for (std::size_t n = 0; n < albums; ++n) {
        m_pane->BrowseToAlbum(albumKey(n), false, true, kFriend);
        // Each album is awaited before the next is opened; otherwise one could be left before its
        // files had come in and its count would say nothing.
        ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 2; })) << n;
    }
    EXPECT_EQ(filesHeld(0), 0);
    EXPECT_EQ(filesHeld(1), 0);
    for (std::size_t n = 2; n < albums; ++n)
        EXPECT_EQ(filesHeld(n), 2) << n;

    // Back to the first: its stored list fills the view again, and the
    // album shown least lately is let go in its place.
    m_pane->BrowseToAlbum(albumKey(0), false, true, kFriend);
    EXPECT_EQ(ShownKey(), albumKey(0));
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 2; }));
    EXPECT_EQ(filesHeld(0), 2);
    // Before this browse albums 2 onwards were held, and 2 was the one shown longest ago. Album 0
    // takes its place, so the number held stays the same.
    EXPECT_EQ(filesHeld(2), 0);
}

TEST_F(MainContainerPaneTest, EmptyAndChangedContactAlbumsSetTheirMessages)
{
    AddContact(kFriend, "0001");
    AddContactAlbum(kAlbum, kFriend, "0000");
    m_pane->BrowseToAlbum(kAlbum, false, true, kFriend);
    // The album has no linked files, and that is known only after the database has been read, so
    // the message is awaited.
    ASSERT_TRUE(Pump([&] { return !m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum).empty(); }));
    EXPECT_EQ(m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum), "This album is empty.");

    // An album changed since its last listing is asked of its owner.
    const std::string changed = "A1B00000000000000000000000000002";
    // The read status "0001" is the one difference from the album above, and it alone sends the
    // pane to the owner in place of the stored list.
    AddContactAlbum(changed, kFriend, "0001");
    m_pane->BrowseToAlbum(changed, false, true, kFriend);
    ASSERT_TRUE(Pump([&] { return !m_pane->GetThumbViewer()->GetCollectionMessage(changed).empty(); }));
    EXPECT_EQ(m_pane->GetThumbViewer()->GetCollectionMessage(changed), "Contacting remote client...");
    EXPECT_EQ(ShownKey(), changed);
    // The owner's answer failed: the album asked for again is asked of him
    // again, though it is shown.
    SetCollectionMessage(changed, "An error occurred");
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetCollectionMessage(changed) == "An error occurred"; }));
    // For an album already shown without trouble this call would only switch the view. The failure
    // message is what makes it ask again.
    m_pane->BrowseToAlbum(changed, false, true, kFriend);
    ASSERT_TRUE(Pump([&] {
        return m_pane->GetThumbViewer()->GetCollectionMessage(changed) == "Contacting remote client...";
    }));

    // An album whose owner is offline opens nothing.
    const std::string offline = "A1B00000000000000000000000000003";
    AddContact(kStranger, "0000");
    AddContactAlbum(offline, kStranger, "0000");
    m_pane->BrowseToAlbum(offline, false, true, kStranger);
    // The view keeps the album it had, so a refused browse does not clear what the user was
    // looking at.
    EXPECT_EQ(ShownKey(), changed);
}

// Stands in for the network core when no contact can be reached: every peer
// request fails as one that timed out does.
class UnreachablePeers : public IRequestSender {
public:
    int SendServerMessage(MixinRefCountedImpl<csm::message>*, IServerRequestEventHandler*) override
    {
        return VNC_NotRunning;
    }
    int SendClientMessage(const std::string& peerId, MixinRefCountedImpl<ccm::message>* message, bool, int, bool,
                          IClientMessageEventHandler* handler) override
    {
        // The failure is reported from inside the call, before it returns VNC_OK. A caller
        // therefore sees an accepted request that failed, and its handler must cope with being
        // called this early. A request without a handler is just dropped.
        if (handler != nullptr)
            handler->OnFailure(peerId, message, VNC_TimedOut);
        return VNC_OK;
    }
    int SendMulticastMessage(const std::set<std::string>&, MixinRefCountedImpl<ccm::message>*, int, bool,
                             IClientMulticastMessageEventHandler*) override
    {
        // This and the other unused ways of sending refuse at once and call no handler.
        return VNC_NotRunning;
    }
    int SendImage(const std::string&, const std::vector<ImageRequestItem>&, IClientSendImageEventHandler*) override
    {
        return VNC_NotRunning;
    }
    int RequestImages(const std::string&, const std::vector<ImageRequestItem>&, IClientMessageEventHandler*,
                      int) override
    {
        return VNC_NotRunning;
    }
};

// A contact's album whose file list cannot be had says so in its view, in
// the program's words.
TEST_F(MainContainerPaneTest, AContactAlbumThatCannotBeListedSaysSo)
{
    CNetworkApplication application;
    const CurrentInstance<INetworkApplication>::Scope current(application);
    // The application is made current and its peer replies are started before the browse, since
    // the failure of a request reaches the album's view by way of them.
    ASSERT_TRUE(application.StartPeerReplies());
    UnreachablePeers core;
    // The sender is a local object known by its address, so it is set back to null at the end,
    // before the object goes.
    SetRequestSender(&core);
    AddContact(kFriend, "0001");
    AddContactAlbum(kAlbum, kFriend, "0001");
    m_pane->BrowseToAlbum(kAlbum, false, true, kFriend);
    // An expectation and not an assertion, so a failure does not skip the clean-up below.
    EXPECT_TRUE(Pump([&] {
        return m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum) ==
               "An error occurred retrieving the contents of this album.";
    })) << m_pane->GetThumbViewer()->GetCollectionMessage(kAlbum);
    SetRequestSender(nullptr);
    application.StopPeerReplies();
}

TEST_F(MainContainerPaneTest, AMissingAlbumIsTriedSixTimesTwoSecondsApartThenReported)
{
    AddContact(kFriend, "0001");
    AddContact(kStranger, "0000");
    // The member's state decides only the final message. The number of tries and their spacing are
    // the same in the three cases.
    const struct {
        std::string member;
        const char* message;
    } cases[] = {
        {kFriend, "An error occurred browsing this album."},
        {kStranger, "This contact is not online."},
        {"", "This contact is not online."}, // an empty key counts as not online
    };
    // One pane goes through the cases in turn, so each must end with the timer stopped and the
    // count at zero, or the next would start wrongly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        m_messages.clear();
        m_host.expanded.clear();
        m_pane->BrowseToAlbum(kAlbum, false, true, c.member);
        EXPECT_EQ(m_pane->GetViewMode(), ViewHtml);
        // Page 7118 is shown while the album is being looked for; the blank page 7120 replaces it
        // when the pane gives up.
        EXPECT_EQ(m_pane->GetShownPage(), 7118);
        EXPECT_TRUE(m_pane->IsRetryTimerRunning());
        EXPECT_EQ(m_host.expanded, std::vector<std::string> {c.member});

        // One millisecond short of the period must not count as a try. The next millisecond
        // completes it and brings the count from 0 to 1.
        m_clock.Advance(CMainContainerPane::kRetryPeriod - std::chrono::milliseconds(1));
        m_pane->CheckRetryTimer();
        EXPECT_EQ(m_pane->GetRetryCount(), 0) << "not before 2 s";
        m_clock.Advance(std::chrono::milliseconds(1));
        m_pane->CheckRetryTimer();
        EXPECT_EQ(m_pane->GetRetryCount(), 1);
        // The count stands at 1 here. Tries two to five raise it to 5 without a message, and the
        // sixth below reports the failure and sets it back to 0.
        for (int retry = 2; retry < 6; ++retry)
            NextRetry();
        EXPECT_EQ(m_pane->GetRetryCount(), 5);
        EXPECT_TRUE(m_messages.empty());
        NextRetry();
        EXPECT_EQ(m_messages, std::vector<std::string> {c.message});
        EXPECT_FALSE(m_pane->IsRetryTimerRunning());
        EXPECT_EQ(m_pane->GetRetryCount(), 0);
        EXPECT_EQ(m_pane->GetShownPage(), 7120);
        EXPECT_EQ(m_host.expanded.size(), 1u) << "the contact is expanded once per browse";
    }
}

TEST_F(MainContainerPaneTest, AnAlbumListedDuringTheRetriesIsShownAndStopsTheTimer)
{
    AddContact(kFriend, "0001");
    // The file is linked while the album itself is still unknown, so the browse below cannot find
    // the album and starts the retries.
    StoreAlbumFile(kAlbum, 0);
    m_pane->BrowseToAlbum(kAlbum, false, true, kFriend);
    NextRetry();
    NextRetry();
    AddContactAlbum(kAlbum, kFriend, "0000");
    // The third try is the first to find the album, well before the sixth that would report a
    // failure.
    NextRetry();
    EXPECT_FALSE(m_pane->IsRetryTimerRunning());
    EXPECT_EQ(m_pane->GetRetryCount(), 0);
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails);
    EXPECT_EQ(ShownKey(), kAlbum);
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 1; }));
    // Six further periods would be enough for the failure message if the timer were still running.
    for (int n = 0; n < 6; ++n)
        NextRetry();
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainContainerPaneTest, WebAddressesGoToTheBrowserAndAskedForPicturesShowOnceListed)
{
    std::vector<QString> opened;
    // The opener replaces the real browser and captures a local list by reference, so the previous
    // one has to be put back before the test ends.
    const UrlOpener previous = SetUrlOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    EV_CP_NEW_URL.Fire("https://example.net/page");
    ASSERT_TRUE(Pump([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<QString> {QStringLiteral("https://example.net/page")});
    EXPECT_EQ(m_pane->GetViewMode(), ViewHtml);
    EXPECT_EQ(m_pane->GetShownPage(), 7120);
    // A direct call acts before it returns, so the unchanged count can be checked without handling
    // events first.
    m_pane->OnNewUrl("file:///etc/passwd");
    EXPECT_EQ(opened.size(), 1u) << "only web addresses leave the program";
    SetUrlOpener(previous);

    AddContact(kFriend, "0001");
    AddContactAlbum(kAlbum, kFriend, "0000");
    StoreAlbumFile(kAlbum, 0);
    m_pane->OnBrowseToImageInAlbum(FileKey(0), kAlbum, kFriend);
    // The stored list is read without waiting: the picture shows once it is in.
    ASSERT_TRUE(Pump([&] { return m_pane->GetImageViewer()->GetCollection() != nullptr; }));
    EXPECT_EQ(m_pane->GetViewMode(), ViewPicture);
    EXPECT_EQ(m_pane->GetImageViewer()->GetCurrentItemId(),
              m_pane->GetImageViewer()->GetCollection()->FindId(FileKey(0).c_str()));
    // File 7 was never stored. The album's list is already in memory, so the miss is known at once
    // and the message can be checked without pumping.
    m_pane->OnBrowseToImageInAlbum(FileKey(7), kAlbum, kFriend);
    EXPECT_EQ(m_pane->GetImageViewer()->GetStatusText(), "An error occurred retrieving this file.");
}

TEST_F(MainContainerPaneTest, RotatingTurnsOnlyASelectionOfPictures)
{
    // File 1 has content type "0003", a video, so selecting the three files makes a mixed
    // selection.
    ShowOwnFiles({"0001", "0003", "0001"});
    CThumbViewer* const thumbs = m_pane->GetThumbViewer();
    thumbs->SelectAll();
    m_pane->OnThumbKey('R', true);
    // One video blocks the turn for the whole selection: the two pictures beside it must also keep
    // their rotation and width.
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Record(n).Rotation.GetValue(), 0);
        EXPECT_EQ(Record(n).ResX.GetValue(), 640);
    }
    EXPECT_TRUE(m_host.touched.empty());

    // Pictures alone turn, width and height swapped, each row written.
    thumbs->DeselectAll();
    // Rows 0 and 2 are taken to be files 0 and 2, as the view shows the files in the order they
    // were added.
    for (const int row : {0, 2})
        thumbs->selectionModel()->select(thumbs->model()->index(row, 0), QItemSelectionModel::Select);
    m_pane->OnThumbKey('L', true);
    m_pane->OnThumbKey('L', false); // key up does nothing
    for (const int n : {0, 2}) {
        // One turn to the left takes 0 to 270, so the angle wraps round and does not become -90.
        // Had the key release turned the files as well, it would be 180.
        EXPECT_EQ(Record(n).Rotation.GetValue(), 270);
        EXPECT_EQ(Record(n).ResX.GetValue(), 480);
        EXPECT_EQ(Record(n).ResY.GetValue(), 640);
        // The row is read back separately, since the live record could be right while nothing had
        // been written to the database.
        CT_FileInfo stored;
        ASSERT_TRUE(DB_GetFileInfo(FileKey(n), &stored));
        EXPECT_EQ(stored.Rotation.GetValue(), 270);
        EXPECT_EQ(stored.ResX.GetValue(), 480);
    }
    // One call for each turned picture; the refused turn and the key release added none.
    EXPECT_EQ(m_host.touched.size(), 2u);
    m_pane->RotateSelected(90);
    // The selection is still in place, so a turn by 90 takes 270 to 360, which is kept as 0.
    EXPECT_EQ(Record(0).Rotation.GetValue(), 0);
}

TEST_F(MainContainerPaneTest, OwnFilesAreThoseOfEitherIdentity)
{
    ShowOwnFiles({"0001", "0001"});
    // One own and one foreign file: neither "all own" nor "all remote" may be true for such a
    // selection.
    Record(1).OwnerClientGUID.SetValue(kFriend);
    CThumbViewer* const thumbs = m_pane->GetThumbViewer();
    thumbs->SelectAll();
    EXPECT_FALSE(m_pane->AreAllSelectedFiles(true));
    EXPECT_FALSE(m_pane->AreAllSelectedRemote());
    // The local identity counts as the user's own.
    m_user.SetString("LocalClientGUID", kFriend, true);
    // The setting was changed after the pane was made, so the pane has to read the identities when
    // it is asked and not keep the values it started with.
    EXPECT_TRUE(m_pane->AreAllSelectedFiles(true));
    thumbs->DeselectAll();
    EXPECT_TRUE(m_pane->AreAllSelectedFiles(true)) << "an empty selection";
    // With nothing selected both questions are answered yes. A caller that needs at least one file
    // has to check for that itself.
    EXPECT_TRUE(m_pane->AreAllSelectedRemote());
}

// Stands in for the user at a context menu: notes the menu's command ids
// (sub-menus included) and which are enabled and checked, and picks one.
class MenuPicker {
public:
    explicit MenuPicker(int pick) : m_pick(pick)
    {
        // The runner takes the place of showing the popup and captures this object, which is why
        // it cannot be copied and why the destructor puts the previous runner back.
        m_previous = SetPopupMenuRunner([this](QMenu& popup, QPoint) { return Pick(popup); });
    }
    ~MenuPicker() { SetPopupMenuRunner(m_previous); }
    MenuPicker(const MenuPicker&) = delete;
    MenuPicker& operator=(const MenuPicker&) = delete;

    bool shown = false;
    // An id that is missing was not in the menu at all, while an id with the value false was there
    // but gray. Tests use count() for the first and at() for the second.
    std::map<int, bool> enabled;
    std::vector<int> checked;

private:
    QAction* Pick(QMenu& popup)
    {
        shown = true;
        QAction* picked = nullptr;
        Walk(popup, picked);
        return picked;
    }
    void Walk(QMenu& menu, QAction*& picked)
    {
        for (QAction* action : menu.actions()) {
            if (QMenu* sub = action->menu()) {
                // A sub-menu's own entry is no command, so only the entries inside it are noted,
                // and the pick may lie at any depth.
                Walk(*sub, picked);
                continue;
            }
            const int id = action->data().toInt();
            // Entries without a command id, such as separators, are passed over. For the same
            // reason a pick of 0 matches nothing, and the menu closes as if the user had cancelled
            // it.
            if (id == 0)
                continue;
            enabled[id] = action->isEnabled();
            if (action->isChecked())
                checked.push_back(id);
            if (id == m_pick)
                picked = action;
        }
    }

    int m_pick;
    PopupMenuRunner m_previous;
};

TEST_F(MainContainerPaneTest, SelectionMenusFollowWhoseFilesAreSelected)
{
    using M = CContainerMenuTable;
    ShowOwnFiles({"0001", "0001", "0003"});
    CThumbViewer* const thumbs = m_pane->GetThumbViewer();
    const auto select = [&](std::vector<int> rows) {
        // Each call starts from an empty selection, so the rows named are the whole selection and
        // nothing is left over from the step before.
        thumbs->DeselectAll();
        for (const int row : rows)
            thumbs->selectionModel()->select(thumbs->model()->index(row, 0), QItemSelectionModel::Select);
    };
    const int first = thumbs->GetItemParam(0);

    // Nothing selected: no menu.
    {
        MenuPicker user(0);
        // The click is on a real item, but the menu is built for the selection, so an empty
        // selection opens none.
        m_pane->OnThumbRightClick(first);
        EXPECT_FALSE(user.shown);
    }
    // One own picture: the pictures' menu; turning it right turns the file.
    select({0});
    {
        MenuPicker user(M::kRotateRight);
        m_pane->OnThumbRightClick(thumbs->GetItemParam(0));
        ASSERT_TRUE(user.shown);
        EXPECT_TRUE(user.enabled.count(M::kEdit));
        EXPECT_FALSE(user.enabled.count(M::kPlayFile));
        EXPECT_FALSE(user.enabled.at(M::kTwinspot)) << "no find-alike search while signed out";
        EXPECT_FALSE(user.enabled.count(M::kDownload));
    }
    // The three files are counted together: one at 90 degrees means that the clicked picture
    // turned and that the command reached no other.
    int turned = 0;
    for (int n = 0; n < 3; ++n)
        turned += Record(n).Rotation.GetValue() == 90 ? 1 : 0;
    EXPECT_EQ(turned, 1);

    // Any media: the media menu, several items gray preview; properties.
    select({0, 1, 2});
    {
        MenuPicker user(M::kProperties);
        m_pane->OnThumbRightClick(first);
        ASSERT_TRUE(user.shown);
        EXPECT_TRUE(user.enabled.count(M::kPlayFile));
        EXPECT_FALSE(user.enabled.count(M::kRotateRight));
        EXPECT_FALSE(user.enabled.at(M::kPreviewFile));
    }
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"properties 3"});

    // Others' files: their menu, with the download and the chat; the
    // owner is no contact, so no chat opens.
    for (int n = 0; n < 3; ++n)
        Record(n).OwnerClientGUID.SetValue(kFriend);
    // The owner is changed in the live records only, and the next menu must follow it, so the menu
    // is worked out afresh at each click.
    m_host.calls.clear();
    select({1});
    // The same menu is opened three times with a different pick. Chat leaves no entry while the
    // owner is no contact, so only the download and the properties are recorded.
    for (const int pick : {M::kDownload, M::kChatWithOwner, M::kProperties}) {
        MenuPicker user(pick);
        m_pane->OnThumbRightClick(thumbs->GetItemParam(1));
        ASSERT_TRUE(user.shown);
        EXPECT_TRUE(user.enabled.at(M::kDownload));
        EXPECT_FALSE(user.enabled.count(M::kRemoveFromAlbum));
    }
    // With the owner now listed as a contact, the same pick opens the chat, which becomes the
    // third recorded call.
    AddContact(kFriend, "0001");
    {
        MenuPicker user(M::kChatWithOwner);
        m_pane->OnThumbRightClick(thumbs->GetItemParam(1));
    }
    EXPECT_EQ(m_host.calls,
              (std::vector<std::string>{"download", "properties 1 read-only", "chat " + kFriend}));

    // Own and others' files together: the message, and no menu.
    Record(0).OwnerClientGUID.SetValue(kOwn);
    // Row 0 is the user's own again and row 1 still belongs to the other, so this is the smallest
    // mixed selection.
    select({0, 1});
    {
        MenuPicker user(0);
        m_pane->OnThumbRightClick(first);
        EXPECT_FALSE(user.shown);
    }
    EXPECT_EQ(m_messages, std::vector<std::string>{"The selection contains both local and remote files."});
}

TEST_F(MainContainerPaneTest, DeletingFromTheDiskTakesTheFileOutOfItsAlbums)
{
    m_user.RegisterDWORD("FileDeleteConfirm", "Application", 0, true);
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumName.SetValue("Beach");
    album.AlbumIsLocal.SetValue(1);
    ASSERT_TRUE(tulk::test::AddAlbumRow(&album, ""));
    // A picture, and a "picture" that cannot go: a folder with a file inside.
    const std::filesystem::path beach = m_home.path() / "beach.jpg";
    const std::filesystem::path stuck = m_home.path() / "stuck.jpg";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is used.
    std::ofstream(beach) << "picture";
    std::filesystem::create_directories(stuck);
    // The file inside keeps the folder from being removed as a single file would be, which gives a
    // deletion that fails without depending on access rights.
    std::ofstream(stuck / "inside") << "kept";
    m_files.reset(CSelfManagedCollection::Create("OwnFiles"));
    std::vector<std::string> keys;
    for (const auto& path : {beach, stuck}) {
        keys.push_back(AddDiskPicture(path)->GetFileRecord()->FileGUID.GetValue());
        ASSERT_TRUE(tulk::test::LinkFileToAlbum(kAlbum, keys.back()));
    }
    ShowAllSelected();
    CThumbViewer* const thumbs = m_pane->GetThumbViewer();

    // Asked first, as the member's settings say: No keeps both.
    m_user.SetDWORD("FileDeleteConfirm", 1, true);
    tulk::test::ScriptedPromptView member;
    // The scripted answer stands for the member's No, and the view also keeps what was asked for
    // the checks below.
    member.Script({kPromptNo});
    {
        // This prompter is current for the inner block only, so the one made further down does not
        // overlap with it.
        CPrompter prompter(member, &m_user);
        const CurrentInstance<CPrompter>::Scope prompterScope{prompter};
        MenuPicker user(CContainerMenuTable::kDeleteFromDisk);
        m_pane->OnThumbRightClick(thumbs->GetItemParam(0));
    }
    ASSERT_EQ(member.shown.size(), 1u);
    EXPECT_EQ(member.shown[0].stringId, 6234u) << "several files";
    EXPECT_EQ(member.shown[0].key, "FileDeleteConfirm");
    // After a No the file must still be on the disk; this also shows that nothing is deleted
    // before the answer is known.
    EXPECT_TRUE(std::filesystem::exists(beach));

    // Not to be asked again: the program's own dialogs answer Yes unseen.
    m_user.SetDWORD("FileDeleteConfirm", 0, true);
    CDialogPromptView dialogs;
    CPrompter prompter(dialogs, &m_user);
    const CurrentInstance<CPrompter>::Scope prompterScope{prompter};
    MenuPicker user(CContainerMenuTable::kDeleteFromDisk);
    const auto InAlbum = [](const std::string& file) {
        CT_AlbumToFiles link;
        CIsFileInAlbumCmd read(kAlbum, file, &link);
        // The link is read by a command run on the spot. The record stays empty if the file has no
        // row in the album, so an empty GUID means that it is not in it.
        EXPECT_TRUE(RunDbCommandNow(read));
        return !link.FileGUID.GetValue().empty();
    };
    m_pane->OnThumbRightClick(thumbs->GetItemParam(0));
    // The links are changed through the database's queue, so the albums are read only after it is
    // idle.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_FALSE(std::filesystem::exists(beach));
    EXPECT_FALSE(InAlbum(keys[0]));
    // What stays on the disk stays in its album.
    EXPECT_TRUE(std::filesystem::exists(stuck / "inside"));
    // The failed deletion must not cost the file its link, or a file still on the disk would drop
    // out of the album.
    EXPECT_TRUE(InAlbum(keys[1]));
}

// A click and an activation run a package file's actions only for the
// package this user installed from that very file; a copy with the same
// uuid, as a contact's download would be, runs nothing.
TEST_F(MainContainerPaneTest, OnlyAnInstalledPackageFileRunsItsActions)
{
    std::vector<std::string> opened;
    const UrlOpener previous = SetUrlOpener([&opened](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    const std::string uuid(32, 'A');
    const auto write = [&](const std::filesystem::path& path) {
        // The file's own name goes into both addresses, so an opened address tells which file and
        // which of its actions ran.
        const std::string name = path.filename().string();
        const std::string ini = "[Action.extract]\nParameter0=\"\"$HOSTDIR$\\" + uuid + "\"\"\nParameter1=\"\"data\"\"\n"
                                "[Action.Click]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"https://click/" + name + "\"\"\n"
                                "[Action.DoubleClick]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"https://double/" + name
                                + "\"\"\n";
        ASSERT_TRUE(tulk::test::WritePackage(path, "\"uuid\": \"" + uuid + "\", \"major\": 1, \"minor\": 0, \"payload\": \"p\", "
                                       "\"script\": " + tulk::test::JsonString(ini)));
    };
    const std::filesystem::path installed = m_home.path() / "mine.ZRP";
    const std::filesystem::path copy = m_home.path() / "peer.ZRP";
    write(installed);
    write(copy);
    std::vector<PackageId> missing;
    // Only the first file is installed. The copy has the same uuid and actions, so the uuid alone
    // cannot tell the two apart.
    ASSERT_EQ(TrevantaScriptedPackage::CPackageManager::GetInstance()->Install(GetClientGuidText(),
                                                                               installed.string().c_str(), missing),
              0);
    m_files.reset(CSelfManagedCollection::Create("OwnFiles"));
    const int mine = m_files->FindId(AddDiskPicture(installed)->GetKey().c_str());
    const int peers = m_files->FindId(AddDiskPicture(copy)->GetKey().c_str());
    ShowAllSelected();

    // Two files with a click and an activation each make four chances to open an address, and just
    // the two of the installed file may do so.
    for (const int id : {mine, peers}) {
        m_pane->OnThumbClick(id);
        m_pane->OnThumbActivate(id);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://click/mine.ZRP", "https://double/mine.ZRP"}));
    EXPECT_EQ(m_pane->GetViewMode(), ViewThumbnails) << "a package file never opens the picture viewer";
    // The package manager is shared by the process, so it is destroyed to keep the installed
    // package out of later tests.
    TrevantaScriptedPackage::CPackageManager::DestroyInstance();
    SetUrlOpener(previous);
}

TEST_F(MainContainerPaneTest, AMoveToAFolderDeletesOnlyTheFilesWhoseCopyStands)
{
    const std::filesystem::path copied = m_home.path() / "copied.jpg";
    const std::filesystem::path kept = m_home.path() / "kept.jpg";
    m_files.reset(CSelfManagedCollection::Create("OwnFiles"));
    std::vector<std::string> keys;
    for (const auto& path : {copied, kept}) {
        std::ofstream(path) << "picture";
        keys.push_back(AddDiskPicture(path)->GetFileRecord()->FileGUID.GetValue());
    }
    ShowAllSelected();
    // The host answers with the first file only, as if the second had not been copied. The pane
    // must go by this answer and not by the selection it handed over.
    m_host.moved = {keys[0]};

    MenuPicker user(CContainerMenuTable::kMoveToFolder);
    m_pane->OnThumbRightClick(m_pane->GetThumbViewer()->GetItemParam(0));
    ASSERT_TRUE(WaitForDatabaseIdle());
    // Both files were offered to the host, so the second stays because of the answer and not
    // because it was left out.
    EXPECT_EQ(m_host.calls.back(), "move to folder 2");
    EXPECT_FALSE(std::filesystem::exists(copied));
    EXPECT_TRUE(std::filesystem::exists(kept)) << "answered No, failed or in its folder: it stays";
}

TEST_F(MainContainerPaneTest, TheBackgroundMenuMarksTheStyleAndSortAndSetsThem)
{
    using M = CContainerMenuTable;
    // The two settings must be registered before they are set or read. Their default of 1 differs
    // from the values set below, so the marks cannot come from the default.
    for (const char* name : {"ThumbStyle", "SortBy"})
        m_user.RegisterDWORD(name, "Application", 1, true);
    m_user.SetDWORD("ThumbStyle", 6, true);
    m_user.SetDWORD("SortBy", 3, true);
    {
        // No collection has been shown yet, so a click on the background opens no menu even though
        // the settings are there.
        MenuPicker user(0);
        m_pane->OnThumbBackgroundMenu();
        EXPECT_FALSE(user.shown) << "the view shows no album";
    }
    ShowOwnFiles({"0001"});
    MenuPicker user(M::kSortCommands[1]);
    m_pane->OnThumbBackgroundMenu();
    ASSERT_TRUE(user.shown);
    // Sort keys count from 1: the stored 3 marks the command at index 2, and picking index 1 asks
    // for 2. Style 6 sits at index 4, so styles do not follow that rule. The sort mark comes first
    // because the menu lists it first.
    EXPECT_EQ(user.checked, (std::vector<int>{M::kSortCommands[2], M::kStyleCommands[4]}));
    EXPECT_FALSE(user.enabled.count(M::kAddFiles)) << "the album is not stored here";
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"sort 2"});
}

// The tips over the view's files read the session: the albums holding one's
// own file, the contact's name for a contact's file.
TEST_F(MainContainerPaneTest, FileTipsNameTheOwnerAndTheAlbumsHoldingTheFile)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumName.SetValue("Beach");
    album.AlbumIsLocal.SetValue(1);
    ASSERT_TRUE(tulk::test::AddAlbumRow(&album, ""));
    ShowOwnFiles({"0001", "0001"});
    // Only file 0 is linked to the album, so the album's name must appear in its tip and be
    // missing from the other.
    ASSERT_TRUE(tulk::test::LinkFileToAlbum(kAlbum, FileKey(0)));
    ASSERT_TRUE(WaitForDatabaseIdle());
    // File 1 is turned into a contact's file in its live record, with an owner who is added as a
    // contact on the next lines.
    Record(1).IsLocalFile.SetValue(0);
    Record(1).OwnerClientGUID.SetValue(kFriend);
    AddContact(kFriend, "0001");
    const std::string own = TipOf(0);
    EXPECT_NE(own.find("Beach"), std::string::npos) << own;
    const std::string friends = TipOf(1);
    EXPECT_NE(friends.find("friend"), std::string::npos) << friends;
    EXPECT_EQ(friends.find("Beach"), std::string::npos) << friends;
}

// A contact's file, shown in an album or among search results, names the
// contact online on the file's computer, whichever account the file was
// recorded under; with nobody online there, the recorded owner.
TEST_F(MainContainerPaneTest, FileTipsNameTheContactOnlineOnTheFilesComputer)
{
    const std::string online(32, 'D');
    const std::string asleep(32, 'E');
    // AddContact sets no computer, so the records are built here: one contact online on the first
    // computer, another offline on the second.
    for (const auto& [guid, name, machine, status] :
         {std::tuple{kFriend, "friend", online, "0001"},
          std::tuple{std::string("D0D00000000000000000000000000003"), "sleeper", asleep, "0000"}}) {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue(name);
        record->MachineGUID.SetValue(machine);
        record->StatusFlag.SetValue(status);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*GetLiveCollection(LiveCollectionSlot::Contacts),
                                                      std::move(record)),
                  0);
    }
    m_files.reset(CSelfManagedCollection::Create("ContactFiles"));
    // The plain pointers pass to m_files as they are added. A search result is among them because
    // it must name its owner in the same way as an album's file.
    const std::vector<std::pair<CLiveThumbObject*, std::string>> files = {
        {new CLiveThumbObject(FileKey(0).c_str()), online},
        {new CLiveThumbObject(FileKey(1).c_str()), asleep},
        {new CSearchResultObject(FileKey(2).c_str()), online}};
    for (std::size_t n = 0; n < files.size(); ++n) {
        // The recorded owner is in no contact list, so the name "friend" can be reached only
        // through the file's computer.
        auto record = FileRecord(static_cast<int>(n), "0001", false, kStranger);
        record->OwnerMachineGUID.SetValue(files[n].second);
        files[n].first->SetFileRecord(record.release());
        ASSERT_GE(m_files->AddObject(files[n].first), 0);
    }
    m_pane->ShowCollection(m_files.get(), true);
    ASSERT_TRUE(Pump([&] { return m_pane->GetThumbViewer()->GetItemCount() == 3; }));

    // File 1 lies on the computer of the offline contact, so the tip falls back to the recorded
    // owner. He is not listed, and the text for an unknown contact is expected.
    const std::string unknown = LoadStringResource(IDS_UNKNOWN_CONTACT).value_or("?");
    for (const auto& [n, owner] : {std::pair{0, std::string("friend")}, std::pair{1, unknown},
                                   std::pair{2, std::string("friend")}}) {
        const std::string tip = TipOf(n);
        // The tags on both sides are part of the search, so the name has to be the whole owner
        // entry and not a piece of some other text.
        EXPECT_NE(tip.find("<b>Owner:</b> " + owner + "<br>"), std::string::npos) << n << ": " << tip;
    }
}

// The member's settings as the windows reach them.
class UserApplication : public tulk::test::NullNetworkApplication {
public:
    explicit UserApplication(CLiveOption& settings) : m_settings(settings) {}
    // Gives out the fixture's own options, so editors that a test adds to them are the ones the
    // menu lists.
    CLiveOption* UserSettings() override { return &m_settings; }

private:
    CLiveOption& m_settings;
};

// Runs the chosen editor as the program's host does; records the default edit.
class EditingHost : public RecordingHost {
public:
    void EditPicture(const std::string& path) override { edited.push_back(path); }
    void EditPictureWith(int firstCommand, int command, const std::string& path) override
    {
        (void)LaunchEditorByCommand(firstCommand, command, path);
    }
    // Filled by the plain "Edit" only; a picture sent to a chosen editor leaves no entry here.
    std::vector<std::string> edited;
};

class EditPictureTest : public MainContainerPaneTest {
protected:
    void SetUp() override
    {
        MainContainerPaneTest::SetUp();
        m_user.RegisterString("DefaultEditor", "Application", "", false);
        m_path = m_home.path() / "edit.jpg";
        // The file has to be on the disk with known content, since the test of the editor compares
        // its size afterwards.
        std::ofstream(m_path) << "before";
        m_files.reset(CSelfManagedCollection::Create("OwnFiles"));
        // The object belongs to m_files. The pointer is good for as long as that collection is
        // neither replaced nor released.
        m_object = AddDiskPicture(m_path);
        ShowAllSelected();
    }

    // Picks the command in the picture's menu; answers the menu's commands.
    std::map<int, bool> Pick(int command)
    {
        // The picker lasts for this one menu. Its map is copied into the result, so the commands
        // can still be checked after the previous runner is back.
        MenuPicker user(command);
        m_pane->OnThumbRightClick(m_pane->GetThumbViewer()->GetItemParam(0));
        return user.enabled;
    }
    void Edit() { (void)Pick(CContainerMenuTable::kEdit); }
    IContainerPaneHost& PaneHost() override { return m_editing; }

    // A member of the derived fixture is destroyed before those of the base, yet the pane refers
    // to it. That holds because the base's TearDown drops the pane first.
    EditingHost m_editing;

    UserApplication m_application{m_user};
    // Declared after the application it makes current, so the scope ends before the application is
    // destroyed.
    CurrentInstance<INetworkApplication>::Scope m_applicationCurrent{m_application};
    std::filesystem::path m_path;
    const CLiveThumbObject* m_object = nullptr;
};

// With editors set up, "Edit With" lists them in place of "Edit"; the
// chosen one gets the picture, which is watched: what the editor writes
// comes back into the file's record.
TEST_F(EditPictureTest, AnEditedPictureIsReadAgain)
{
    // An editor that appends to the file; a record tells a changed file by
    // its time to the second, so the edit is dated later than the first look.
    const std::filesystem::path editor = m_home.path() / "append editor";
    // The script gets the picture's path as its first argument, appends to the file and then sets
    // its time five seconds ahead.
    std::ofstream(editor) << "#!/bin/sh\nprintf ' and after the edit' >> \"$1\"\ntouch -d '5 seconds' \"$1\"\n";
    // Without the right to execute, the script could not be started as an editor.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    ASSERT_TRUE(AddEditorIfPresent(m_user, "/bin/true"));
    ASSERT_TRUE(AddEditorIfPresent(m_user, editor.string())); // listed after "true": names descending
    // The editors take consecutive ids in the order listed. "true" has the first id, so adding 1
    // picks the script.
    const std::map<int, bool> commands = Pick(kEditorsFirstCommandId + 1);
    EXPECT_EQ(commands.count(CContainerMenuTable::kEdit), 0U);
    EXPECT_EQ(commands.count(kEditorsFirstCommandId), 1U);
    // "before" has 6 characters and the appended text 19, so the record must come to show 25. The
    // old size could not pass by chance.
    const auto size = static_cast<std::int64_t>(std::string("before and after the edit").size());
    // The editor runs as a process of its own and the change is noticed later, so events are
    // handled until the record follows.
    EXPECT_TRUE(Pump([&] { return m_object->GetFileRecord()->Size.GetValue() == size; }));
}

// Without any editor "Edit" goes to the host with the picture's path; the
// program's host asks for an editor (its own tests show that).
TEST_F(EditPictureTest, EditHandsThePicturesPathToTheHost)
{
    Edit();
    // Exactly one path is expected, the real one on the disk, which the pane has to find from the
    // GUIDs in the file's record.
    EXPECT_EQ(m_editing.edited, std::vector<std::string>{m_path.string()});
}

} // namespace main_container_pane_test
