#include "app/AppWatchedFolderHost.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameContainerHost.h"
#include "app/FrameCommandIds.h"
#include "app/FrameHost.h"
#include "app/SettingsSchema.h"
#include "app/services/ItemViewerOpener.h"
#include "app/services/windows/MyListBoxEx.h"
#include "app/VadroFrame.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/WFDispatch.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "tests/support/BmpFile.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingTranscoder.h"
#include "tests/support/WatchedFolderWorker.h"
#include "tests/support/windows/PumpUntil.h"
#include "ui/account/viewers/windows/ViewDlg.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/ScanAlbumDlg.h"
#include "ui/albums/windows/ScanAlbumOptionsDlg.h"
#include "ui/albums/windows/WatchedDlg20.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/InPlaceButton.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/ListSelectHeader.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/ShellTreeCtrl.h"
#include "tests/support/windows/NullFrameHost.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {
namespace frame_folder_scans_test {

const std::string kMachine(32, '9');
const std::string kClient(32, '8');
const std::string kTreeRoot(32, '0');

// The member at the instant album builder: picks the folder in the options
// window and starts; the progress window runs until the scan closes it. In
// the watched-folder window the member starts a new line, picks the folder
// in the chooser that the line's browse button opens and presses OK; the
// album's file browser is cancelled.
class MemberAtTheScan : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        parents.push_back(dialog.parentWidget());
        if (auto* const browser = dynamic_cast<CAlbumFileSelectDlg*>(&dialog)) {
            opened.emplace_back("album files");
            if (inBrowser) {
                // As the modal loop shows it: the first show sets it up.
                browser->show();
                inBrowser(*browser);
                browser->reject();
            }
            return IDCANCEL;
        }
        dialog.InitDialog();
        if (auto* const viewer = dynamic_cast<CViewDlg*>(&dialog)) {
            opened.emplace_back("viewer");
            viewed.push_back(viewer->GetRecord().Name.GetValue());
            return IDCANCEL;
        }
        if (dynamic_cast<CScanAlbumOptionsDlg*>(&dialog) != nullptr) {
            opened.emplace_back("options");
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_SCAN_FOLDER_EDIT))->setText(QString::fromStdString(folder));
            if (inOptions)
                inOptions(dialog);
            (void)dialog.OnCommand(IDOK);
        } else if (dynamic_cast<CScanAlbumDlg*>(&dialog) != nullptr) {
            opened.emplace_back("progress");
            dialog.show();
            if (inProgress)
                inProgress(dialog);
            if (!PumpUntil([&dialog] { return !dialog.isVisible(); }))
                return IDCANCEL;
        } else if (dynamic_cast<CWatchedDlg20*>(&dialog) != nullptr) {
            // "New" above the list starts a line; its "..." button opens
            // the folder chooser; Enter keeps the folder chosen.
            opened.emplace_back("watched");
            dialog.show();
            auto* const bar = static_cast<CListSelectHeader*>(GetDlgItem(dialog, IDC_WATCHED_BAR));
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const QPointF at = bar->GetButtonRect(CListSelectHeader::New).center();
                QMouseEvent click(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(bar, &click);
            }
            auto* const list = static_cast<CMyListBoxEx*>(GetDlgItem(dialog, IDC_WATCHED_LIST));
            EXPECT_TRUE(list->GetButton()->isVisible()) << "the new line's browse button";
            list->GetButton()->click();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(list->GetEdit(), &enter);
            (void)dialog.OnCommand(IDOK);
        } else if (auto* const chooser = dynamic_cast<CShellBrowseDlg*>(&dialog)) {
            opened.emplace_back("chooser");
            EXPECT_TRUE(chooser->Tree()->SelectPath(QString::fromStdString(folder)));
            (void)chooser->OnCommand(IDOK);
        } else {
            opened.emplace_back("unexpected");
            dialog.reject();
        }
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    std::string folder;
    std::vector<std::string> opened;
    std::vector<QWidget*> parents;
    // What the member does in the album's file browser, when anything.
    std::function<void(CAlbumFileSelectDlg&)> inBrowser;
    // What the member does in the scan's options window before the start,
    // and in its progress window once it shows, when anything.
    std::function<void(CVadroDlg&)> inOptions;
    std::function<void(CVadroDlg&)> inProgress;
    // The files the item viewer opened on.
    std::vector<std::string> viewed;
};

