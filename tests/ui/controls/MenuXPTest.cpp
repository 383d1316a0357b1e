#include "ui/controls/UiTheme.h"
#include "ui/controls/menus/MenuShadow.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/menus/ShadeColor.h"
#include "tests/support/windows/ManagedDisplay.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

namespace {

class MenuXPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        owner = std::make_unique<QWidget>();
        CMenuXP::SetXPStyle(*owner, true);
    }

    std::unique_ptr<QWidget> owner;
};

} // namespace

TEST_F(MenuXPTest, ShadeColorMovesLightnessAndSaturation)
{
    EXPECT_EQ(ShadeColor(QColor(128, 128, 128), 20, 0), QColor(153, 153, 153));
    EXPECT_EQ(ShadeColor(QColor(255, 255, 255), -18, 0), QColor(209, 209, 209));
    const QColor tinted = ShadeColor(QColor(0, 0, 255), 70, -57);
    EXPECT_NEAR(tinted.red(), 199, 1);
    EXPECT_NEAR(tinted.green(), 199, 1);
    EXPECT_NEAR(tinted.blue(), 232, 1);
    int h = 0;
    int l = 0;
    int s = 0;
    RgbToHls(QColor(0, 0, 255), h, l, s);
    EXPECT_EQ(h, 170);
    EXPECT_EQ(l, 127);
    EXPECT_EQ(s, 255);
    RgbToHls(QColor(90, 90, 90), h, l, s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
}

TEST_F(MenuXPTest, ItemsShareTheWidestLabelAndShortcut)
{
    EXPECT_EQ(CMenuXP::OnMeasureItem((120u << 16) | (50u << 8) | 20u), QSize(212, 20));
    EXPECT_EQ(CMenuXP::OnMeasureItem(77u << 16), QSize(81, 0));

    QMenu menu;
    QAction* exit = menu.addAction(QStringLiteral("E&xit\tAlt+F4"));
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("&Open a very long label"));
    EXPECT_FALSE(CMenuXP::IsOwnerDrawn(menu));
    CMenuXP::PrepareMenu(owner.get(), menu, false, false);
    EXPECT_FALSE(CMenuXP::IsOwnerDrawn(menu));

    CMenuXP::PrepareMenu(owner.get(), menu, true, false);
    EXPECT_TRUE(CMenuXP::IsOwnerDrawn(menu));
    const QFontMetrics metrics(GetUiTheme().GetFont(0));
    const int h = metrics.height();
    const int height = h + 2 > 16 ? h + 6 : 20;
    const std::uint32_t data = CMenuXP::ItemData(*exit);
    EXPECT_EQ(data & 0xFF, static_cast<std::uint32_t>(height));
    EXPECT_EQ(CMenuXP::ItemData(*open), data);
    EXPECT_EQ(CMenuXP::ItemData(*menu.actions()[1]), static_cast<std::uint32_t>(h / 2 + 2));
    // The label is measured without its ampersand; the shortcut follows the tab.
    EXPECT_EQ(data >> 16, static_cast<std::uint32_t>(metrics.horizontalAdvance(QStringLiteral("Open a very long label"))));
    EXPECT_EQ((data >> 8) & 0xFF, static_cast<std::uint32_t>(metrics.horizontalAdvance(QStringLiteral("Alt+F4"))));
    EXPECT_EQ(CMenuXP::Label(*exit), QStringLiteral("E&xit"));
    EXPECT_EQ(CMenuXP::Shortcut(*exit), QStringLiteral("Alt+F4"));

    // Every item of the pop-up is as wide as the widest label and shortcut allow.
    menu.ensurePolished();
    const QSize hint = menu.sizeHint();
    EXPECT_GE(hint.width(), static_cast<int>((data >> 16) + ((data >> 8) & 0xFF) + 42));
    EXPECT_EQ(menu.actionGeometry(exit).width(), menu.actionGeometry(open).width());
    EXPECT_EQ(menu.actionGeometry(exit).height(), height);
    EXPECT_EQ(menu.actionGeometry(menu.actions()[1]).height(), h / 2 + 2);
}

TEST_F(MenuXPTest, MnemonicsAnswerTheFirstMatch)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Save && Close"));
    menu.addAction(QStringLiteral("E&xit\tAlt+F4"));
    menu.addAction(QStringLiteral("&&Sav&A"));
    menu.addAction(QStringLiteral("E&xport"));
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('x')), 1);
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('X')), 1);
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('C')), -1);
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('a')), 2);
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('s')), -1);
    EXPECT_EQ(CMenuXP::OnMenuChar(menu, QLatin1Char('q')), -1);
}

