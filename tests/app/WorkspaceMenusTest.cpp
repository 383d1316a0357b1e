/*
 * Drives the workspace buttons of the real main window on a temporary profile, with a collection
 * of search results shown in the thumbnail view. Popup menus, message boxes and the folder chooser
 * go through replaceable runners, so a click returns at once and the test can see what was offered
 * and choose a command. The tests then check the effects in the stored settings, the blocked
 * contacts, the listed results and the state of the buttons. The fixture builds session, settings,
 * collections and frame in that order, and takes them down with the frame first.
 */
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/SettingsSchema.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/DocumentOpener.h"
#include "app/services/MainWindowIds.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/SearchResultObject.h"
#include "imaging/UserSession.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/NullFrameHost.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace tulk::test {
namespace workspace_menus_test {

// Stored as the client GUID in the user settings, which is what makes a hit with this owner count
// as one of the user's own files.
const std::string kOwn(32, '8');
const std::string kFriend = "B0B00000000000000000000000000001";
const std::string kStranger = "C0C00000000000000000000000000002";
const std::string kBlockedBefore = "D0D00000000000000000000000000003";
const std::string kSearchAlbum = "5EA5C000000000000000000000000001";

// The menu as the member sees it: each item's check mark and state, by
// command id; the member then picks `choice` (nothing when it is 0).
class MenuMember {
public:
    MenuMember()
    {
        // The runner takes the place of showing the popup, so a click on a menu button comes back
        // with the chosen action without waiting for input.
        m_previous = SetPopupMenuRunner([this](QMenu& popup, QPoint) { return Pick(popup); });
    }
    // Putting the earlier runner back lets these objects nest and follow one another, and stops
    // the menu code from calling into a destroyed object.
    ~MenuMember() { (void)SetPopupMenuRunner(m_previous); }
    // The installed callback holds this object's address, so a copy would not be the one receiving
    // the menus, yet would restore the runner a second time.
    MenuMember(const MenuMember&) = delete;
    MenuMember& operator=(const MenuMember&) = delete;

    int choice = 0;
    std::set<int> checked;
    std::set<int> disabled;
    int shown = 0;

private:
    QAction* Pick(QMenu& popup)
    {
        // The count runs on over the object's life, while the two sets are emptied so that they
        // describe the latest menu alone. The choice also stays set until the test changes it.
        ++shown;
        checked.clear();
        disabled.clear();
        return Walk(popup);
    }
    QAction* Walk(QMenu& menu)
    {
        QAction* picked = nullptr;
        for (QAction* action : menu.actions()) {
            // An item that opens a submenu is only a way in: its own check mark and state are not
            // recorded, and the search goes on among its items.
            if (action->menu() != nullptr) {
                if (QAction* inner = Walk(*action->menu()))
                    picked = inner;
                continue;
            }
            const int id = action->data().toInt();
            if (action->isChecked())
                checked.insert(id);
            if (!action->isEnabled())
                disabled.insert(id);
            // Items without a command id read as 0, as does an unset choice. Without the first
            // test, a member who only looks would pick such an item.
            if (id != 0 && id == choice)
                picked = action;
        }
        return picked;
    }
    PopupMenuRunner m_previous;
};

// The folder chooser of "Set Directory...": only seen, cancelled.
class ChooserSeen : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        if (dynamic_cast<CShellBrowseDlg*>(&dialog) != nullptr)
            ++choosers;
        // Every dialog is cancelled, whatever its type, so none can wait for input. Only folder
        // choosers are counted.
        return IDCANCEL;
    }
    int choosers = 0;
};