// Counts the frame's requests to watch the watched folders.
class WatchingHost : public tulk::test::NullFrameHost {
public:
    void RegisterWatchedFolderNotifications(platform::MessageTargetRef /*target*/, std::uint32_t /*message*/) override
    {
        ++registrations;
    }
    int registrations = 0;
};

// The main window on a real profile: the member's settings as the program
// registers them, the session's identity, and the own albums' collection.
class FrameFolderScansTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        DispatchFixture::SetUp();
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\FrameFolderScansTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\FrameFolderScansTest\\Global", nullptr));
        RegisterUserSettingsSchema(m_user);
        m_user.SetString("MachineGUID", kMachine, false);
        m_user.SetString("LocalClientGUID", kClient, false);
        m_user.SetDWORD("AutoLogin", 0, false);
        m_user.SetDWORD("ImageSelectMinSize", 0, false);
        SetServiceSettings(&m_global, &m_user);
        m_app = std::make_unique<CNetworkApplication>();
        m_appScope = std::make_unique<CurrentInstance<INetworkApplication>::Scope>(*m_app);
        LocalAlbumCollection.store(m_albums.get());
    }

    void TearDown() override
    {
        m_frame.reset();
        LocalAlbumCollection.store(nullptr);
        m_appScope.reset();
        m_app.reset();
        SetServiceSettings(nullptr, nullptr);
        DispatchFixture::TearDown();
    }

    CVadroFrame& MakeFrame()
    {
        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, nullptr, m_clock);
        m_frame->SetFrameServices(m_services);
        EXPECT_TRUE(m_frame->Create(true));
        QCoreApplication::processEvents();
        return *m_frame;
    }

    // The member's own album of the name below the parent, empty when none.
    static std::string OwnAlbum(const std::string& parent, const std::string& name)
    {
        CT_AlbumInfo album;
        CGetOwnChildAlbumByNameCmd read(kClient, kMachine, parent, name, &album);
        EXPECT_TRUE(RunDbCommandNow(read));
        return album.AlbumGUID.GetValue();
    }

    static int Files(const std::string& album)
    {
        const CT_AlbumToFiles row;
        return DB_CountDBMatches(&row, &row.AlbumGUID, album);
    }

    int m_argc = 1;
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    CLiveOption m_user;
    CLiveOption m_global;
    std::unique_ptr<CNetworkApplication> m_app;
    std::unique_ptr<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    CAppWatchedFolderHost m_session{m_user};
    CurrentInstance<IWatchedFolderHost>::Scope m_sessionScope{m_session};
    const std::unique_ptr<CSelfManagedCollection> m_albums{CSelfManagedCollection::Create("OwnAlbums")};
    MemberAtTheScan m_member;
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
    WatchingHost m_host;
    FakeClock m_clock;
    CRelayConnectionStatus m_connections {m_host};
    CDefaultFrameServices m_services{GetUiTheme(), m_connections};
    CurrentInstance<IItemViewerOpener>::Scope m_viewerScope{m_services};
    std::unique_ptr<CVadroFrame> m_frame;
};

