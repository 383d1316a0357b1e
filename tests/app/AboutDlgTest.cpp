/*
 * Opens the About dialog without a display and checks its texts, its themed look and its links,
 * then the files that belong beside the program. The order matters: the platform is chosen before
 * the application object exists, and the theme is set up before the dialog that is compared with
 * it. The acknowledgements link is tried with real mouse events and a counting callback.
 */
#include "app/AboutDlg.h"
#include "app/VadroApp.h"
#include "tests/support/BuildPaths.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AboutDlgTest, VersionLinksAndTheHelpFile)
{
    // QApplication keeps references to these for its whole life, so they are locals declared
    // before it. The name is an array because argv needs writable characters.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    GetUiTheme().Init();
    int acknowledgements = 0;
    CAboutDlg about(QStringLiteral("Project Tulk 2.0"), [&acknowledgements] { ++acknowledgements; });
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Project Tulk"));
    EXPECT_EQ(about.VersionText()->text(), QStringLiteral("Project Tulk 2.0"));
    EXPECT_TRUE(about.VersionText()->alignment() & Qt::AlignHCenter);

    // The dialogs' look: the banner with its title and picture across the
    // top, the dialog colour behind the texts, and the skinned OK button.
    const CDialogBanner* banner = about.GetBanner();
    // Stops the test on null, because the lines below dereference the banner.
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->Text(), QStringLiteral("About Project Tulk"));
    EXPECT_FALSE(banner->Bitmap().isNull());
    EXPECT_EQ(banner->geometry().top(), 0);
    EXPECT_EQ(banner->width(), about.width());
    EXPECT_NE(dynamic_cast<CVadroButton*>(GetDlgItem(about, 1)), nullptr);
    const QImage shot = about.grab().toImage();
    // Two pixels in from the bottom right corner, where the plain dialog background is expected to
    // show and no text, button or banner covers it.
    EXPECT_EQ(shot.pixel(about.width() - 2, about.height() - 2), GetUiTheme().GetColor(22).rgb());
    EXPECT_TRUE(about.WebSiteLink()->GetUrl().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(about.TrademarkText()->text(),
              QStringLiteral("Project Tulk is a trademark of the Project Tulk developers."))
        << "the product and its maker from the program's version information";
    CStaticLink* link = about.AcknowledgementsLink();
    const QPointF centre = QRectF(link->rect()).center();
    // The last button argument is the state after the event: the left button is down after the
    // press and none is down after the release.
    QMouseEvent press(QEvent::MouseButtonPress, centre, link->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, link->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the counter can be checked right after the release without
    // running an event loop.
    QApplication::sendEvent(link, &press);
    QApplication::sendEvent(link, &release);
    EXPECT_EQ(acknowledgements, 1) << "shown in place of a URL";

    const std::filesystem::path help = CVadroApp::HelpFile();
    EXPECT_EQ(help.filename(), "index.html");
    // Taken from the built program's path, so the files are looked for beside the program itself
    // and not in the test's working directory.
    const std::filesystem::path program = std::filesystem::path(tulk::test::BuildPath("PROGRAM")).parent_path();
    for (const char* file : {"help/index.html", "Sounds/ChatMsg.wav", "Sounds/InboxItem.wav"})
        EXPECT_TRUE(std::filesystem::exists(program / file)) << file << " beside the program";
}

} // namespace