TEST_F(MenuXPTest, TypedMnemonicRunsTheFirstItemAtOnce)
{
    QMenu menu;
    QAction* exit = menu.addAction(QStringLiteral("E&xit"));
    QAction* other = menu.addAction(QStringLiteral("E&xport"));
    int exits = 0;
    int others = 0;
    QObject::connect(exit, &QAction::triggered, &menu, [&] { ++exits; });
    QObject::connect(other, &QAction::triggered, &menu, [&] { ++others; });
    CMenuXP::PrepareMenu(owner.get(), menu, true, false);
    menu.popup(QPoint(20, 20));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&menu, &key);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(others, 0);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MenuXPTest, ShadowFactorsFollowTheTables)
{
    const int w = 40;
    const int h = 30;
    std::map<std::pair<int, int>, int> factors;
    int visits = 0;
    ForEachMenuShadowPixel(w, h, [&](int x, int y, int f) {
        factors[{x, y}] = f;
        ++visits;
    });
    const auto factor = [&](int x, int y) {
        const auto found = factors.find({x, y});
        return found != factors.end() ? found->second : 0;
    };
    struct Pixel {
        int x, y, factor;
    };
    const Pixel table[] = {
        // Top right corner.
        {w - 4, 4, 93}, {w - 3, 4, 93}, {w - 2, 4, 0}, {w - 1, 4, 0}, {w - 2, 5, 93}, {w - 1, 6, 93},
        {w - 4, 7, 78}, {w - 3, 7, 83},
        // Bottom left corner.
        {4, h - 4, 93}, {7, h - 4, 78}, {7, h - 3, 83}, {4, h - 2, 0}, {5, h - 2, 93}, {5, h - 1, 0},
        {6, h - 1, 93},
        // Bottom right corner.
        {w - 4, h - 4, 78}, {w - 1, h - 4, 93}, {w - 4, h - 3, 83}, {w - 2, h - 2, 88}, {w - 1, h - 2, 0},
        {w - 3, h - 1, 93}, {w - 2, h - 1, 0},
        // Straight bands, and what they leave alone.
        {20, h - 4, 78}, {20, h - 3, 83}, {20, h - 2, 88}, {20, h - 1, 93}, {w - 4, 15, 78}, {w - 1, 15, 93},
        {3, h - 1, 0}, {w - 1, 3, 0}, {20, 20, 0},
    };
    for (const Pixel& p : table)
        EXPECT_EQ(factor(p.x, p.y), p.factor) << p.x << "," << p.y;
    // Each pixel is darkened once.
    EXPECT_EQ(visits, static_cast<int>(factors.size()));
    EXPECT_EQ(visits, 4 * (w - 12) + 4 * (h - 12) + 3 * 13);
}

TEST_F(MenuXPTest, HookedPopupIsFourPixelsLargerOnePixelHigherAndFramed)
{
    QMenu plain;
    plain.addAction(QStringLiteral("One"));
    plain.addAction(QStringLiteral("Two"));
    CMenuXP::PrepareMenu(owner.get(), plain, true, false);
    const QSize unframed = plain.sizeHint();

    CMenuXP::InstallHook();
    CMenuXP::InstallHook();
    CMenuXP::RemoveHook();
    EXPECT_TRUE(CMenuXP::IsHookInstalled());
    QMenu framed;
    framed.addAction(QStringLiteral("One"));
    framed.addAction(QStringLiteral("Two"));
    CMenuXP::PrepareMenu(owner.get(), framed, true, false);
    // Three frame rings and the 4-pixel shadow band.
    const int panel = plain.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &plain);
    EXPECT_EQ(framed.sizeHint() - unframed, QSize(4 + 2 * (3 - panel), 4 + 2 * (3 - panel)));
    // The menu bar item above was drawn pressed, its bottom on the pop-up's top row.
    CMenuXP::SetPressedBarRect(QRect(40, 40, 60, 20));
    framed.popup(QPoint(50, 60));
    EXPECT_EQ(framed.pos().y(), 59);
    const QImage shot = framed.grab().toImage();
    const QColor face = framed.palette().color(QPalette::Button);
    // The joint: row 0 in the pressed item's colour up to 5 pixels short of its right edge.
    EXPECT_EQ(shot.pixel(10, 0), ShadeColor(face, 20, 0).rgb());
    EXPECT_EQ(shot.pixel(44, 0), ShadeColor(face, 20, 0).rgb());
    EXPECT_EQ(shot.pixel(45, 0), framed.palette().color(QPalette::Shadow).rgb());
    CMenuXP::SetPressedBarRect(QRect());
    EXPECT_EQ(shot.pixel(0, 5), framed.palette().color(QPalette::Shadow).rgb());
    EXPECT_EQ(shot.pixel(1, 1), ShadeColor(face, 75, 0).rgb());
    EXPECT_EQ(shot.pixel(2, 5), ShadeColor(face, 75, 0).rgb());
    // The shadow corner pixels that the tables leave out stay clear.
    EXPECT_EQ(qAlpha(shot.pixel(shot.width() - 1, 0)), 0);
    EXPECT_GT(qAlpha(shot.pixel(shot.width() - 1, 10)), 0);
    // All four columns and rows of the shadow, the innermost the darkest.
    EXPECT_EQ(qAlpha(shot.pixel(shot.width() - 4, 10)), 255 * (100 - 78) / 100);
    EXPECT_EQ(qAlpha(shot.pixel(10, shot.height() - 4)), 255 * (100 - 78) / 100);
    framed.hide();

    CMenuXP::RemoveHook();
    CMenuXP::RemoveHook();
    EXPECT_FALSE(CMenuXP::IsHookInstalled());
}