TEST_F(FrameFolderScansTest, TheFramesCommandScansAFolderTreeIntoAlbumsAndSubAlbums)
{
    // Trip: one picture; Trip/Day 1: two; Trip/Empty/Deeper: one, so that
    // Empty gets an album of its own only to hold Deeper's.
    const std::filesystem::path trip = m_home.path() / "Trip";
    std::filesystem::create_directories(trip / "Day 1");
    std::filesystem::create_directories(trip / "Empty" / "Deeper");
    ASSERT_TRUE(WriteBmp((trip / "start.bmp").string(), 8, 6));
    ASSERT_TRUE(WriteBmp((trip / "Day 1" / "a.bmp").string(), 8, 6));
    ASSERT_TRUE(WriteBmp((trip / "Day 1" / "b.bmp").string(), 6, 8));
    ASSERT_TRUE(WriteBmp((trip / "Empty" / "Deeper" / "c.bmp").string(), 5, 5));
    m_member.folder = trip.string();

    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(frame.OnCommand(ID_INSTANT_ALBUMS));

    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"options", "progress"}));
    for (QWidget* parent : m_member.parents)
        EXPECT_EQ(parent, &frame);
    const std::string top = OwnAlbum(kTreeRoot, "Trip");
    ASSERT_FALSE(top.empty());
    const std::string day = OwnAlbum(top, "Day 1");
    const std::string empty = OwnAlbum(top, "Empty");
    ASSERT_FALSE(day.empty());
    ASSERT_FALSE(empty.empty());
    const std::string deeper = OwnAlbum(empty, "Deeper");
    ASSERT_FALSE(deeper.empty());
    EXPECT_EQ(OwnAlbum(kTreeRoot, "Day 1"), "") << "sub-folders make sub-albums";
    EXPECT_EQ(Files(top), 1);
    EXPECT_EQ(Files(day), 2);
    EXPECT_EQ(Files(empty), 0);
    EXPECT_EQ(Files(deeper), 1);
    std::string saved;
    ASSERT_TRUE(m_user.GetStdString("LastAlbumScanFolder", saved));
    EXPECT_EQ(saved, trip.string());

    // The same command again finds the albums and adds nothing.
    m_member.opened.clear();
    ASSERT_TRUE(frame.OnCommand(ID_INSTANT_ALBUMS));
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"options", "progress"}));
    EXPECT_EQ(OwnAlbum(kTreeRoot, "Trip"), top);
    const CT_AlbumInfo row;
    EXPECT_EQ(DB_CountDBMatches(&row, &row.AlbumName, "Trip"), 1);
    EXPECT_EQ(Files(day), 2);
}

TEST_F(FrameFolderScansTest, TheWatchedFoldersCommandStoresTheFolderAndTheSessionWatchesIt)
{
    const std::filesystem::path camera = m_home.path() / "Camera";
    std::filesystem::create_directories(camera);
    m_member.folder = camera.string();
    CVadroFrame& frame = MakeFrame();
    const int before = m_host.registrations; // the start's own request
    ASSERT_TRUE(m_session.WatchedFolders().FolderGuids().empty());

    ASSERT_TRUE(frame.OnCommand(ID_WATCHED_FOLDERS));
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"watched", "chooser"}));
    EXPECT_FALSE(OwnAlbum(kTreeRoot, "Camera").empty());
    // The session's list, which changes are checked against, holds the folder
    // now, and the watches were asked to follow.
    EXPECT_EQ(m_session.WatchedFolders().FolderGuids().size(), 1U);
    EXPECT_EQ(m_host.registrations, before + 1);
}

TEST_F(FrameFolderScansTest, TheThumbnailViewsAddFilesOpensTheAlbumsFileBrowserOverTheFrame)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(std::string(32, 'A'));
    album.AlbumName.SetValue("Trip");
    ASSERT_EQ(DB_AddRecord(&album), 1);
    CVadroFrame& frame = MakeFrame();
    m_member.parents.clear();
    // The host the main container pane asks, as the frame makes it.
    CFrameContainerHost host(frame);
    host.AddFilesToAlbum(album.AlbumGUID.GetValue());
    EXPECT_EQ(m_member.opened, std::vector<std::string>{"album files"});
    EXPECT_EQ(m_member.parents, std::vector<QWidget*>{&frame});
}

