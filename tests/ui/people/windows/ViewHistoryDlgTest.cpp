/*
 * Runs the album and image history windows on activity rows written straight to the database, and
 * checks them by what their widgets show. A test stores its rows and settings first; Open then
 * builds a dialog and fills its lists, and Column and Label read the result back as plain text.
 * Rows stored later reach an open window through FireHistoryUpdate, and the test pumps events
 * until they show. Thumbnails and prompts come from test doubles, made current before the dialogs
 * open.
 */
#include "app/services/InboxEvents.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompter.h"
#include "core/text/TextFormat.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/AlbumHistoryDlg.h"
#include "ui/people/windows/ImageHistoryDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kApple(32, 'A');
const std::string kBanana(32, 'B');
const std::string kViewerX(32, 'C');
const std::string kViewerY(32, 'D');
// Above 4'294'967'296, the reach of 32 bits: a size narrowed on its way through the database or
// the window would come out as 705'032'704.
constexpr std::int64_t kBigFile = 5'000'000'000;

// Activity rows as received notices leave them; the history settings at
// their defaults.
class ViewHistoryDlgTest : public InboxFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        // Qt cannot build a widget before the application object exists, so TestApp comes ahead of
        // everything else.
        InboxFixture::SetUp();
        // The stored number is the index in the sort box: 0 by name, 1 the most viewed first, 2
        // the latest first. Both windows start with the latest unless a test writes another number
        // before Open.
        Settings().RegisterDWORD("AlbumHistorySort", "Application", 2, false);
        Settings().RegisterDWORD("ImageHistorySort", "Application", 2, false);
        // With 1 clearing asks first, with 0 it deletes at once.
        Settings().RegisterDWORD("HistoryDeleteConfirm", "Application", 1, false);
    }
    // Action "0001" counts as a view and "0002" as a download. The contact's name follows from the
    // key alone: kViewerX is "xname" and any other key "yname", so a third viewer would share the
    // second's name.
    static void Act(const std::string& type, const std::string& content, const std::string& name,
                    const std::string& action, const std::string& viewer, const std::string& alias,
                    const std::string& date, bool wasPrivate = false)
    {
        // A failed ASSERT leaves only this helper, not the test that called it: the test goes on
        // with the row missing, and later failures may follow from this one.
        ASSERT_EQ(DB_SetAction(type, date, viewer, content, action, viewer == kViewerX ? "xname" : "yname", alias,
                               name, "about " + name, wasPrivate ? 1 : 0, 0, "0001", kBigFile, 0, 640, 480, 0),
                  1);
    }
    // apple viewed three times (by two contacts), Banana five times and later.
    static void ViewAlbums()
    {
        // Repeated calls for the same viewer and content add to a count and make no second viewer
        // entry: five Banana calls read as 5 with one viewer listed.
        for (int i = 0; i < 2; ++i)
            Act(kActivityTypeAlbum, kApple, "apple", "0001", kViewerX, "Xa", "20260105 10:00:00", true);
        Act(kActivityTypeAlbum, kApple, "apple", "0001", kViewerY, "", "20260104 10:00:00", true);
        for (int i = 0; i < 5; ++i)
            Act(kActivityTypeAlbum, kBanana, "Banana", "0001", kViewerX, "Xa", "20260110 10:00:00");
    }
    // Each file viewed by one contact and downloaded by the other.
    static void ViewFiles()
    {
        // Both files get the same times, so sorting by the latest view ends in a tie and the name
        // has to decide.
        for (const auto& [guid, name] : {std::pair {kApple, "apple.jpg"}, std::pair {kBanana, "Banana.jpg"}}) {
            Act(kActivityTypeFile, guid, name, "0001", kViewerX, "Xa", "20260105 10:00:00");
            Act(kActivityTypeFile, guid, name, "0002", kViewerY, "", "20260106 10:00:00");
        }
    }
    template <class Dialog>
    std::unique_ptr<Dialog> Open()
    {
        // InitDialog is called directly, so the lists are filled without showing the window; a
        // test that measures sizes or pixels calls show itself.
        auto dialog = std::make_unique<Dialog>(nullptr, &Settings());
        dialog->InitDialog();
        return dialog;
    }
    static std::vector<std::string> Column(QTreeWidget& list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts.push_back(list.topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    static std::string Label(CViewHistoryDlg& dialog, int id)
    {
        return qobject_cast<QLabel*>(GetDlgItem(dialog, id))->text().toStdString();
    }
    // Counts contents, not actions: ViewFiles stores four actions on two files and this gives 2.
    // Any type other than the album one reads the files.
    static int ActivityRows(const std::string& type)
    {
        CCacheGuidToActivityPtr rows;
        EXPECT_EQ(type == kActivityTypeAlbum ? DB_FetchViewedAlbums(&rows) : DB_FetchViewedImages(&rows), 1);
        return static_cast<int>(rows.Map().GetCount());
    }
};

TEST_F(ViewHistoryDlgTest, AlbumsAreGroupedSortedByTheChoiceAndListTheirViewers)
{
    // Banana leads in date, 10 January against 5 January, and in views, 5 against 3, while apple
    // leads by name. Going from latest to name to most viewed turns the list round each time, so a
    // choice without effect would show.
    ViewAlbums();
    std::unique_ptr<CAlbumHistoryDlg> dialog = Open<CAlbumHistoryDlg>();
    QTreeWidget& albums = *dialog->Contents();
    // The latest view first, selected, with its details and viewers.
    EXPECT_EQ(Column(albums, 1), (std::vector<std::string>{"Banana", "apple"}));
    EXPECT_EQ(albums.currentItem(), albums.topLevelItem(0));
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_COUNT), "5");
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_DESCRIPTION), "about Banana");
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_RATING), "General");
    EXPECT_EQ(Column(*dialog->Viewers(), 1), std::vector<std::string>{"Xa"});
    EXPECT_EQ(Column(albums, 2)[0], FormatStoredDate("20260110 10:00:00"));
    EXPECT_EQ(Column(albums, 3)[0], "");

    // By name, case aside: apple first; the choice is kept.
    dialog->SortBox()->setCurrentIndex(0);
    EXPECT_EQ(Column(albums, 1), (std::vector<std::string>{"apple", "Banana"}));
    EXPECT_EQ(Option("AlbumHistorySort"), 0u);
    // apple's viewers by name; one without an alias is listed by its name.
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_COUNT), "3");
    EXPECT_EQ(Column(*dialog->Viewers(), 1), (std::vector<std::string>{"Xa", "yname"}));
    // The most viewed first.
    dialog->SortBox()->setCurrentIndex(1);
    EXPECT_EQ(Column(albums, 1), (std::vector<std::string>{"Banana", "apple"}));
}