// The program's main window on a real profile with the session's search
// results in its thumbnail view: the workspace's buttons as the member
// clicks them.
class WorkspaceMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process, so an existing one is used as it is. The
        // platform has to be set before the object is made, because Qt reads it at construction,
        // and "offscreen" needs no display.
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        const std::filesystem::path profile = m_home.path() / "profile";
        std::filesystem::create_directories(profile);
        m_session = CUserSession::Open(profile.string());
        ASSERT_NE(m_session, nullptr);
        InitBlockedContactCache(); // as the session's start does
        ASSERT_TRUE(CreateLiveCollections());
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\WorkspaceMenusTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\WorkspaceMenusTest\\Global", nullptr));
        RegisterUserSettingsSchema(m_user);
        m_user.SetString("ClientGUID", kOwn, false);
        m_user.SetString("LocalClientGUID", kOwn, false);
        m_user.SetDWORD("AutoLogin", 0, false);
        // The frame and its panes are created further down, so the settings and the current
        // network application are put in place before them.
        SetServiceSettings(&m_global, &m_user);
        m_applicationScope = std::make_unique<CurrentInstance<INetworkApplication>::Scope>(m_application);
        // A search album: its files, and its album among the session's search results.
        m_results.reset(CSelfManagedCollection::Create(kSearchAlbum.c_str()));
        auto album = std::make_unique<CT_AlbumInfo>();
        album->AlbumGUID.SetValue(kSearchAlbum);
        album->AlbumName.SetValue("beach - Project Tulk Network");
        ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::SearchResults),
                                                    std::move(album)),
                  0);
        // Message boxes are recorded by their text and not shown, so a test can compare the exact
        // wording and the number of messages.
        SetMessageDlgRunner([this](CMessageDlg& dialog) { m_messages.push_back(dialog.MessageText().toStdString()); });
        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, nullptr, m_clock);
        ASSERT_TRUE(m_frame->Create(true));
        QApplication::processEvents();
        ASSERT_NE(m_frame->Workspace(), nullptr);
        ASSERT_NE(m_frame->ContainerPane(), nullptr);
    }

    void TearDown() override
    {
        // The view lets go of the results before the frame and then the collection are destroyed.
        // The checks for null matter because TearDown also runs when SetUp stopped at a failed
        // assertion, possibly before the frame existed.
        if (m_frame && m_frame->ContainerPane() != nullptr)
            m_frame->ContainerPane()->ShowCollection(nullptr, true);
        m_frame.reset();
        m_results.reset();
        m_applicationScope.reset();
        SetMessageDlgRunner({});
        SetServiceSettings(nullptr, nullptr);
        ReleaseLiveCollections();
        m_session.reset();
    }

    CWorkspacePane& Workspace() const { return *m_frame->Workspace(); }
    CThumbViewer& Thumbs() const { return *m_frame->ContainerPane()->GetThumbViewer(); }
    CBaseCollection& Results() const { return *m_results; }

    // A search hit of the owner's, listed in the session's search results.
    void AddResult(const std::string& fileGuid, const std::string& owner)
    {
        auto* object = new CSearchResultObject(fileGuid.c_str());
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(fileGuid);
        record->OwnerClientGUID.SetValue(owner);
        record->Name.SetValue("hit.jpg");
        // The unique_ptr gives the record up here, so from this point it belongs to the search
        // result object.
        object->AttachRecord(record.release());
        ASSERT_GE(Results().AddObject(object), 0);
    }

    static void AddConfirmedContact(const std::string& guid)
    {
        CT_ContactBaseInfo contact;
        contact.UserGUID.SetValue(guid);
        contact.Username.SetValue("friend");
        // "0003" is the relation that the workspace treats as a confirmed contact. The hint about
        // contacts' files in the test below depends on it.
        contact.ThemToMeTypeFlag.SetValue("0003");
        ASSERT_EQ(DB_AddRecord(&contact), 1);
    }

    // The results shown, and the files of the keys selected.
    void ShowResults(const std::vector<std::string>& selected)
    {
        m_frame->ContainerPane()->ShowCollection(&Results(), true);
        // The view fills while events are processed, so its rows can be trusted for the selection
        // only once their number equals that of the collection.
        ASSERT_TRUE(WaitFor([&] {
            QApplication::processEvents();
            return Thumbs().GetItemCount() == Results().GetCount();
        }));
        Thumbs().DeselectAll();
        for (const std::string& key : selected) {
            const int id = Results().FindId(key.c_str());
            for (int row = 0; row < Thumbs().GetItemCount(); ++row) {
                // Rows are matched by the collection id they carry and not by position, because
                // the view may sort its items differently from the collection.
                if (Thumbs().GetItemParam(row) == id)
                    Thumbs().selectionModel()->select(Thumbs().model()->index(row, 0), QItemSelectionModel::Select);
            }
        }
    }

    void Filter(int command)
    {
        MenuMember member;
        member.choice = command;
        // click() calls its handlers directly, so the menu has been answered and the command has
        // run by the time the next line checks that exactly one menu appeared.
        Workspace().Button(IDC_FILTER_BUTTON)->click();
        EXPECT_EQ(member.shown, 1);
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> keys;
        Results().GetKeyList(keys);
        // Sorted so that the comparisons do not depend on the collection's order. The test GUIDs
        // repeat one digit, so the one made of 1s comes before the one made of 5s.
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::uint32_t Number(const char* name)
    {
        // Starts at 0, so a missing setting gives a defined value along with the failed
        // expectation.
        std::uint32_t value = 0;
        EXPECT_TRUE(m_user.GetDWORD(name, value));
        return value;
    }

    // QApplication keeps a reference to the count and uses the argument array for its whole life,
    // so these are members declared ahead of it and outlive it.
    int m_argc = 1;
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_home;
    std::unique_ptr<CUserSession> m_session;
    CLiveOption m_user;
    CLiveOption m_global;
    CNetworkApplication m_application;
    std::unique_ptr<CurrentInstance<INetworkApplication>::Scope> m_applicationScope;
    std::unique_ptr<CSelfManagedCollection> m_results;
    NullFrameHost m_host;
    FakeClock m_clock;
    std::vector<std::string> m_messages;
    std::unique_ptr<CVadroFrame> m_frame;
};