// "Add Files..." opens the album's file browser at its own size: both lists
// have the room for a row of thumbnails, and "View", a double click in a
// list and the list's menu open the files in the item viewer.
TEST_F(FrameFolderScansTest, TheAlbumsFileBrowserShowsBothListsAndViewsFilesInTheItemViewer)
{
    const std::filesystem::path harbour = m_home.path() / "Harbour";
    std::filesystem::create_directories(harbour);
    ASSERT_TRUE(WriteBmp((harbour / "b.bmp").string(), 8, 6));
    ASSERT_TRUE(WriteBmp((harbour / "a.bmp").string(), 6, 8));
    m_user.SetString("LastAlbumBrowsedFolder", harbour.string(), false);
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(std::string(32, 'A'));
    album.AlbumName.SetValue("Harbour");
    ASSERT_EQ(DB_AddRecord(&album), 1);
    CVadroFrame& frame = MakeFrame();
    m_member.inBrowser = [this](CAlbumFileSelectDlg& browser) {
        CThumbCtrl& folder = *browser.FolderList();
        CThumbCtrl& files = *browser.AlbumList();
        ASSERT_TRUE(PumpUntil([&folder] { return folder.GetItemCount() == 2; }));
        const int row = files.GetRenderer()->GetItemHeight();
        // At its own size, and at the size a member's screen gave it.
        for (const QSize size : {browser.size(), QSize(807, 635)}) {
            browser.resize(size);
            QApplication::processEvents();
            EXPECT_GE(files.viewport()->height(), row) << "the album's files have a row at " << size.width();
            EXPECT_GE(folder.viewport()->height(), row) << size.width();
        }

        folder.SelectAll();
        browser.UpdateDialogControls(false);
        auto* const view = qobject_cast<QAbstractButton*>(GetDlgItem(browser, CAlbumFileSelectDlg::kViewFolderId));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible() && view->isEnabled());
        view->click();
        EXPECT_EQ(m_member.viewed, std::vector<std::string>{"a.bmp"}) << "from the first of the selection";

        (void)browser.OnCommand(CAlbumFileSelectDlg::kAddAllId);
        ASSERT_TRUE(PumpUntil([&files] { return files.GetItemCount() == 2; }));
        const QPoint second = files.visualRect(files.model()->index(1, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, second, files.viewport()->mapToGlobal(second), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(files.viewport(), &press);
        QMouseEvent twice(QEvent::MouseButtonDblClick, second, files.viewport()->mapToGlobal(second), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(files.viewport(), &twice);
        EXPECT_EQ(m_member.viewed, (std::vector<std::string>{"a.bmp", "b.bmp"})) << "a double click in the album";

        const PopupMenuRunner previous = SetPopupMenuRunner([](QMenu& popup, QPoint) -> QAction* {
            for (QAction* action : popup.actions()) {
                if (action->text() == QStringLiteral("View"))
                    return action->isEnabled() ? action : nullptr;
            }
            return nullptr;
        });
        const QPoint at = files.geometry().center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, browser.mapToGlobal(at));
        QObject& target = browser;
        (void)target.event(&menu);
        (void)SetPopupMenuRunner(previous);
        EXPECT_EQ(m_member.viewed, (std::vector<std::string>{"a.bmp", "b.bmp", "b.bmp"})) << "the album list's menu";
    };
    CFrameContainerHost host(frame);
    host.AddFilesToAlbum(album.AlbumGUID.GetValue());
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"album files", "viewer", "viewer", "viewer"}));
}