TEST_F(ViewHistoryDlgTest, FilesSortByNameWithCaseAndShowWholeSizesAndCounts)
{
    ViewFiles();
    // Written before Open, because the window takes its sort order while it is set up. Under the
    // default of 2 the same rows would start with apple.jpg.
    Settings().SetDWORD("ImageHistorySort", 0, false);
    std::unique_ptr<CImageHistoryDlg> dialog = Open<CImageHistoryDlg>();
    QTreeWidget& files = *dialog->Contents();
    // Compared with case, B is 66 and a is 97 in ASCII, so Banana comes before apple. The album
    // window gives the opposite order for the same two names.
    EXPECT_EQ(Column(files, 1),
              (std::vector<std::string>{GetDisplayFileName("Banana.jpg"), GetDisplayFileName("apple.jpg")}));
    EXPECT_EQ(Column(files, 3), (std::vector<std::string>{"Views: 1 | Downloads: 1", "Views: 1 | Downloads: 1"}));
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_FILE_SIZE), FormatFileSize(kBigFile));
    EXPECT_EQ(dialog->Session().Entries()[0].fileSize, kBigFile);
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_FILE_INFO), "640 by 480 pixels");
    // Here the count is of viewers, whereas the album window counts views: Banana has 5 there from
    // a single viewer.
    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_COUNT), "2") << "two different viewers";
    EXPECT_EQ(Column(*dialog->Viewers(), 3), (std::vector<std::string>{"Views: 1 | Downloads: 0",
                                                                       "Views: 0 | Downloads: 1"}));
}

