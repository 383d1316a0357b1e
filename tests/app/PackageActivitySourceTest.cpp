/*
 * Checks that the activity source hands on what the installed packages hold, that the activity
 * pane shows it, and that a package's action reaches the URL opener. Packages are written as
 * files, or taken from the build, and installed in the process-wide package manager; the source
 * reads from that manager and the pane from the source. The fixture replaces the URL opener with
 * one that records addresses, so no browser starts, and after each test destroys the manager and
 * puts the opener back. The pane learns of changes through the event queue, so tests must run that
 * queue before they look.
 */
#include "app/PackageActivitySource.h"
#include "app/services/windows/ActivityPane.h"
#include "app/packages/PackageManager.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/BitmapTabCtrl.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using TrevantaScriptedPackage::CPackageManager;

namespace {

constexpr const char* kClient = "0123456789ABCDEF0123456789ABCDEF";

// A 32-bit BMP of the size, black but for a red block in the middle half,
// as hexadecimal text.
std::string BannerBmpHex(int width, int height)
{
    std::vector<std::uint8_t> bytes;
    // Appends the low count bytes of value, lowest first, as BMP stores its numbers: put(40, 4)
    // gives 28 00 00 00.
    const auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // With four bytes a pixel each row is already a multiple of four bytes long, as BMP requires,
    // so no padding is written. 200 by 40 gives 32000.
    const auto pixels = static_cast<std::uint32_t>(width * height * 4);
    bytes.push_back('B');
    bytes.push_back('M');
    // The pixels follow a file header of 14 bytes and an info header of 40, so they begin at 54,
    // and the 200 by 40 file has 32054 bytes.
    put(14 + 40 + pixels, 4);
    put(0, 4);
    put(14 + 40, 4);
    // A positive height means that the rows are stored from the bottom up. The red block is
    // centred, so the picture is the same either way.
    for (const std::uint32_t value : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        put(value, 4);
    put(1, 2);
    put(32, 2);
    for (const std::uint32_t value : {0u, pixels, 2835u, 2835u, 0u, 0u})
        put(value, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For 200 by 40 this makes columns 50 to 149 and rows 10 to 29 red, the 100 by 20
            // pixels that the bitmap test counts.
            const bool red = x >= width / 4 && x < width * 3 / 4 && y >= height / 4 && y < height * 3 / 4;
            put(red ? 0xFFFF0000u : 0xFF000000u, 4); // blue, green, red, alpha
        }
    std::string hex;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

class PackageActivitySourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        platform::RegistryReset();
        // The opener captures this fixture, so TearDown has to put the earlier one back before the
        // fixture is destroyed.
        m_previousOpener = SetUrlOpener([this](const QString& url) {
            opened.push_back(url.toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        // The manager is shared by the whole process: left alive, its packages would show in the
        // next test, and the first test expects to find no manager at all.
        CPackageManager::DestroyInstance();
        SetUrlOpener(m_previousOpener);
        platform::RegistryReset();
    }

    // Installs a package placed under "activities\Photos" whose double click
    // opens a page named after the file.
    void Install(const std::string& file, const std::string& uuid, const std::string& extra)
    {
        const auto path = home.path() / file;
        // The address ends in the file's name, so a test can tell from the recorded addresses
        // which package ran.
        const std::string ini = "[Action.DoubleClick]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"https://run/"
                                + file + "\"\"\n";
        // The extra text follows the placements directly, so it has to begin with a comma or be
        // empty. The four backslashes are two in the JSON text and one in the path read from it.
        ASSERT_TRUE(tulk::test::WritePackage(path, "\"uuid\": \"" + uuid + "\", \"script\": "
                                                       + tulk::test::JsonString(ini)
                                                       + ", \"placements\": [\"activities\\\\Photos\"]" + extra));
        std::vector<PackageId> missing;
        // GetInstance makes the manager when there is none, unlike the source's lookup, after
        // which ExistingInstance is still null.
        ASSERT_EQ(CPackageManager::GetInstance()->Install(kClient, path.string().c_str(), missing), 0) << file;
    }

    tulk::test::TempHome home;
    std::vector<std::string> opened;
    UrlOpener m_previousOpener;
};

TEST_F(PackageActivitySourceTest, ShowsTheSessionsPlacementsAndPackagesAndRunsTheirActions)
{
    CPackageActivitySource source;
    EXPECT_FALSE(source.GetPlacement(-1)) << "no manager yet, and none is made";
    EXPECT_EQ(CPackageManager::ExistingInstance(), nullptr);

    Install("photos.zrp", std::string(32, 'A'),
            ", \"name\": \"Photo Tools\", \"display_order\": 3, \"icon\": {\"ico\": [16, 16]}");
    Install("plain.zrp", std::string(32, 'B'), ", \"name\": \"Plain\"");

    // -1 asks for the root. From there each part of the placement path is one level down, and the
    // single child on each level shows that both packages share one placement.
    const auto root = source.GetPlacement(-1);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    const auto activities = source.GetPlacement(root->children[0]);
    ASSERT_TRUE(activities);
    EXPECT_EQ(activities->name, "activities");
    ASSERT_EQ(activities->children.size(), 1u);
    const auto photos = source.GetPlacement(activities->children[0]);
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->packages.size(), 2u);

    const auto tools = source.GetPackage(photos->packages[0]);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->friendlyName, "Photo Tools");
    EXPECT_EQ(tools->displayOrder, 3);
    EXPECT_EQ(tools->icon.size(), QSize(16, 16));
    const auto plain = source.GetPackage(photos->packages[1]);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->icon.isNull()) << "no icon: the pane shows its stand-in";
    // Lies beyond the largest id listed here, so it belongs to neither package.
    const int unknown = *std::max_element(photos->packages.begin(), photos->packages.end()) + 100;
    EXPECT_FALSE(source.GetPackage(unknown));

    source.RunAction(photos->packages[1], "DoubleClick");
    // Must do nothing: the list checked next holds the one address of the call before.
    source.RunAction(unknown, "DoubleClick");
    EXPECT_EQ(opened, std::vector<std::string>{"https://run/plain.zrp"});

    // The source was made before the manager and outlives it, so it cannot rely on a manager found
    // at its construction.
    CPackageManager::DestroyInstance();
    EXPECT_FALSE(source.GetPlacement(-1)) << "the session's manager is gone";
}

// The activity pane over the session's packages follows installs made while
// it shows: the manager's change event reaches it as its message.
TEST_F(PackageActivitySourceTest, TheActivityPaneFollowsPackagesInstalledWhileItShows)
{
    Install("first.zrp", std::string(32, 'A'), ", \"name\": \"First\"");
    CPackageActivitySource source;
    CActivityPane pane(GetUiTheme(), source);
    ASSERT_EQ(pane.Tabs().GetTabCount(), 1);
    ASSERT_EQ(pane.List().count(), 1);

    Install("second.zrp", std::string(32, 'B'), ", \"name\": \"Second\"");
    EXPECT_EQ(pane.List().count(), 1) << "told through the window's queue";
    // This thread is the one that runs the window's queue, so the events have to be processed
    // inside the condition; waiting alone would never deliver the message.
    ASSERT_TRUE(tulk::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return pane.List().count() == 2;
    }));
    EXPECT_EQ(pane.List().item(1)->text(), QStringLiteral("Second"));
}