// The settings menu marks the stored choices and stores the one picked; the
// download folder items reach the folder chooser and the desktop's opener.
TEST_F(WorkspaceMenusTest, TheSettingsMenuShowsAndStoresTheViewSettings)
{
    // The starting values differ from what the cases below store, so a menu command that did
    // nothing would be noticed.
    m_user.SetDWORD("ThumbStyle", 3, false);
    m_user.SetDWORD("DefaultDownloadSize", 1, false);
    m_user.SetDWORD("DefaultLocalPreview", 0, false);
    const std::filesystem::path downloads = m_home.path() / "Downloads";
    std::filesystem::create_directories(downloads);
    m_user.SetString("DownloadDirectory", downloads.string(), false);
    AddResult(std::string(32, '1'), kStranger);
    ShowResults({}); // thumbnails to size
    ChooserSeen chooser;
    const CurrentInstance<IModalRunner>::Scope chooserScope{chooser};
    std::vector<std::string> opened;
    const DocumentOpener previous = SetDocumentOpener([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });

    struct Case {
        int command;
        const char* setting;
        std::uint32_t stored;
    };
    // The order matters, as later cases overwrite earlier ones: the local preview goes from 0 to 1
    // to 3 and the style from 3 to 4 to 6. The last values are what the check marks are compared
    // with afterwards.
    const Case cases[] = {
        {10176, "DefaultLocalPreview", 1}, {10154, "DefaultLocalPreview", 3}, {10175, "DefaultDownloadSize", 2},
        {2017, "SortBy", 2},               {2099, "ThumbStyle", 4},           {10389, "ThumbStyle", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        MenuMember member;
        member.choice = c.command;
        Workspace().Button(IDC_SETTINGS_BUTTON)->click();
        EXPECT_EQ(Number(c.setting), c.stored);
    }
    MenuMember look;
    Workspace().Button(IDC_SETTINGS_BUTTON)->click();
    // SortBy is 2 by now, but its command 2017 is not among the checked items: the menu marks the
    // style, the download size and the local preview only.
    EXPECT_EQ(look.checked, (std::set<int>{10389, 10175, 10154})) << "style 6, remote large, local original";
    EXPECT_TRUE(look.disabled.empty());

    look.choice = 10178;
    Workspace().Button(IDC_SETTINGS_BUTTON)->click();
    EXPECT_EQ(chooser.choosers, 1);
    look.choice = 10397;
    Workspace().Button(IDC_SETTINGS_BUTTON)->click();
    EXPECT_EQ(opened, std::vector<std::string>{downloads.string()});

    // A web page has no thumbnails to size; the other items still work.
    m_frame->ContainerPane()->SetViewMode(ViewHtml);
    look.choice = 2020;
    Workspace().Button(IDC_SETTINGS_BUTTON)->click();
    EXPECT_EQ(look.disabled, (std::set<int>{2101, 2100, 2098, 2099, 10389}));
    // The value was 2 before, so 3 shows that command 2020 really ran while the size items were
    // disabled.
    EXPECT_EQ(Number("SortBy"), 3u);
    (void)SetDocumentOpener(previous);
}

// A selection with one of the user's own hits refuses both filters; the
// owners' filter blocks the selected strangers and drops every listed file
// of a blocked owner; discarding drops only the selection.
TEST_F(WorkspaceMenusTest, TheFilterMenuIgnoresOwnersAndDiscardsFiles)
{
    const std::string own(32, '1');
    const std::string strangers[] = {std::string(32, '2'), std::string(32, '3')};
    const std::string blockedBefore(32, '4');
    const std::string friends(32, '5');
    AddResult(own, kOwn);
    AddResult(strangers[0], kStranger);
    AddResult(strangers[1], kStranger);
    AddResult(blockedBefore, kBlockedBefore);
    AddResult(friends, kFriend);
    // Blocking someone directly in the database does not touch the open results, so the list taken
    // next still holds all five hits.
    ASSERT_EQ(DB_AddBlockedContact(kBlockedBefore, "eve"), 1);
    const std::vector<std::string> all = Listed();

    ShowResults({strangers[0], own});
    for (const int command : {CWorkspacePane::kIgnoreOwnersCommand, CWorkspacePane::kDiscardFilesCommand}) {
        SCOPED_TRACE(command);
        Filter(command);
        // Exactly one message for each command, and the list stays whole: a single own file
        // refuses the entire selection, not just that file.
        EXPECT_EQ(m_messages, std::vector<std::string>{"The selection includes your own files!"});
        EXPECT_EQ(Listed(), all);
        m_messages.clear();
    }
    EXPECT_EQ(DB_IsBlockedContact(kStranger), 0);

    ShowResults({strangers[0]});
    Filter(CWorkspacePane::kIgnoreOwnersCommand);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(DB_IsBlockedContact(kStranger), 1);
    // Only one hit was selected, yet three of the five go: both files of the stranger and the one
    // whose owner was blocked earlier.
    EXPECT_EQ(Listed(), (std::vector<std::string>{own, friends})) << "the other file of the owner, and the one "
                                                                     "blocked before, go too";

    ShowResults({friends});
    Filter(CWorkspacePane::kDiscardFilesCommand);
    EXPECT_EQ(Listed(), std::vector<std::string>{own});
    EXPECT_EQ(DB_IsBlockedContact(kFriend), 0);
}

// A confirmed contact's file first in the selection shows the hint and then
// blocks the owners of every selected hit.
TEST_F(WorkspaceMenusTest, IgnoringAContactsFileHintsAndStillBlocks)
{
    const std::string friends(32, '5');
    const std::string stranger(32, '2');
    AddConfirmedContact(kFriend);
    AddResult(friends, kFriend);
    AddResult(stranger, kStranger);
    ShowResults({friends, stranger});
    // Asked directly, the check returns true although it shows the hint, so the message is advice
    // and does not stop the command.
    EXPECT_TRUE(Workspace().CanIgnoreOwners({friends, stranger}));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "The selection contains one or more files belonging to your contacts.  Consider deleting the contact.");
    EXPECT_TRUE(Workspace().CanDiscardFiles({friends, stranger})) << "no contact hint for discarding";
    EXPECT_EQ(m_messages.size(), 1u);
    m_messages.clear();

    Filter(CWorkspacePane::kIgnoreOwnersCommand);
    // The list was cleared just before, so this one message comes from the command itself, which
    // makes the same check again.
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(DB_IsBlockedContact(kFriend), 1);
    EXPECT_EQ(DB_IsBlockedContact(kStranger), 1);
    EXPECT_TRUE(Listed().empty());
}