// A movie seen by a contact, shown in the window at its size: every column
// holds its texts whole, the file's line is whole, and "File date" is the
// file's own date, not the time it was seen.
TEST_F(ViewHistoryDlgTest, AMoviesDetailsAndColumnsShowWhole)
{
    // The file's own record gives 1 March 2025 and the activity row 5 January 2026, so the label
    // shows which of the two it was taken from.
    CT_FileInfo movie;
    movie.FileGUID.SetValue(kApple);
    movie.Name.SetValue("harbour at night.mp4");
    movie.ContentTypeFlag.SetValue("0003");
    movie.Date.SetValue("20250301 08:09:10");
    ASSERT_EQ(DB_AddRecord(&movie), 1);
    ASSERT_EQ(DB_SetAction(kActivityTypeFile, "20260105 10:00:00", kViewerX, kApple, "0001", "xname", "Xa",
                           "harbour at night.mp4", "", 0, 0, "0003", kBigFile, 3'725'000, 1280, 720, 2'400'000),
              1);
    std::unique_ptr<CImageHistoryDlg> dialog = Open<CImageHistoryDlg>();
    // Sizes are final only after the window is shown and the pending layout events have run;
    // measured earlier, the widths below would be those of an unfinished layout.
    dialog->show();
    QApplication::processEvents();

    EXPECT_EQ(Label(*dialog, CViewHistoryDlg::IDC_FILE_DATE), FormatStoredDate("20250301 08:09:10"));
    auto* const info = qobject_cast<QLabel*>(GetDlgItem(*dialog, CViewHistoryDlg::IDC_FILE_INFO));
    ASSERT_FALSE(info->text().isEmpty());
    EXPECT_LE(info->heightForWidth(info->width()), info->height()) << info->text().toStdString();
    for (QTreeWidget* const list : {static_cast<QTreeWidget*>(dialog->Contents()),
                                    static_cast<QTreeWidget*>(dialog->Viewers())}) {
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // A cell's text needs its width and the style's margin on either side.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        // With a focus margin of 2 the allowance is 2 * (2 + 1) = 6 pixels, so a text 90 pixels
        // wide needs a section of at least 96; in a narrower one Qt cuts it short with an
        // ellipsis.
        for (const int column : {2, 3}) {
            const QString text = list->topLevelItem(0)->text(column);
            EXPECT_GE(list->header()->sectionSize(column), list->fontMetrics().horizontalAdvance(text) + margins)
                << text.toStdString();
        }
    }
}

// Both lists of both windows draw their grid in the button face colour:
// down each column's right edge to the list's bottom.
TEST_F(ViewHistoryDlgTest, EveryListDrawsItsGridLines)
{
    ViewAlbums();
    ViewFiles();
    std::unique_ptr<CAlbumHistoryDlg> albums = Open<CAlbumHistoryDlg>();
    std::unique_ptr<CImageHistoryDlg> files = Open<CImageHistoryDlg>();
    for (CViewHistoryDlg* const dialog : {static_cast<CViewHistoryDlg*>(albums.get()),
                                          static_cast<CViewHistoryDlg*>(files.get())}) {
        dialog->show();
        for (QTreeWidget* const list : {static_cast<QTreeWidget*>(dialog->Contents()),
                                        static_cast<QTreeWidget*>(dialog->Viewers())}) {
            const QImage shot = list->viewport()->grab().toImage();
            const QColor face = list->palette().color(QPalette::Button);
            // If the two colours were equal, the pixel checks below could not tell a line from the
            // background.
            ASSERT_NE(face, list->palette().color(QPalette::Base));
            // The last pixel inside column 1: a section starting at 30 and 100 wide ends at 30 +
            // 100 - 1 = 129.
            const int edge = list->header()->sectionViewportPosition(1) + list->header()->sectionSize(1) - 1;
            EXPECT_EQ(shot.pixelColor(edge, shot.height() - 2), face)
                << (list == dialog->Contents() ? "contents" : "viewers");
            // Five pixels to the left the background must show, or a list filled with the button
            // colour would pass too.
            EXPECT_EQ(shot.pixelColor(edge - 5, shot.height() - 2), list->palette().color(QPalette::Base));
        }
    }
}

// The height of the picture's red in a grab of the control, down its
// middle: what the member sees of a thumbnail.
int RedHeight(QWidget& control)
{
    const QImage shot = control.grab().toImage();
    int red = 0;
    // Only exact red counts, so a row blended at a scaled edge is left out. The callers allow two
    // rows for that: 94 of 96 for the full thumbnail, 46 of 48 for the half.
    for (int y = 0; y < shot.height(); ++y)
        red += shot.pixelColor(shot.width() / 2, y) == QColor(Qt::red) ? 1 : 0;
    return red;
}