// The options window shows its three pictures, the rating's following the
// adult box; the progress window can be minimised, and the main window goes
// with it and brings it back.
TEST_F(FrameFolderScansTest, TheScanWindowsShowTheirPicturesAndMinimiseTogetherWithTheMainWindow)
{
    const std::filesystem::path trip = m_home.path() / "Trip";
    std::filesystem::create_directories(trip);
    ASSERT_TRUE(WriteBmp((trip / "start.bmp").string(), 8, 6));
    m_member.folder = trip.string();
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    QApplication::processEvents();
    std::vector<QSize> pictures;
    bool ratingFollowsTheBox = false;
    m_member.inOptions = [&](CVadroDlg& options) {
        // The scan waits for the database until the progress window was tried.
        Hold();
        for (const int id : {IDC_ALBUM_RATING, IDC_CONTACTS_PICTURE, IDC_GROUPS_PICTURE}) {
            const auto* const picture = dynamic_cast<CBitmapStatic*>(GetDlgItem(options, id));
            pictures.push_back(picture != nullptr && !picture->pixmap().isNull() ? picture->size() : QSize());
        }
        const auto* const rating = dynamic_cast<CBitmapStatic*>(GetDlgItem(options, IDC_ALBUM_RATING));
        auto* const adult = qobject_cast<QAbstractButton*>(GetDlgItem(options, IDC_ALBUM_ADULT));
        if (rating == nullptr || adult == nullptr)
            return;
        const qint64 general = rating->pixmap().cacheKey();
        adult->click();
        const qint64 marked = rating->pixmap().cacheKey();
        adult->click();
        ratingFollowsTheBox = marked != general && rating->pixmap().cacheKey() == general;
    };
    bool minimisable = false;
    bool tookTheMainWindow = false;
    bool cameBack = false;
    m_member.inProgress = [&](CVadroDlg& progress) {
        // Each step as the window system tells it, its echoes delivered.
        minimisable = progress.windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
        QApplication::processEvents();
        progress.setWindowState(progress.windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        tookTheMainWindow = frame.isMinimized() && progress.isMinimized();
        frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
        QApplication::processEvents();
        cameBack = !progress.isMinimized() && !frame.isMinimized();
        Release();
    };

    ASSERT_TRUE(frame.OnCommand(ID_INSTANT_ALBUMS));
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"options", "progress"}));
    EXPECT_EQ(pictures, (std::vector<QSize>{QSize(16, 16), QSize(16, 16), QSize(16, 16)}));
    EXPECT_TRUE(ratingFollowsTheBox);
    EXPECT_TRUE(minimisable) << "the window manager is asked for a minimise button";
    EXPECT_TRUE(tookTheMainWindow);
    EXPECT_TRUE(cameBack) << "the main window restored brings the progress back";
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_EQ(Files(OwnAlbum(kTreeRoot, "Trip")), 1) << "the scan ran to its end";
}

// One OK of the watched-folder window that makes a folder's album and finds
// a picture in it announces the change once.
TEST_F(FrameFolderScansTest, OneOkOfTheWatchedFoldersWindowAnnouncesTheChangeOnce)
{
    const WatchedFolderWorker worker;
    ASSERT_TRUE(worker.Started());
    const std::filesystem::path camera = m_home.path() / "Camera";
    std::filesystem::create_directories(camera);
    ASSERT_TRUE(WriteBmp((camera / "shot.bmp").string(), 8, 6));
    m_member.folder = camera.string();
    // The transcoder is started with every announcement, beside the notice
    // to the online contacts.
    const RecordingTranscoder transcodes;
    // The pass reads each picture's size through the session's image cache.
    CLiveImageCache pictures;
    const CurrentInstance<IThumbnailImageCache>::Scope picturesScope(pictures);
    CVadroFrame& frame = MakeFrame();

    ASSERT_TRUE(frame.OnCommand(ID_WATCHED_FOLDERS));
    const std::string album = OwnAlbum(kTreeRoot, "Camera");
    ASSERT_FALSE(album.empty());
    // The pass over the folder, then what the window does once it answered.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WaitForWatchedFolderIdle());
        ASSERT_TRUE(WaitForDatabaseIdle());
        QApplication::processEvents();
    }
    EXPECT_EQ(Files(album), 1);
    EXPECT_EQ(transcodes.starts, std::vector<int>{1});
}

} // namespace frame_folder_scans_test
} // namespace tulk::test
