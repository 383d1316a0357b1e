#include "app/AboutDlg.h"
#include "app/VadroApp.h"
#include "tests/support/BuildPaths.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AboutDlgTest, VersionLinksAndTheHelpFile)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    int acknowledgements = 0;
    CAboutDlg about(GetUiTheme(), QStringLiteral("Project Tulk 2.0"), [&acknowledgements] { ++acknowledgements; });
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Project Tulk"));
    EXPECT_EQ(about.VersionText()->text(), QStringLiteral("Project Tulk 2.0"));
    EXPECT_TRUE(about.WebSiteLink()->GetUrl().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(about.TrademarkText()->text(),
              QStringLiteral("Project Tulk is a trademark of the Project Tulk developers."))
        << "the product and its maker from the program's version information";
    CStaticLink* link = about.AcknowledgementsLink();
    const QPointF centre = QRectF(link->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, link->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, link->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    QApplication::sendEvent(link, &release);
    EXPECT_EQ(acknowledgements, 1) << "shown in place of a URL";

    const std::filesystem::path help = CVadroApp::HelpFile();
    EXPECT_EQ(help.filename(), "index.html");
    const std::filesystem::path program = std::filesystem::path(tulk::test::BuildPath("PROGRAM")).parent_path();
    for (const char* file : {"help/index.html", "Sounds/ChatMsg.wav", "Sounds/InboxItem.wav"})
        EXPECT_TRUE(std::filesystem::exists(program / file)) << file << " beside the program";
}

} // namespace