// Both windows at their own size with a long file name and its counts: each
// list shows every column whole without scrolling sideways, the selected
// file's picture shows its whole 96-pixel thumbnail and the album's preview
// its thumbnails at half that at least.
TEST_F(ViewHistoryDlgTest, TheListsColumnsAndThePicturesShowWhole)
{
    const std::string name = "the harbour of the old town at night, from the lighthouse.mp4";
    for (int i = 0; i < 12; ++i) {
        Act(kActivityTypeFile, kApple, name, "0001", kViewerX, "Xa", "20260105 10:00:00");
        Act(kActivityTypeFile, kApple, name, "0002", kViewerX, "Xa", "20260105 10:00:00");
    }
    ViewAlbums();
    RecordingThumbSource source;
    // Current before the dialogs open, so that their pictures come from it, and declared ahead of
    // them, so that it outlives them: locals are destroyed in reverse order.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    std::unique_ptr<CImageHistoryDlg> files = Open<CImageHistoryDlg>();
    std::unique_ptr<CAlbumHistoryDlg> albums = Open<CAlbumHistoryDlg>();
    for (CViewHistoryDlg* const dialog : {static_cast<CViewHistoryDlg*>(files.get()),
                                          static_cast<CViewHistoryDlg*>(albums.get())}) {
        dialog->show();
        QApplication::processEvents();
        for (QTreeWidget* const list : {static_cast<QTreeWidget*>(dialog->Contents()),
                                        static_cast<QTreeWidget*>(dialog->Viewers())}) {
            const QHeaderView& header = *list->header();
            EXPECT_LE(header.sectionViewportPosition(3) + header.sectionSize(3), list->viewport()->width())
                << (list == dialog->Contents() ? "contents: " : "viewers: ")
                << list->topLevelItem(0)->text(3).toStdString();
        }
    }
    EXPECT_EQ(files->Contents()->topLevelItem(0)->text(3).toStdString(), "Views: 12 | Downloads: 12");
    ASSERT_NE(files->FilePicture(), nullptr);
    EXPECT_GE(RedHeight(*files->FilePicture()), 94) << "the thumbnail is not cut down";
    ASSERT_NE(albums->AlbumPreview(), nullptr);
    EXPECT_GE(RedHeight(*albums->AlbumPreview()->Cells()[0]), 46);
}

TEST_F(ViewHistoryDlgTest, ClearingRemovesOnlyItsOwnHistory)
{
    ViewAlbums();
    ViewFiles();
    ScriptedPromptView view;
    CPrompter prompter {view, &Settings()};
    const CurrentInstance<CPrompter>::Scope scope {prompter};

    // Asked first; No keeps everything.
    std::unique_ptr<CImageHistoryDlg> files = Open<CImageHistoryDlg>();
    view.Script({kPromptNo, kPromptYes});
    files->OnCommand(CViewHistoryDlg::IDC_CLEAR_HISTORY);
    EXPECT_EQ(ActivityRows(kActivityTypeFile), 2);
    files->OnCommand(CViewHistoryDlg::IDC_CLEAR_HISTORY);
    EXPECT_EQ(ActivityRows(kActivityTypeFile), 0);
    EXPECT_EQ(files->Contents()->topLevelItemCount(), 0);
    EXPECT_FALSE(GetDlgItem(*files, CViewHistoryDlg::IDC_CLEAR_HISTORY)->isEnabled());
    // The album rows use the same kApple and kBanana keys as the files, so a delete that went by
    // key alone would have taken them too.
    EXPECT_EQ(ActivityRows(kActivityTypeAlbum), 2);

    // Without the question the album views go at once.
    Settings().SetDWORD("HistoryDeleteConfirm", 0, false);
    std::unique_ptr<CAlbumHistoryDlg> albums = Open<CAlbumHistoryDlg>();
    albums->OnCommand(CViewHistoryDlg::IDC_CLEAR_HISTORY);
    EXPECT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(ActivityRows(kActivityTypeAlbum), 0);
}