// The application's idle step reaches the workspace: the buttons follow the
// thumbnail view's selection.
TEST_F(WorkspaceMenusTest, TheFramesIdleStepUpdatesTheWorkspaceButtons)
{
    const std::string stranger(32, '2');
    AddResult(stranger, kStranger);
    ShowResults({stranger});
    // Switched off by hand first, so that finding them enabled afterwards can only be the work of
    // the idle step.
    for (const int id : {IDC_DOWNLOAD_BUTTON, IDC_FILTER_BUTTON, IDC_SETTINGS_BUTTON})
        Workspace().Button(id)->setEnabled(false);
    EXPECT_FALSE(m_frame->OnIdle(0)) << "asks for no more idle time";
    EXPECT_TRUE(Workspace().Button(IDC_DOWNLOAD_BUTTON)->isEnabled());
    EXPECT_TRUE(Workspace().Button(IDC_FILTER_BUTTON)->isEnabled());
    EXPECT_TRUE(Workspace().Button(IDC_SETTINGS_BUTTON)->isEnabled());
    // Without a selection, download and filter have nothing to act on, and the next idle step must
    // disable them again.
    Thumbs().DeselectAll();
    (void)m_frame->OnIdle(1);
    EXPECT_FALSE(Workspace().Button(IDC_DOWNLOAD_BUTTON)->isEnabled());
    EXPECT_FALSE(Workspace().Button(IDC_FILTER_BUTTON)->isEnabled());
}

// A pre-populated album's single picture takes the view's width: the
// spacing follows every resize of the workspace.
TEST_F(WorkspaceMenusTest, ThePrePopulatedPictureFollowsTheWorkspacesWidth)
{
    m_frame->showNormal();
    CRenderBase* const before = Thumbs().GetRenderer();
    // The renderer is swapped for the pre-populated one only for the measurements, and the earlier
    // one is put back at the end of the test.
    Thumbs().SetRenderer(GetPreRenderer());
    const auto spacingAt = [this](int width) {
        m_frame->resize(width, 700);
        // The resize reaches the view through events, so both widths are read only after these
        // have been handled.
        QApplication::processEvents();
        return std::pair(Thumbs().gridSize().width(), Thumbs().viewport()->width());
    };
    const auto [narrowGrid, narrowView] = spacingAt(900);
    const auto [wideGrid, wideView] = spacingAt(1300);
    ASSERT_GT(wideView, narrowView);
    // Comparing the growth and not the widths themselves cancels any fixed margin between cell and
    // view: if the view gains 400 pixels, the spacing must gain 400 too. The assertion above rules
    // out a pass in which neither changed.
    EXPECT_EQ(wideGrid - narrowGrid, wideView - narrowView);
    Thumbs().SetRenderer(before);
}

} // namespace workspace_menus_test
} // namespace tulk::test