TEST_F(MenuXPTest, ItemsShowTheStripAndTheirLabelsFromThirtyPixels)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    CMenuXP::PrepareMenu(owner.get(), menu, true, false);
    menu.resize(menu.sizeHint());
    const QRect item = menu.actionGeometry(menu.actions()[0]);
    const QColor strip = GetUiTheme().GetColor(64);
    const QColor background = GetUiTheme().GetColor(65);
    QImage shot = menu.grab().toImage();
    // A gradient from the strip colour over 30 pixels, then the menu colour:
    // 53 bands (the largest channel step, 202 to 255) over 30 pixels, the
    // first one empty, so the first pixel has band 1's colour.
    ASSERT_EQ(strip, QColor(202, 211, 223));
    EXPECT_EQ(shot.pixel(item.left(), item.center().y()), qRgb(203, 211, 223));
    EXPECT_EQ(shot.pixel(item.right() - 1, item.top() + 1), background.rgb());
    int firstInk = -1;
    for (int x = item.left(); x < item.right() && firstInk < 0; ++x)
        for (int y = item.top(); y <= item.bottom(); ++y)
            if (qGray(shot.pixel(x, y)) < 100) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, item.left() + 30);
    EXPECT_LT(firstInk, item.left() + 34);

    // Without gradients: a 22-pixel strip in the face colour made lighter.
    CMenuXP::SetProfile({false, true, 30});
    shot = menu.grab().toImage();
    const QColor face = menu.palette().color(QPalette::Button);
    EXPECT_EQ(shot.pixel(item.left() + 21, item.top() + 1), ShadeColor(face, 20, 0).rgb());
    EXPECT_EQ(shot.pixel(item.left() + 22, item.top() + 1), ShadeColor(face, 75, 0).rgb());
    CMenuXP::SetProfile({});
}

// An item that opens a sub-menu shows an arrow at its right end, clear of
// its label; an item that runs a command shows nothing there.
TEST_F(MenuXPTest, AnItemOpeningASubMenuShowsAnArrowAtItsRightEnd)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Arrange Files"));
    QMenu sizes(QStringLiteral("Remote Picture Size"));
    sizes.addAction(QStringLiteral("Small"));
    menu.addMenu(&sizes);
    CMenuXP::PrepareMenu(owner.get(), menu, true, false);
    menu.resize(menu.sizeHint());
    const QImage shot = menu.grab().toImage();
    // Dark pixels in the last 12 columns of an item, where no label reaches.
    const auto inkAtTheEnd = [&shot](const QRect& item) {
        int ink = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.right() - 11; x <= item.right(); ++x)
                ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        return ink;
    };
    EXPECT_EQ(inkAtTheEnd(menu.actionGeometry(menu.actions()[0])), 0);
    EXPECT_GE(inkAtTheEnd(menu.actionGeometry(menu.actions()[1])), 7) << "an arrow seven pixels high";
}

TEST_F(MenuXPTest, GreyedItemsAndBarItemsOfAnInactiveWindowWriteInTheButtonShadow)
{
    // The darkest ink of a label is the pen it was written with: the button
    // shadow, one colour whatever the item's state.
    const auto darkestInk = [](const QImage& shot, const QRect& area) {
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(shot.pixel(x, y)) < qGray(darkest))
                    darkest = shot.pixel(x, y);
        return darkest;
    };

    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("WWWW"))->setEnabled(false);
    CMenuXP::PrepareMenu(owner.get(), menu, true, false);
    menu.resize(menu.sizeHint());
    const QRect greyed = menu.actionGeometry(menu.actions()[1]).adjusted(30, 0, 0, 0);
    EXPECT_EQ(darkestInk(menu.grab().toImage(), greyed), menu.palette().color(QPalette::Normal, QPalette::Dark).rgb());

    // A bar of a window that is not the active one.
    QWidget window;
    CMenuXP::SetXPStyle(window, true);
    QMenuBar bar(&window);
    bar.addMenu(QStringLiteral("WWWW"));
    CMenuXP::PrepareMenuBar(window);
    bar.resize(bar.sizeHint());
    ASSERT_FALSE(window.isActiveWindow());
    const QRect item = bar.actionGeometry(bar.actions()[0]);
    EXPECT_EQ(darkestInk(bar.grab().toImage(), item),
              bar.palette().color(QPalette::Normal, QPalette::Dark).rgb());
}

