#include "tests/support/windows/QtTestApp.h"
#include "ui/account/search/windows/SearchBarHost.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/search/windows/SimpleSearchDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/WinMgr.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <utility>
#include <vector>

namespace {

class FakeBarHost : public ISearchBarHost {
public:
    bool PublicSearchEnabled() override { return publicEnabled; }
    bool IsSignedIn() override { return signedIn; }
    void StartSearch(bool local, const std::string& text) override { started.emplace_back(local, text); }

    bool publicEnabled = true;
    bool signedIn = false;
    std::vector<std::pair<bool, std::string>> started;
};

class SearchPaneTest : public ::testing::Test {
protected:
    void SetUp() override { (void)TestApp(); }

    FakeBarHost host;
};

void PressEnter(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

} // namespace

// The workspace's size query: nothing while collapsed, 80 dialog units open;
// the bar fills the pane but 4 pixels at the sides and the bottom.
TEST_F(SearchPaneTest, LayoutQueryAnswersZeroCollapsedAndEightyUnitsOpen)
{
    QWidget parent;
    auto* pane = new CSearchPane(GetUiTheme(), &parent, &host);
    LayoutNotify query;
    query.code = WINMGR_SIZE_QUERY;
    ASSERT_TRUE(pane->OnWinMgr(0, query));
    EXPECT_EQ(query.sizeInfo.desiredHeight, 0);

    pane->ToggleCollapsed();
    EXPECT_FALSE(pane->IsCollapsed());
    ASSERT_TRUE(pane->OnWinMgr(0, query));
    EXPECT_EQ(query.sizeInfo.desiredHeight, DialogUnitsToPixels(0, 0, 0, 80).height());
    EXPECT_FALSE(pane->OnWinMgr(99, query)) << "another window's query";

    parent.show();
    pane->resize(600, DialogUnitsToPixels(0, 0, 0, 80).height());
    const QRect bar = pane->SearchBar().geometry();
    EXPECT_EQ(bar.left(), 4);
    EXPECT_EQ(bar.right(), 600 - 4 - 1);
    EXPECT_EQ(bar.top(), 0);
    EXPECT_EQ(bar.bottom(), pane->height() - 4 - 1);
}

// Round its bar the pane shows the panes' gradient, from theme colour 5 at
// the top to 6 at the bottom, as the workspace pane round it does.
TEST_F(SearchPaneTest, TheGradientRoundTheBarRunsFromTopToBottom)
{
    GetUiTheme().Init();
    QWidget parent;
    auto* pane = new CSearchPane(GetUiTheme(), &parent, &host);
    pane->ToggleCollapsed();
    parent.show();
    pane->resize(600, DialogUnitsToPixels(0, 0, 0, 80).height());
    const QImage shot = pane->grab().toImage();
    const int h = shot.height();
    const QColor top = GetUiTheme().GetColor(5);
    const QColor bottom = GetUiTheme().GetColor(6);
    // The 4 rows below the bar: each one colour across the whole width.
    const auto at = [&](int y) {
        return QColor(top.red() + (bottom.red() - top.red()) * y / h, top.green() + (bottom.green() - top.green()) * y / h,
                      top.blue() + (bottom.blue() - top.blue()) * y / h)
            .rgb();
    };
    for (const int x : {1, 300, 598})
        EXPECT_EQ(shot.pixel(x, h - 1), at(h - 1)) << x;
}

// Start needs a text, and for the public albums a sign-in; the own albums
// can be searched signed out. Enter in an empty field starts nothing.
TEST_F(SearchPaneTest, StartFollowsTextChoiceAndSignIn)
{
    CSimpleSearchDlg bar(GetUiTheme(), host);
    EXPECT_TRUE(bar.PublicAlbums().isChecked());
    EXPECT_FALSE(bar.StartButton().isEnabled());

    PressEnter(bar.TextField());
    PressEnter(bar);
    EXPECT_TRUE(host.started.empty());

    bar.TextField().setText(QStringLiteral("beach"));
    EXPECT_FALSE(bar.StartButton().isEnabled()) << "public search while signed out";
    PressEnter(bar.TextField());
    EXPECT_TRUE(host.started.empty());

    bar.MyAlbums().setChecked(true);
    EXPECT_TRUE(bar.StartButton().isEnabled());
    bar.StartButton().click();
    host.signedIn = true;
    bar.PublicAlbums().setChecked(true);
    EXPECT_TRUE(bar.StartButton().isEnabled());
    PressEnter(bar.TextField());
    EXPECT_EQ(host.started, (std::vector<std::pair<bool, std::string>>{{true, "beach"}, {false, "beach"}}));

    bar.ClearButton().click();
    EXPECT_TRUE(bar.TextField().text().isEmpty());
    EXPECT_TRUE(bar.PublicAlbums().isChecked());
    EXPECT_FALSE(bar.StartButton().isEnabled());
}

// "PublicSearchEnabled" 0 leaves only the own albums, also after Clear.
TEST_F(SearchPaneTest, PublicSearchDisabledForcesMyAlbums)
{
    host.publicEnabled = false;
    host.signedIn = true;
    CSimpleSearchDlg bar(GetUiTheme(), host);
    EXPECT_FALSE(bar.PublicAlbums().isEnabled());
    EXPECT_FALSE(bar.PublicAlbums().isChecked());
    EXPECT_TRUE(bar.MyAlbums().isChecked());

    bar.TextField().setText(QStringLiteral("cat"));
    bar.ClearButton().click();
    EXPECT_TRUE(bar.MyAlbums().isChecked());
    EXPECT_FALSE(bar.PublicAlbums().isEnabled());
    bar.TextField().setText(QStringLiteral("cat"));
    bar.StartButton().click();
    EXPECT_EQ(host.started, (std::vector<std::pair<bool, std::string>>{{true, "cat"}}));
}

// Start and Clear show their icons (a magnifying glass, an eraser) beside
// their texts, with the art's key colour left out.
TEST_F(SearchPaneTest, StartAndClearShowTheirIcons)
{
    GetUiTheme().Init();
    host.signedIn = true;
    CSimpleSearchDlg bar(GetUiTheme(), host, nullptr);
    bar.TextField().setText(QStringLiteral("Lakes")); // Start enabled: its icon in full colour
    bar.show();
    const auto countColour = [](const QImage& image, QRgb colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        return count;
    };
    const QImage start = bar.StartButton().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage clear = bar.ClearButton().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(countColour(start, qRgb(200, 224, 250)), 4) << "the glass";
    EXPECT_GT(countColour(clear, qRgb(226, 96, 110)), 4) << "the rubber";
    EXPECT_EQ(countColour(start, qRgb(255, 0, 255)), 0);
    EXPECT_EQ(countColour(clear, qRgb(255, 0, 255)), 0);
}