TEST_F(ViewHistoryDlgTest, ANoticeShowsTheCountsReadAgain)
{
    ViewFiles();
    std::unique_ptr<CImageHistoryDlg> dialog = Open<CImageHistoryDlg>();
    QTreeWidget& files = *dialog->Contents();
    // Rows are looked up by name, not position, because a later view can move a row up. A missing
    // row gives a text that equals no count, so the waiting goes on.
    const auto rowText = [&files](const std::string& name) {
        for (int i = 0; i < files.topLevelItemCount(); ++i)
            if (files.topLevelItem(i)->text(1).toStdString() == GetDisplayFileName(name))
                return files.topLevelItem(i)->text(3).toStdString();
        return std::string("(no row)");
    };
    // Events are processed on every try, since the window can react to the notice only while they
    // are being delivered.
    const auto waitFor = [&rowText](const std::string& name, const std::string& text) {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return rowText(name) == text;
        });
    };
    // The row is stored before the notice, which carries keys and no counts, so the window has to
    // read the database again. kViewerY had only downloaded apple.jpg; its first view takes the
    // total from 1 to 2.
    Act(kActivityTypeFile, kApple, "apple.jpg", "0001", kViewerY, "", "20260107 10:00:00");
    FireHistoryUpdate(false, kApple, kViewerY);
    EXPECT_TRUE(waitFor("apple.jpg", "Views: 2 | Downloads: 1"));
    // An album notice is not this window's.
    Act(kActivityTypeFile, kBanana, "Banana.jpg", "0001", kViewerY, "", "20260107 10:00:00");
    FireHistoryUpdate(true, kBanana, kViewerY);
    // A file seen for the first time joins the list.
    const std::string cherry(32, 'E');
    Act(kActivityTypeFile, cherry, "cherry.jpg", "0002", kViewerY, "", "20260108 10:00:00");
    FireHistoryUpdate(false, cherry, kViewerY);
    EXPECT_TRUE(waitFor("cherry.jpg", "Views: 0 | Downloads: 1"));
    // A change that must not happen cannot be waited for. cherry's notice was fired after the
    // album one, so once its row shows, Banana's turn has passed. The database holds 2 views for
    // Banana by now; the old 1 shows that it was not read again.
    EXPECT_EQ(rowText("Banana.jpg"), "Views: 1 | Downloads: 1");
}

TEST_F(ViewHistoryDlgTest, AnAlbumNoticeRecountsTheSelectedAlbum)
{
    ViewAlbums();
    std::unique_ptr<CAlbumHistoryDlg> dialog = Open<CAlbumHistoryDlg>();
    ASSERT_EQ(Label(*dialog, CViewHistoryDlg::IDC_COUNT), "5");
    // One view on top of Banana's five gives 6, and its date, a day after Xa's last, puts yname
    // first among the viewers.
    Act(kActivityTypeAlbum, kBanana, "Banana", "0001", kViewerY, "", "20260111 10:00:00");
    FireHistoryUpdate(true, kBanana, kViewerY);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return Label(*dialog, CViewHistoryDlg::IDC_COUNT) == "6";
    }));
    EXPECT_EQ(Column(*dialog->Viewers(), 1), (std::vector<std::string>{"yname", "Xa"})) << "the latest first";
}

TEST_F(ViewHistoryDlgTest, TheSelectedAlbumIsPreviewedAndTheSelectedFilesPictureOpensTheViewer)
{
    ViewAlbums();
    ViewFiles();
    RecordingThumbSource source;
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    std::unique_ptr<CAlbumHistoryDlg> albums = Open<CAlbumHistoryDlg>();
    ASSERT_NE(albums->AlbumPreview(), nullptr);
    EXPECT_EQ(albums->FilePicture(), nullptr);
    albums->Contents()->setCurrentItem(albums->Contents()->topLevelItem(1));
    EXPECT_EQ(source.albums, (std::vector<std::string>{kBanana, kApple})) << "the latest first, then the choice";
    EXPECT_EQ(RecordingThumbSource::KeyOf(albums->AlbumPreview()->Cells()[0]->GetPicture()), kApple + "-1");

    std::unique_ptr<CImageHistoryDlg> files = Open<CImageHistoryDlg>();
    CRoundPicture* const picture = files->FilePicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(RecordingThumbSource::KeyOf(picture->GetPicture()), kApple) << "both seen last at once: by name";
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picture, &click);
    EXPECT_EQ(source.opened, std::vector<std::string>{kApple});

    // Cleared, the picture shows nothing and opens nothing.
    files->Contents()->setCurrentItem(nullptr);
    EXPECT_EQ(picture->GetPicture(), nullptr);
    // The same double click again: the count stays at 1, so the picture let go of its file along
    // with the selection.
    QApplication::sendEvent(picture, &click);
    EXPECT_EQ(source.opened.size(), 1u);
}

} // namespace