// Where no browser can be started, a click on a "Get started" link of the
// activity pane (one click runs it) tells the member so, once, instead of
// doing nothing.
TEST_F(PackageActivitySourceTest, AGetStartedLinkThatNoBrowserOpensIsToldOnce)
{
    // Uses the packages that the build made and not ones from Install, so the shipped links
    // themselves are clicked.
    const std::string shipped = std::string(tulk::test::BuildPath("BINARY_DIR")) + "/app/ShippingPackages/";
    for (const char* file : {"GetStartedHome.zrp", "GetStartedSupport.zrp"}) {
        std::vector<PackageId> missing;
        ASSERT_EQ(CPackageManager::GetInstance()->Install(kClient, (shipped + file).c_str(), missing), 0) << file;
    }
    (void)SetUrlOpener([this](const QString& url) {
        // Recorded although the opening fails, so that the message can be compared with the very
        // address that was tried.
        opened.push_back(url.toStdString());
        return false; // no browser or mail program to hand it to
    });
    std::vector<std::string> messages;
    // Collects the text and returns at once, so no dialog stands waiting for an answer.
    const MessageDlgRunner previous = SetMessageDlgRunner(
        [&messages](CMessageDlg& message) { messages.push_back(message.MessageText().toStdString()); });
    CPackageActivitySource source;
    CActivityPane pane(GetUiTheme(), source);
    // The click below is aimed by the item's rectangle, so the pane is given its size, shown and
    // laid out first.
    pane.resize(900, pane.GetDesiredHeight());
    pane.show();
    QCoreApplication::processEvents();
    QListWidget& list = pane.List();
    const QList<QListWidgetItem*> homePage = list.findItems(QStringLiteral("Project Tulk home page"), Qt::MatchExactly);
    ASSERT_EQ(homePage.size(), 1);
    const QPoint centre = list.visualItemRect(homePage.front()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The last button argument is the state after the event: the left button is down after the
        // press, and none is after the release.
        QMouseEvent event(type, centre, list.viewport()->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Goes to the viewport, in whose coordinates the item's rectangle is given. The call
        // returns when the event has been handled, so the results can be checked without waiting.
        QApplication::sendEvent(list.viewport(), &event);
    }
    (void)SetMessageDlgRunner(previous);
    // The press and the release together have to count as one run of the link.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("?id=home"), std::string::npos) << opened[0];
    EXPECT_EQ(messages, std::vector<std::string>{"Project Tulk could not open " + opened[0]
                                                 + ".  No web browser or e-mail program could be started on this "
                                                   "computer to open it."});
}

// A package whose icon part is a bitmap shows on the pane's wide pictures,
// its black see-through.
TEST_F(PackageActivitySourceTest, APackagesBitmapShowsWideOnTheActivityPane)
{
    Install("banner.zrp", std::string(32, 'C'),
            ", \"name\": \"Banner\", \"icon\": {\"hex\": \"" + BannerBmpHex(200, 40) + "\"}");
    CPackageActivitySource source;
    CActivityPane pane(GetUiTheme(), source);
    pane.resize(900, pane.GetDesiredHeight());
    pane.show();
    QCoreApplication::processEvents();
    QListWidget& list = pane.List();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.iconSize(), CActivityPane::kWideImage);
    const QImage shot = list.viewport()->grab().toImage();
    int red = 0;
    int black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // Only the exact colour counts, so a blended or see-through red would be missed.
            red += shot.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            black += shot.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
        }
    // Holds when the bitmap is drawn at its own size; scaling it would change the number.
    EXPECT_EQ(red, 100 * 20);
    // The bitmap has 8000 pixels, 6000 of them black, so drawing the black would go far past this
    // limit.
    EXPECT_LT(black, 1000) << "the bitmap's black is not drawn, only the label's text may be";
}

} // namespace
