/*
 * Covers several small windows in turn: the acknowledgements, the movie dialog, the folder list
 * and the navigation bar. Dialogs that would wait for a user are answered by replaced runners, so
 * no test needs input. Where the look matters, the tests grab the widget into an image and check
 * its pixels.
 */
#include "app/services/windows/AckDlg.h"
#include "app/services/windows/FlashHostDlg.h"
#include "app/services/windows/MyListBoxEx.h"
#include "app/services/windows/NavToolBar.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/RtfViewCtrl.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/ShellTreeCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(SmallWindowsTest, AcknowledgementsShowTheLibrariesOrNothing)
{
    TestApp();
    CAckDlg dialog(nullptr, std::string(tulk::test::BuildPath("ACKNOWLEDGE_FOLDER")) + "/");
    dialog.InitDialog();
    const QString text = dialog.Viewer()->toPlainText();
    for (const char* library : {"Qt 6", "SQLite", "Expat", "zlib", "libjpeg-turbo", "libpng", "LibTIFF", "libexif",
                                "LibRaw", "Crypto++", "libcurl", "OpenSSL", "Fontconfig"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(library))) << library;
    EXPECT_TRUE(text.contains(QStringLiteral("Lesser General Public License")));

    // A folder without the text must give an empty viewer, and the dialog must still initialise.
    tulk::test::TempHome empty(false);
    CAckDlg without(nullptr, empty.path().string() + "/");
    without.InitDialog();
    EXPECT_TRUE(without.Viewer()->toPlainText().isEmpty());
}

// The words over the list stand centred in their line: as much room left
// of the text as right of it.
TEST(SmallWindowsTest, AcknowledgementsTextIsCentred)
{
    TestApp();
    GetUiTheme().Init();
    CAckDlg dialog(nullptr);
    dialog.InitDialog();
    dialog.show();
    // Lets the pending layout and paint events run, so that the label has its final size when it
    // is grabbed.
    QApplication::processEvents();
    QLabel* words = nullptr;
    for (QLabel* const label : dialog.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("gratefully acknowledged")))
            words = label;
    ASSERT_NE(words, nullptr);
    const QImage shot = words->grab().toImage();
    const QRgb paper = shot.pixel(0, 0);
    // The bounds start crossed over, so a label with nothing drawn leaves right below left and
    // fails the assertion after the scan.
    int left = shot.width();
    int right = -1;
    // Finds the leftmost and rightmost columns with ink. The corner pixel serves as background,
    // and the threshold of 60 grey levels skips the faint edges of smoothed letters.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (std::abs(qGray(shot.pixel(x, y)) - qGray(paper)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GT(right, left) << "the text is drawn";
    // A label only as wide as its text would have equal margins under any alignment, so there must
    // be real room at the side.
    EXPECT_GT(left, 10);
    // The right margin is the number of columns after the last ink: with width 200 and ink from 40
    // to 159, both margins are 40. Three pixels of difference are allowed for the shapes of the
    // letters.
    EXPECT_NEAR(left, shot.width() - 1 - right, 3);
}

