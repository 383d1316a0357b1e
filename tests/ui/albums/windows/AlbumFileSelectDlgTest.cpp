/*
 * Drives the album file browser through its public calls, menu choices, drops and mouse clicks,
 * and checks its two lists, its result and what it stores in the settings and database. Each
 * fixture test starts from a temporary folder with two pictures that the dialog lists and records
 * as it opens. The lists fill while events are pumped, so a test waits for an expected count
 * before it acts on a list. Inner modal windows go to a runner installed for the life of the
 * fixture, which plays the member's part through callbacks. The last two tests enter through
 * ChooseAlbumFiles and so run browser and file check together.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "tests/support/BmpFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/ChooseTypeDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GenericProgressDlg.h"
#include "ui/controls/ShellTreeCtrl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Either limit alone is enough for the small template, and both limits are inclusive. 800x1200 is
// tall but exactly 800 wide and gives 14111, while 801x601 is the first size past both limits and
// gives 5100.
TEST(AlbumFileSelectTemplate, AWorkAreaAtMost800WideOr600HighPicksTheSmallTemplate)
{
    struct Case {
        int width;
        int height;
        int templateId;
    };
    for (const Case& c : {Case{800, 1200, 14111}, Case{1600, 600, 14111}, Case{640, 480, 14111},
                          Case{801, 601, 5100}, Case{1920, 1080, 5100}}) {
        EXPECT_EQ(CAlbumFileSelectDlg::TemplateFor(c.width, c.height), c.templateId) << c.width << "x" << c.height;
    }
}

// Answers the browser's inner windows: the media types dialog writes what
// `types` says as its OK would; the check's progress dialog really runs.
class InnerRunner : public IModalRunner {
public:
    // Tells the dialogs apart by their dynamic type, as one runner serves all of them. Nothing
    // here waits for a user: each branch finishes its dialog itself and returns the code the
    // caller would get from a modal run.
    int RunModal(CVadroDlg& dialog) override
    {
        if (dynamic_cast<CChooseTypeDlg*>(&dialog) != nullptr) {
            ++typeRuns;
            if (types)
                types();
            // OK is returned even with no callback set, which stands for a member who closes the
            // dialog without changing a kind.
            return IDOK;
        }
        if (auto* browser = dynamic_cast<CAlbumFileSelectDlg*>(&dialog)) {
            // The browser is initialised but neither shown nor given an event loop. The callback
            // has to pump events, show the window if it needs to, and end the dialog with IDOK or
            // reject(), because result() is read as soon as it returns.
            browser->InitDialog();
            if (inBrowser)
                inBrowser(*browser);
            return browser->result();
        }
        // A cast to a reference throws std::bad_cast on a mismatch, so a dialog of some other kind
        // fails the test instead of getting a made-up answer.
        auto& progress = dynamic_cast<CGenericProgressDlg&>(dialog);
        progress.SetTickInterval(1ms);
        progress.InitDialog();
        // Copied before the run, so a test can still read it when the dialog is gone.
        title = progress.windowTitle().toStdString();
        progress.show();
        EXPECT_TRUE(PumpUntil([&] { return progress.State().done.load() != 0; }));
        // The work reports its end through the atomic done flag, and the dialog acts on it in a
        // tick. Calling the tick by hand after the flag is set means the wait for closing does not
        // hang on the timer alone.
        progress.OnTimerTick();
        EXPECT_TRUE(PumpUntil([&] { return !progress.isVisible(); }));
        // Translates Qt's result into the codes callers of RunModal compare with. Whatever is not
        // Accepted counts as cancelled.
        return progress.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    // Both callbacks may stay empty and are tested before the call, since calling an empty
    // std::function throws.
    std::function<void()> types;
    std::function<void(CAlbumFileSelectDlg&)> inBrowser;
    int typeRuns = 0;
    std::string title;
};

// A folder with two pictures and a text file, a picture of another folder
// that the album holds already, and the browser's settings as the program
// registers them.
class AlbumFileSelectDlgTest : public AlbumDialogFixture {
protected:
    // Order matters: the Qt application must exist before a widget is made, and the settings are
    // registered before the folder is stored in one of them. The pictures are on disk before a
    // test opens the dialog.
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
        m_settings.RegisterString("LastAlbumBrowsedFolder", "Application", "", true);
        m_settings.RegisterDWORD("ThumbStyleChooser", "Application", 2, true);
        m_settings.RegisterDWORD("SortByChooser", "Application", 1, true);
        for (const char* name : {"DoScanImage", "DoScanVideo", "DoScanAudio", "WarnNoMediaTypes"})
            m_settings.RegisterDWORD(name, "Application", 1, true);
        m_folder = (m_home.path() / "pictures").string();
        fs::create_directories(m_folder);
        ASSERT_TRUE(WriteBmp(m_folder + "/a.bmp", 4, 3));
        ASSERT_TRUE(WriteBmp(m_folder + "/b.bmp", 5, 2));
        std::ofstream(m_folder + "/notes.txt") << "no picture";
        // This is what makes the dialog open on the two pictures; Open() selects no folder itself.
        m_settings.SetString("LastAlbumBrowsedFolder", m_folder, true);
        const std::string other = (m_home.path() / "other").string();
        fs::create_directories(other);
        ASSERT_TRUE(WriteBmp(other + "/held.bmp", 3, 3));
        // The file gets a fixed GUID of 32 ones, so tests can name it without a lookup. It lies
        // outside m_folder, so adding the listed pictures never meets it as a duplicate.
        m_held = AddFile(std::string(32, '1'), other + "/", "held.bmp");
    }

    // Returns only after the folder list has had its chance to fill, so callers can use item
    // indexes and GuidOf() at once. It uses EXPECT, as gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<CAlbumFileSelectDlg> Open(const std::vector<std::string>& files)
    {
        auto dialog = std::make_unique<CAlbumFileSelectDlg>(files, nullptr, m_settings);
        dialog->InitDialog();
        EXPECT_TRUE(Shows(*dialog->FolderList(), 2)) << "the two pictures, not the text file";
        return dialog;
    }

    // Pumps events until the count matches instead of reading it once, because items arrive after
    // the call that asked for them.
    static bool Shows(CThumbCtrl& list, int count)
    {
        return PumpUntil([&] { return list.GetItemCount() == count; });
    }

    // Works only for a file that already has a row. The pictures get theirs when the browser lists
    // their folder, so call this after Open() or after a browser run.
    static std::string GuidOf(const std::string& path)
    {
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        return fileGuid;
    }

    static std::vector<std::string> Result(CAlbumFileSelectDlg& dialog)
    {
        std::vector<std::string> files;
        dialog.GetFileGuids(files);
        return files;
    }

    // Picks the command from the settings menu as the member would.
    static void ChooseSetting(CAlbumFileSelectDlg& dialog, int command)
    {
        // The menu actions carry their command number in data(), so the choice does not depend on
        // the wording. Returning null picks nothing. The runner that was set before is put back
        // afterwards, so later menus are not answered by this one.
        const PopupMenuRunner previous = SetPopupMenuRunner([command](QMenu& popup, QPoint) -> QAction* {
            for (QAction* action : popup.actions()) {
                if (action->data().toInt() == command)
                    return action;
            }
            return nullptr;
        });
        (void)dialog.OnCommand(CAlbumFileSelectDlg::kSettingsId);
        (void)SetPopupMenuRunner(previous);
    }

    // Plays a drag move and then a drop at the same point, given in the dialog's coordinates. The
    // move must be accepted exactly when that point lies within the album list's geometry. The
    // drop is sent either way, so the drop handler has to make its own check of the position.
    static void Drop(CAlbumFileSelectDlg& dialog, const QPoint& at, const std::vector<std::string>& paths)
    {
        // The events hold only a pointer to the MIME data, so it has to live until both have been
        // handled.
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        mime.setUrls(urls);
        // Straight to the dialog's handlers: without a drag under way the
        // application passes no drop on.
        QObject& target = dialog;
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        (void)target.event(&move);
        EXPECT_EQ(move.isAccepted(), dialog.AlbumList()->geometry().contains(at));
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        (void)target.event(&drop);
    }

    std::string m_folder;
    std::string m_held;
    InnerRunner m_runner;
    // Declared after m_runner on purpose: members are destroyed in reverse order, so the scope
    // ends while the runner it refers to still exists.
    CurrentInstance<IModalRunner>::Scope m_runnerScope{m_runner};
};

TEST_F(AlbumFileSelectDlgTest, AddingTwiceAddsEachFileOnceAndOkHandsBackTheAlbumListInOrder)
{
    // A well-formed GUID for which no file row is made, so two GUIDs go in and one item comes out.
    const std::string missing(32, '9');
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({m_held, missing});
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 1)) << "a GUID without its row is left out";
    EXPECT_FALSE(dialog->windowIcon().pixmap(32, 32).isNull()) << "its icon, the page of a file";
    const std::string a = GuidOf(m_folder + "/a.bmp");
    const std::string b = GuidOf(m_folder + "/b.bmp");
    EXPECT_EQ(Links(kPublicTop), 0) << "the dialog writes no membership";

    // Item 1 is b.bmp. Adding it before the rest gives an order that differs from the folder's,
    // which the final comparison relies on.
    dialog->FolderList()->SelectById(dialog->FolderList()->GetItemParam(1));
    EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kAddSelectedId));
    // The first round finds b.bmp already there and adds only a.bmp; the second adds nothing. That
    // gives 1 held + 1 + 1 = 3 items, where blind adding would give 6.
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kAddAllId));
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 3));
    dialog->show();
    EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) +
                                    QStringLiteral("/album-file-select.png")));

    EXPECT_TRUE(dialog->OnCommand(IDOK));
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(Result(*dialog), (std::vector<std::string>{m_held, b, a})) << "given first, then as added";
}

TEST_F(AlbumFileSelectDlgTest, TheSameFolderIsNotListedAgainButNewMediaTypesListIt)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    // Deleting the file makes a new listing visible: listing again would give 1 item, while the
    // untouched list still has 2.
    fs::remove(m_folder + "/b.bmp");
    ASSERT_TRUE(dialog->Tree()->SelectPath(QString::fromStdString(m_folder)));
    // Gives a listing that was wrongly queued the chance to run before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(dialog->FolderList()->GetItemCount(), 2) << "selecting the shown folder again lists nothing";

    // All kinds off: the folder shows nothing and the warning shows, each time.
    m_runner.types = [this] {
        for (const char* name : {"DoScanImage", "DoScanVideo", "DoScanAudio"})
            m_settings.SetDWORD(name, 0, false);
    };
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kMediaTypes);
    EXPECT_EQ(m_runner.typeRuns, 1);
    EXPECT_TRUE(Shows(*dialog->FolderList(), 0));
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_NO_MEDIA_TYPES);
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kMediaTypes);
    // The prompt view keeps all prompts shown so far, so 2 means one more since the last check,
    // and the count staying at 2 below means none.
    EXPECT_EQ(m_view.shown.size(), 2U);
    m_settings.SetDWORD("WarnNoMediaTypes", 0, false);
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kMediaTypes);
    EXPECT_EQ(m_view.shown.size(), 2U) << "switched off by its box";

    // Pictures again: the same folder is listed anew, now with one picture.
    m_runner.types = [this] { m_settings.SetDWORD("DoScanImage", 1, false); };
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kMediaTypes);
    // One, not two, since b.bmp was deleted above. This shows that the folder was read from disk
    // again.
    EXPECT_TRUE(Shows(*dialog->FolderList(), 1));
}

// The buttons follow the lists as their files come in, whether or not the
// member moves the mouse: clicking another folder and then the first one
// again leaves "Add All" available for the files listed.
TEST_F(AlbumFileSelectDlgTest, AddAllFollowsTheFolderListAsItsFilesComeIn)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    dialog->show();
    CShellTreeCtrl& tree = *dialog->Tree();
    const std::string other = (m_home.path() / "other").string();
    // Each folder is selected by path once to get hold of its tree item, so that the clicks below
    // can find its row. Ending on m_folder brings back the starting state with two files.
    ASSERT_TRUE(tree.SelectPath(QString::fromStdString(other)));
    QTreeWidgetItem* const otherItem = tree.currentItem();
    ASSERT_TRUE(tree.SelectPath(QString::fromStdString(m_folder)));
    QTreeWidgetItem* const folderItem = tree.currentItem();
    ASSERT_TRUE(Shows(*dialog->FolderList(), 2));
    QWidget& addAll = *GetDlgItem(*dialog, CAlbumFileSelectDlg::kAddAllId);
    // Sends the mouse events to the viewport, because item rows are measured in its coordinates.
    const auto click = [&tree](QTreeWidgetItem* item) {
        // On the name's start, in view: a long row runs on beyond the tree's edge.
        tree.scrollToItem(item);
        const QRect row = tree.visualItemRect(item);
        // If the tree is scrolled sideways, the row's left edge is negative. A left of -20 becomes
        // 0, so the click lands at x = 8, still inside the viewport.
        const QPoint at(std::max(row.left(), 0) + 8, row.center().y());
        SendMouse(*tree.viewport(), QEvent::MouseButtonPress, at);
        SendMouse(*tree.viewport(), QEvent::MouseButtonRelease, at);
    };
    for (const auto& [item, files] : {std::pair{otherItem, 1}, std::pair{folderItem, 2}}) {
        click(item);
        ASSERT_TRUE(Shows(*dialog->FolderList(), files));
        // The program's own event loop, which waits when it has nothing to do.
        QEventLoop loop;
        // Up to 100 turns of about 20 ms each, so roughly two seconds before giving up. The timer
        // is needed to end exec(), which would otherwise wait for ever once no events come.
        for (int turn = 0; turn < 100 && !addAll.isEnabled(); ++turn) {
            QTimer::singleShot(20ms, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(addAll.isEnabled()) << files;
    }
}

// A movie whose picture is not made yet is drawn whole in both lists, at
// every size of the folder list, not dimmed as in the main view.
TEST_F(AlbumFileSelectDlgTest, MoviesNotPreparedYetAreNotDimmed)
{
    std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    CLiveObjectPtr<CLiveThumbObject> movie{new CLiveThumbObject("0123456789ABCDEF0123456789ABCDEF")};
    auto* const record = new CT_FileInfo;
    record->FileGUID.SetValue("0123456789ABCDEF0123456789ABCDEF");
    record->Name.SetValue("holiday.avi");
    record->ContentTypeFlag.SetValue("0003");
    record->DecodeState.SetValue(1);
    movie->SetFileRecord(record);
    CLiveImageObject image;
    auto bitmap = std::make_unique<Bitmap32>();
    ASSERT_TRUE(bitmap->Create(96, 72));
    image.SetBitmap(std::move(bitmap));
    image.SetData(std::malloc(1), 1); // the picture has bytes, so it counts as there
    movie->ShowImage(&image, nullptr);
    // Draws one item off screen with the given list's own renderer and reports whether the picture
    // came out greyed. Rectangles, state, painter and object must all be set before RenderItem().
    const auto dimmed = [&movie](CRenderBase& renderer) {
        QImage canvas(renderer.GetItemWidth(), renderer.GetItemHeight(), QImage::Format_RGB32);
        // Declared after the canvas so that it is destroyed first; a QPainter must not outlive the
        // image it paints on.
        QPainter dc(&canvas);
        const QRect bounds(0, 0, renderer.GetItemWidth(), renderer.GetItemHeight());
        QRect picture;
        QRect caption;
        renderer.GetItemRects(bounds, picture, caption);
        renderer.SetItemRects(picture, caption, bounds);
        renderer.SetItemState(false, false);
        renderer.SetPainter(&dc);
        renderer.SetLiveObject(movie.get());
        EXPECT_EQ(renderer.RenderItem(), 1);
        // The renderer belongs to the list and lives on after this call, so the pointers to the
        // movie and to the local painter are taken back before the painter goes.
        renderer.SetLiveObject(nullptr);
        renderer.SetPainter(nullptr);
        return renderer.WasLastPictureGreyed();
    };
    EXPECT_FALSE(dimmed(*dialog->AlbumList()->GetRenderer()));
    for (const int size : {CAlbumFileSelectDlg::kSizeSmall, CAlbumFileSelectDlg::kSizeMedium,
                           CAlbumFileSelectDlg::kSizeLarge, CAlbumFileSelectDlg::kSizeLargest}) {
        ChooseSetting(*dialog, size);
        // The renderer is fetched again after each choice, so the check uses whichever one the
        // list has at that size.
        EXPECT_FALSE(dimmed(*dialog->FolderList()->GetRenderer())) << size;
    }
    // The image was declared after the movie and is destroyed before it, so the movie has to let
    // go of it first.
    movie->ReleaseImage();
}

TEST_F(AlbumFileSelectDlgTest, SettingsMenuKeepsSizeAndOrderAndTheFolderShownLastIsKept)
{
    std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kSizeLargest);
    ChooseSetting(*dialog, CAlbumFileSelectDlg::kSortBySize);
    std::uint32_t size = 0;
    std::uint32_t order = 0;
    EXPECT_TRUE(m_settings.GetDWORD("ThumbStyleChooser", size));
    EXPECT_TRUE(m_settings.GetDWORD("SortByChooser", order));
    // The registered defaults are 2 and 1, so reading 4 and 3 shows that the menu choices were
    // stored.
    EXPECT_EQ(size, 4U);
    EXPECT_EQ(order, 3U);
    EXPECT_TRUE(Shows(*dialog->FolderList(), 2)) << "the items come back at the new size";

    const std::string other = (m_home.path() / "other").string();
    ASSERT_TRUE(dialog->Tree()->SelectPath(QString::fromStdString(other)));
    EXPECT_TRUE(Shows(*dialog->FolderList(), 1));
    // The setting is read only once the dialog is gone. It held m_folder at the start, so finding
    // the other folder proves that it was updated.
    dialog.reset();
    std::string shownLast;
    EXPECT_TRUE(m_settings.GetStdString("LastAlbumBrowsedFolder", shownLast));
    EXPECT_EQ(shownLast, other);
}

TEST_F(AlbumFileSelectDlgTest, TheContextMenuOfferEachListItsOwnCommands)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({m_held});
    dialog->show();
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 1));
    struct Case {
        CThumbCtrl* list;
        QString choice;
        std::vector<QString> offered;
        int albumFiles;
    };
    // The cases share one dialog and depend on their order: Add All turns 1 held file into 3, then
    // Remove All leaves 0. Swapped, Add All would start from an empty list and end at 2.
    for (const Case& c :
         {Case{dialog->FolderList(), QStringLiteral("Add All"),
               {QStringLiteral("View"), QStringLiteral("Add All"), QStringLiteral("Add Selected")}, 3},
          Case{dialog->AlbumList(), QStringLiteral("Remove All"),
               {QStringLiteral("View"), QStringLiteral("Remove All"), QStringLiteral("Remove Selected")}, 0}}) {
        std::vector<QString> offered;
        // The lambda refers to locals of this loop pass. That works because the menu runs inside
        // the event call and the previous runner is restored before the pass ends.
        const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint) -> QAction* {
            EXPECT_TRUE(CMenuXP::IsOwnerDrawn(popup)) << "the dialog's flat menus";
            QAction* chosen = nullptr;
            for (QAction* action : popup.actions()) {
                if (action->isSeparator())
                    continue;
                offered.push_back(action->text());
                if (action->text() == c.choice)
                    chosen = action;
            }
            return chosen;
        });
        const QPoint at = c.list->geometry().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, dialog->mapToGlobal(at));
        // QWidget::event() is protected but QObject::event() is public, so the call goes through
        // the base type. It is virtual, so the dialog's own handling still runs.
        QObject& target = *dialog;
        (void)target.event(&event);
        (void)SetPopupMenuRunner(previous);
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(Shows(*dialog->AlbumList(), c.albumFiles));
    }
}

TEST_F(AlbumFileSelectDlgTest, RemovingLeavesTheFilesRecordedAndAnEmptyAlbumListGivesNothing)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({m_held});
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 1));
    EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kAddAllId));
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 3));
    dialog->AlbumList()->SelectById(dialog->AlbumList()->GetItemParam(0));
    EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kRemoveSelectedId));
    EXPECT_TRUE(Shows(*dialog->AlbumList(), 2));
    EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kRemoveAllId));
    EXPECT_TRUE(Shows(*dialog->AlbumList(), 0));
    EXPECT_TRUE(dialog->OnCommand(IDOK));
    EXPECT_EQ(dialog->result(), IDOK);
    // An empty list closed with OK is a valid answer, distinct from cancelling: the result is IDOK
    // and no GUIDs come back.
    EXPECT_TRUE(Result(*dialog).empty());
    std::string path;
    EXPECT_TRUE(DB_GetFilenameFromGuid(m_held, path)) << "removing from the list deletes no file row";
}

TEST_F(AlbumFileSelectDlgTest, OkWithFilesOnACdAsksAndCancelKeepsTheDialogOpen)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    // The text has the form of a Linux mount table line: device, mount point, file system, options
    // and two numbers. It presents the picture folder as a mounted iso9660 disc, so no real drive
    // is needed.
    dialog->SetDriveKinds(std::make_shared<CDriveKinds>("/dev/sr0 " + m_folder + " iso9660 ro 0 0\n",
                                                        [](const std::string&) { return false; }));
    EXPECT_TRUE(dialog->OnCommand(CAlbumFileSelectDlg::kAddAllId));
    ASSERT_TRUE(Shows(*dialog->AlbumList(), 2));
    // Answers have to be scripted before the command that raises the prompt, as the prompt is
    // answered within the OnCommand call.
    m_view.Script({kPromptCancel});
    // Sets a known value that differs from IDOK, so that finding 0 afterwards shows the OK did not
    // finish the dialog.
    dialog->setResult(0);
    EXPECT_TRUE(dialog->OnCommand(IDOK));
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ASK_IMAGE_COPY);
    EXPECT_EQ(dialog->result(), 0) << "still open";
    EXPECT_EQ(dialog->AlbumList()->GetItemCount(), 2);

    m_view.Script({kPromptNo});
    EXPECT_TRUE(dialog->OnCommand(IDOK));
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(Result(*dialog).size(), 2U) << "not copied: the files as they are";
}

TEST_F(AlbumFileSelectDlgTest, DropsJoinOnlyOverTheAlbumListAndOnlyRecordedFiles)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    dialog->show();
    // This folder is never shown in the browser, so its picture exists on disk but has no file
    // row.
    const std::string loose = (m_home.path() / "loose").string();
    fs::create_directories(loose);
    ASSERT_TRUE(WriteBmp(loose + "/new.bmp", 2, 2));
    const QPoint overAlbum = dialog->AlbumList()->geometry().center();
    const QPoint overFolder = dialog->FolderList()->geometry().center();

    Drop(*dialog, overFolder, {m_folder + "/a.bmp"});
    QApplication::processEvents();
    EXPECT_EQ(dialog->AlbumList()->GetItemCount(), 0) << "dropped beside the album list";

    // Three paths go in and one joins: a.bmp was recorded when Open() listed its folder, new.bmp
    // lies in a folder never listed, and notes.txt was passed over by the listing because it is no
    // picture.
    Drop(*dialog, overAlbum, {m_folder + "/a.bmp", loose + "/new.bmp", m_folder + "/notes.txt"});
    EXPECT_TRUE(Shows(*dialog->AlbumList(), 1)) << "only the file the listing recorded";
    EXPECT_TRUE(dialog->OnCommand(IDOK));
    EXPECT_EQ(Result(*dialog), (std::vector<std::string>{GuidOf(m_folder + "/a.bmp")}));
}

TEST_F(AlbumFileSelectDlgTest, ADragOutCarriesTheSelectedFilesAsTheDesktopsFileList)
{
    const std::unique_ptr<CAlbumFileSelectDlg> dialog = Open({});
    EXPECT_EQ(dialog->FolderSelectionData(), nullptr) << "nothing selected, nothing dragged";
    dialog->FolderList()->SelectById(dialog->FolderList()->GetItemParam(0));
    const std::unique_ptr<QMimeData> mime = dialog->FolderSelectionData();
    ASSERT_NE(mime, nullptr);
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls()[0].toLocalFile().toStdString(), m_folder + "/a.bmp");
}

// The member's way through "Add Files" to an album that already fills the
// album list's row: the browser opens over the album's files, its pictures
// come in, one click picks a picture and a click on "Add Selected" puts it
// into the album list, where the member sees it join.
TEST_F(AlbumFileSelectDlgTest, AClickedPictureIsAddedBySelectedAndShowsInTheAlbumsRow)
{
    const std::string other = (m_home.path() / "other").string();
    std::vector<std::string> files{m_held};
    // Starts at 2 because m_held already uses the GUID made of ones. The digits 2 to 9 add eight
    // files, so the album begins with nine.
    for (char digit = '2'; digit <= '9'; ++digit) {
        const std::string name = std::string("held") + digit + ".bmp";
        ASSERT_TRUE(WriteBmp(other + "/" + name, 3, 3));
        files.push_back(AddFile(std::string(32, digit), other + "/", name));
    }
    // Taken now because ChooseAlbumFiles later changes the vector. The callback needs the count
    // from before, 9.
    const int held = static_cast<int>(files.size());
    // Runs inside ChooseAlbumFiles, through RunModal. A failed ASSERT leaves only this lambda,
    // before the OK at its end, so the browser is then not confirmed.
    m_runner.inBrowser = [&](CAlbumFileSelectDlg& browser) {
        browser.show();
        CThumbCtrl& folder = *browser.FolderList();
        CThumbCtrl& album = *browser.AlbumList();
        ASSERT_TRUE(Shows(folder, 2));
        ASSERT_TRUE(Shows(album, held));
        // The pictures' thumbnails come in and the lists settle.
        const auto settled = std::chrono::steady_clock::now() + 500ms;
        (void)PumpUntil([&] { return std::chrono::steady_clock::now() > settled; });
        // A precondition for the last checks: if the ninth file were already in view, seeing the
        // tenth would not show that the list had scrolled to it.
        ASSERT_FALSE(album.IsItemVisible(held - 1)) << "the album's files fill more than the list's width";
        const QPoint picture = folder.visualRect(folder.model()->index(0, 0)).center();
        SendMouse(*folder.viewport(), QEvent::MouseButtonPress, picture);
        SendMouse(*folder.viewport(), QEvent::MouseButtonRelease, picture);
        QWidget& add = *GetDlgItem(browser, CAlbumFileSelectDlg::kAddSelectedId);
        SendMouse(add, QEvent::MouseMove, add.rect().center());
        SendMouse(add, QEvent::MouseButtonPress, add.rect().center());
        SendMouse(add, QEvent::MouseButtonRelease, add.rect().center());
        ASSERT_TRUE(Shows(album, held + 1));
        const QRect shown = album.viewport()->rect();
        // Indexes 0 to 8 were taken, so the new file sits at index `held`, which is 9.
        const QRect joined = album.visualRect(album.model()->index(held, 0));
        EXPECT_TRUE(shown.contains(joined)) << "the file joined where the member sees it";
        // Equal top edges mean that the tenth item did not wrap into a second row, which could
        // also have made it visible.
        EXPECT_EQ(joined.top(), album.visualRect(album.model()->index(0, 0)).top()) << "one row of album files";
        EXPECT_TRUE(browser.OnCommand(IDOK));
    };
    ASSERT_TRUE(ChooseAlbumFiles(files, m_settings, nullptr));
    ASSERT_EQ(static_cast<int>(files.size()), held + 1);
    EXPECT_EQ(files.back(), GuidOf(m_folder + "/a.bmp")) << "the first picture by name, as clicked";
}

TEST_F(AlbumFileSelectDlgTest, ChosenFilesAreCheckedAndThenReplaceTheAlbumsFiles)
{
    std::vector<std::string> files{m_held};
    // Links the held file to the album first, so that the replacement at the end has something to
    // take out.
    ASSERT_TRUE(DB_AddFileGuidsToAlbum(kPublicTop, &files));

    // Cancelled: nothing changes.
    m_runner.inBrowser = [](CAlbumFileSelectDlg& browser) { browser.reject(); };
    EXPECT_FALSE(ChooseAlbumFiles(files, m_settings, nullptr));
    EXPECT_EQ(files, std::vector<std::string>{m_held});

    // The held file is taken out, both pictures go in; the check passes them.
    m_runner.inBrowser = [](CAlbumFileSelectDlg& browser) {
        // Waits for the album's file to arrive, so that Remove All has something to remove. The
        // folder list is awaited for the same reason before Add All.
        EXPECT_TRUE(PumpUntil([&] { return browser.AlbumList()->GetItemCount() == 1; }));
        EXPECT_TRUE(browser.OnCommand(CAlbumFileSelectDlg::kRemoveAllId));
        EXPECT_TRUE(PumpUntil([&] { return browser.FolderList()->GetItemCount() == 2; }));
        EXPECT_TRUE(browser.OnCommand(CAlbumFileSelectDlg::kAddAllId));
        EXPECT_TRUE(browser.OnCommand(IDOK));
    };
    ASSERT_TRUE(ChooseAlbumFiles(files, m_settings, nullptr));
    // The title comes from the progress dialog, so this shows that the check really ran after the
    // browser closed.
    EXPECT_EQ(m_runner.title, "Verifying files");
    // Looked up only now, because the pictures got their rows when the browser listed their
    // folder.
    const std::vector<std::string> pictures{GuidOf(m_folder + "/a.bmp"), GuidOf(m_folder + "/b.bmp")};
    EXPECT_EQ(files, pictures);

    ASSERT_TRUE(ReplaceAlbumFiles(files, kPublicTop));
    // Read back from the database rather than from `files`. Equality also rules out appending, as
    // the held GUID would then still be among the links.
    std::vector<std::string> linked;
    ASSERT_TRUE(DB_GetAlbumFileGuids(kPublicTop, &linked, true));
    EXPECT_EQ(linked, pictures);
    EXPECT_FALSE(ReplaceAlbumFiles(files, std::string(32, '8'))) << "not one of the member's albums";
}

} // namespace