// A window's bar items are written as the window is, active or not, also
// after it gained or lost the activation: the bar repaints then, though its
// palette is one for both states.
TEST_F(MenuXPTest, BarItemsFollowTheirWindowGainingAndLosingTheActivation)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    CMenuXP::SetXPStyle(window, true);
    QMenuBar bar(&window);
    bar.addMenu(QStringLiteral("WWWW"));
    CMenuXP::PrepareMenuBar(window);
    bar.resize(bar.sizeHint());
    const QRect item = bar.actionGeometry(bar.actions()[0]);
    const QRgb shadow = bar.palette().color(QPalette::Normal, QPalette::Dark).rgb();
    // The darkest ink of the item as the window shows it on the screen.
    const auto ink = [&] {
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(window.winId(), item.x(), item.y(), item.width(), item.height())
                .toImage();
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < qGray(darkest))
                    darkest = shot.pixel(x, y);
        return darkest;
    };
    const auto settled = [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        (void)tulk::test::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    };
    window.show();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return window.isActiveWindow(); }));
    settled();
    EXPECT_NE(ink(), shadow) << "the active window's items in the menu text";

    QWidget other;
    other.setGeometry(500, 100, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !window.isActiveWindow(); }));
    settled();
    EXPECT_EQ(ink(), shadow) << "an inactive window's items in the button shadow";

    window.activateWindow();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return window.isActiveWindow(); }));
    settled();
    EXPECT_NE(ink(), shadow) << "active again";
}

// An X display without a compositing manager shows the clear pixels of a
// see-through window in black. There the pop-up's shadow darkens the screen
// saved beneath it, as the tables say, and the pixels the tables leave out
// stay as they were. Run on a display of its own with openbox: the test runs
// itself again there.
TEST_F(MenuXPTest, APopupsShadowDarkensTheScreenBeneathItOnAnXDisplay)
{
    if (!tulk::test::OnXDisplay()) {
        const QTemporaryDir folder;
        tulk::test::RunOnManagedDisplay(folder.path());
        return;
    }
    CMenuXP::InstallHook();
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    const QColor green(200, 230, 200);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, green);
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    CMenuXP::SetXPStyle(window, true);
    window.show();
    QScreen* const screen = QGuiApplication::primaryScreen();
    const auto onScreen = [screen](const QRect& area) {
        return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    // The window shows before the menu opens over it.
    const QPoint inside = window.mapToGlobal(QPoint(40, 40));
    ASSERT_TRUE(tulk::test::PumpUntil(
        [&] { return window.isVisible() && onScreen(QRect(inside, QSize(1, 1))).pixelColor(0, 0) == green; }));

    QMenu menu(&window);
    for (const QString& text : {QStringLiteral("&Open"), QStringLiteral("&Rename"), QStringLiteral("&Delete")})
        menu.addAction(text);
    CMenuXP::PrepareMenu(&window, menu, true, false);
    menu.popup(inside);
    const QRgb frame = menu.palette().color(QPalette::Shadow).rgb();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return menu.isVisible() && onScreen(menu.geometry()).pixel(0, 5) == frame; }));
    const QImage shot = onScreen(menu.geometry());
    const int w = shot.width();
    const int h = shot.height();
    const auto darkened = [&green](int factor) {
        return QColor(green.red() * factor / 100, green.green() * factor / 100, green.blue() * factor / 100).rgb();
    };
    EXPECT_EQ(shot.pixel(w - 1, 0), green.rgb());
    EXPECT_EQ(shot.pixel(w - 1, 6), darkened(93));
    EXPECT_EQ(shot.pixel(w - 4, 20), darkened(78));
    EXPECT_EQ(shot.pixel(20, h - 1), darkened(93));
    EXPECT_EQ(shot.pixel(w - 1, h - 1), green.rgb());
    EXPECT_EQ(shot.pixel(0, h - 1), green.rgb());
    menu.hide();
    CMenuXP::RemoveHook();
}