TEST(SmallWindowsTest, MovieDialogTellsThatThereIsNoPlayerOnceAndCloses)
{
    TestApp();
    std::vector<QString> messages;
    const MessageDlgRunner previous =
        SetMessageDlgRunner([&](CMessageDlg& message) { messages.push_back(message.MessageText()); });
    CFlashHostDlg dialog("https://example.net/intro.swf", IDS_PRODUCT_NAME, nullptr);
    // exec returns without any input here, because the dialog closes itself once the message has
    // been given.
    EXPECT_EQ(dialog.exec(), IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Project Tulk needs a Flash player")));
    EXPECT_FALSE(messages[0].contains(QStringLiteral("http"))) << "no download page to send the member to";
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Project Tulk"));
    // The runner refers to the local messages vector, so it must not stay installed after the
    // test.
    SetMessageDlgRunner(previous);
}

// The member at the folder chooser: picks the folder (with "New Folder"
// offered) and presses OK, or cancels when there is none to pick.
class FolderPicker : public IModalRunner {
public:
    // Starts no event loop: it initialises the dialog, works its controls directly and returns the
    // button id the caller would get from a real run. Another kind of dialog, or an empty folder,
    // counts as Cancel.
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        auto* const chooser = dynamic_cast<CShellBrowseDlg*>(&dialog);
        if (chooser == nullptr || folder.isEmpty())
            return IDCANCEL;
        EXPECT_TRUE(chooser->Tree()->SelectPath(folder));
        // The dialog is never shown, so isVisible would be false for every control; isVisibleTo
        // tells whether the button would appear along with the dialog.
        newFolderShown = GetDlgItem(dialog, CShellBrowseDlg::kNewFolderId)->isVisibleTo(&dialog);
        (void)chooser->OnCommand(IDOK);
        // OnCommand leaves its outcome in the dialog's result, so an OK that the chooser did not
        // accept is reported as Cancel.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    QString folder;
    bool newFolderShown = false;
};

TEST(SmallWindowsTest, FolderListPutsTheChosenFolderIntoTheEditor)
{
    TestApp();
    GetUiTheme().Init();
    tulk::test::TempHome home;
    const std::filesystem::path pictures = home.path() / "Pictures";
    std::filesystem::create_directories(pictures);
    FolderPicker member;
    // The list reaches the picker through this scope. member is declared first and therefore
    // outlives it.
    const CurrentInstance<IModalRunner>::Scope runner(member);
    CMyListBoxEx list(GetUiTheme());
    list.CreateEditors();
    list.show();
    list.BeginEdit(0);
    ASSERT_TRUE(list.GetEdit()->isVisible());
    // The browse button shows white round its rounded corners.
    CVadroButton* browse = nullptr;
    // Keeps the first button found among the viewport's children.
    for (QObject* const child : list.viewport()->children())
        browse = browse != nullptr ? browse : dynamic_cast<CVadroButton*>(child);
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(browse->isVisible());
    EXPECT_EQ(browse->grab().toImage().pixel(0, 0), qRgb(255, 255, 255));
    list.SetEditText(QStringLiteral("typed"));
    list.OnAddItem(0); // cancelled: the editor keeps its text
    EXPECT_EQ(list.GetEdit()->text(), QStringLiteral("typed"));
    // The same picker now has a folder to choose, so the second call takes the OK path and
    // replaces the typed text.
    member.folder = QString::fromStdString(pictures.string());
    list.OnAddItem(0);
    EXPECT_EQ(list.GetEdit()->text(), member.folder);
    EXPECT_TRUE(member.newFolderShown);
    EXPECT_EQ(list.GetEditStyle(), 0x4000u);
}

TEST(SmallWindowsTest, NavigationBarDrawsItsButtonsFromOurStrips)
{
    TestApp();
    for (const int id : {CNavToolBar::kNormalStrip, CNavToolBar::kHotStrip, CNavToolBar::kDisabledStrip}) {
        const QPixmap strip(QStringLiteral(":/bitmaps/%1.png").arg(id));
        // A strip is 13 images of 24 by 24 pixels side by side, 312 by 24 in all. A resource that
        // is not found gives a null pixmap of size 0 by 0, so this catches a strip left out of the
        // build too.
        EXPECT_EQ(strip.size(), QSize(24 * 13, 24)) << id;
    }
    std::vector<ToolBarButtonDef> buttons;
    for (int i = 0; i < CNavToolBar::kButtonCount; ++i)
        buttons.push_back({100 + i, i, -1});
    CNavToolBar bar(buttons, Qt::white, nullptr);
    ASSERT_TRUE(bar.Create(QRect(0, 0, 400, 30), false, nullptr));
    int withIcons = 0;
    // Counts only actions that carry an icon, so actions without one do not affect the result.
    for (QAction* action : bar.GetToolBar()->actions())
        withIcons += action->icon().isNull() ? 0 : 1;
    EXPECT_EQ(withIcons, 13);
}

} // namespace
