/*
 * Tests a group of small controls: a collapsible bar that switches the width of the pane beside
 * it, an edit with a prompt, a coloured edit, a button with its own cursor, and a frame with a
 * minimum size. The bar needs most of the setup. PaneWindow places a pane, the bar and a remainder
 * through CWinMgr, answers the manager's size query with the bar's figures, and records the
 * notices sent when the bar changes state.
 */
#include "core/text/StringIds.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/ColorEdit.h"
#include "ui/controls/CursorButton.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MinFrameWnd.h"
#include "ui/controls/PromptEdit.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace {

class SmallControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

// A pane beside a collapsible bar, as the main pane lays them out.
class PaneWindow : public QWidget, public IWinMgrClient {
public:
    // The order of the members matters: the manager points into the table's storage and the bar
    // points to the manager, so each must exist before the next, and the table must not be resized
    // afterwards. The bar's numbers are its own width 12, the collapsed pane width 20, and the
    // expanded range 200 to 450.
    PaneWindow() : table(MakeTable()), manager(table.data()), bar(GetUiTheme(), &manager, 12, 20, 200, 450)
    {
        pane = new QWidget(this);
        SetDlgCtrlID(*pane, 1);
        auto* rest = new QWidget(this);
        SetDlgCtrlID(*rest, 2);
        (void)bar.Create(this, 10);
        resize(800, 300);
        show();
        manager.ComputeLayout(*this);
        manager.MoveChildWindows(*this);
    }
    // The bar is a member but also a child of this window; detaching it keeps QWidget's deletion
    // of children away from it.
    ~PaneWindow() override { bar.setParent(nullptr); }

    bool OnWinMgr(int id, LayoutNotify& notify) override
    {
        // Only pane 1 is laid out by fit. Its current geometry goes to the bar, which is how a
        // dragged width survives the next layout.
        if (notify.code == WINMGR_SIZE_QUERY && id == 1) {
            bar.FillSizeInfo(notify.sizeInfo, pane->geometry());
            return true;
        }
        if (notify.code == WINMGR_COLLAPSE_CHANGED) {
            notices.push_back(id);
            return true;
        }
        return false;
    }

    static std::vector<LayoutEntry> MakeTable()
    {
        // One group of columns: pane 1 by fit, the bar fixed at 12, and pane 2 with what is left.
        // Collapsed in a window 800 wide, that is 20 + 12 + 768.
        return {{LAYOUT_COLUMNS | LAYOUT_REST, 0, 0}, {LAYOUT_FIT, 1, 0},      {LAYOUT_FIXED, 10, 12},
                {LAYOUT_REST, 2, 0},                  {LAYOUT_END_GROUP, -1, 0}, {LAYOUT_END_TABLE, -1, 0}};
    }

    std::vector<LayoutEntry> table;
    CWinMgr manager;
    CCollapsibleSizerBar bar;
    QWidget* pane = nullptr;
    std::vector<int> notices;
};

} // namespace

TEST_F(SmallControlsTest, CollapsibleBarSwitchesThePaneWidth)
{
    PaneWindow window;
    EXPECT_TRUE(window.bar.IsCollapsed());
    EXPECT_EQ(window.pane->width(), 20);
    // The bar begins where the 20 pixel pane ends. Its button is therefore 12 - 2 * 2 = 8 wide and
    // starts (300 - 40) / 2 = 130 down.
    EXPECT_EQ(window.bar.geometry(), QRect(20, 0, 12, 300));
    // The button: 2 pixels in from each side, 40 high, centred.
    EXPECT_EQ(window.bar.Button()->geometry(), QRect(2, 130, 8, 40));
    EXPECT_FALSE(window.bar.GetButtonRect().isEmpty());

    SendMouse(window.bar, QEvent::MouseButtonDblClick, QPoint(5, 5));
    EXPECT_FALSE(window.bar.IsCollapsed());
    EXPECT_EQ(window.pane->width(), 200);
    EXPECT_EQ(window.notices, std::vector<int>{10});
    // Expanding an expanded bar changes nothing and reports the present width.
    EXPECT_EQ(window.bar.Expand(), 200);
    EXPECT_EQ(window.pane->width(), 200);

    // The pane keeps a width dragged within the expanded range.
    window.pane->resize(300, 300);
    // The bar is asked directly, without a new layout. 300 lies between 200 and 450, so it is kept
    // as the desired width.
    LayoutSizeInfo info;
    window.bar.FillSizeInfo(info, window.pane->geometry());
    EXPECT_EQ(info.desiredWidth, 300);
    EXPECT_EQ(info.minWidth, 200);
    EXPECT_EQ(info.maxWidth, 450);

    window.bar.Button()->click();
    EXPECT_TRUE(window.bar.IsCollapsed());
    EXPECT_EQ(window.pane->width(), 20);
    // One notice from the double click and one from the button; the Expand call between them,
    // which changed nothing, sent none.
    EXPECT_EQ(window.notices.size(), 2u);
    window.bar.HideButton();
    EXPECT_TRUE(window.bar.GetButtonRect().isEmpty());
    // Collapsing twice is harmless to the state, and works with the button hidden.
    window.bar.Collapse();
    EXPECT_TRUE(window.bar.IsCollapsed());
}

// While the bar is dragged its mark is one inverted line at its middle: the
// button-face colour XORed into what lies under it, the rest left as it is.
TEST_F(SmallControlsTest, ACollapsibleBarsDragMarkIsOneInvertedLineAtItsMiddle)
{
    PaneWindow window;
    window.bar.Button()->click();  // expanded: the bar can go right
    ASSERT_FALSE(window.bar.IsCollapsed());
    // Three different channel values, so that a channel mixed up or left out of the inversion
    // shows in the result.
    const QColor under(200, 100, 50);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, under);
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    // Taken before the press, because the mark's expected place is measured from where the bar
    // started.
    const QRect bar = window.bar.geometry();
    SendMouse(window.bar, QEvent::MouseButtonPress, QPoint(2, 10));
    // A move with the button held, as the drag gives it.
    QMouseEvent move(QEvent::MouseMove, QPointF(42, 10), QPointF(window.bar.mapToGlobal(QPoint(42, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window.bar, &move);
    const QImage shot = window.grab().toImage();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Pressed at 2 and moved to 42, the bar is dragged by 40. The expanded bar starts at 200, so
    // its middle falls at 200 + 40 + 12 / 2 = 246.
    const int middle = bar.left() + 40 + bar.width() / 2;
    // The XOR works channel by channel: a red of 200 under a face value of 240 would give 56.
    EXPECT_EQ(shot.pixel(middle, 10), qRgb(under.red() ^ face.red(), under.green() ^ face.green(),
                                           under.blue() ^ face.blue()));
    EXPECT_EQ(shot.pixel(middle + 1, 10), under.rgb());
    EXPECT_EQ(shot.pixel(middle - 1, 10), under.rgb());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window.bar, &escape);
    SendMouse(window.bar, QEvent::MouseButtonRelease, QPoint(42, 10));
}

TEST_F(SmallControlsTest, PromptEditShowsItsPromptOnlyWhileEmptyAndAway)
{
    QWidget window;
    auto* prompt = new CPromptEdit(IDS_PRODUCT_NAME, &window);
    auto* other = new QLineEdit(&window);
    window.show();
    // Qt gives a widget keyboard focus only in the active window, so without this the setFocus
    // calls would not reach the prompt.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    EXPECT_TRUE(prompt->IsShowingPrompt());
    prompt->setFocus();
    // With the focus the prompt text is gone and the edit counts as empty; on losing the focus
    // again, the prompt returns.
    EXPECT_TRUE(prompt->IsEmpty());
    other->setFocus();
    EXPECT_TRUE(prompt->IsShowingPrompt());
    prompt->setFocus();
    prompt->setText(QStringLiteral("Mine"));
    // Typed text must survive the loss of focus and not be replaced by the prompt.
    other->setFocus();
    QString text;
    prompt->GetText(text);
    EXPECT_EQ(text, QStringLiteral("Mine"));
}

TEST_F(SmallControlsTest, ColourEditAndCursorButton)
{
    QWidget window;
    CColorEdit edit(GetUiTheme(), QColor(0, 0, 64), QColor(255, 255, 0));
    // Without a parent Create refuses, and the same object can still be created properly
    // afterwards.
    EXPECT_FALSE(edit.Create(QRect(0, 0, 100, 20), nullptr));
    ASSERT_TRUE(edit.Create(QRect(0, 0, 100, 20), &window));
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.font(), GetUiTheme().GetFont(4));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0, 0, 64));
    // The edit is a local object and must not stay among the children its parent deletes.
    edit.setParent(nullptr);

    CCursorButton button(GetUiTheme());
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    button.SetCursor(Qt::PointingHandCursor);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

namespace {

class MinWindow : public CMinFrameWnd {
public:
    // The limits for every case below: no window narrower than 300 or lower than 200.
    void GetMinimumRect(QRect& rect) override { rect = QRect(0, 0, 300, 200); }
};

} // namespace

TEST_F(SmallControlsTest, MinimumFrameStopsEveryResizeAtItsLimits)
{
    struct Case {
        bool fixedWidth;
        bool fixedHeight;
        QSize proposed;
        QSize expected;
    };
    // A free side becomes the larger of the proposed size and the minimum, so 250 x 300 gives 300
    // x 300. A fixed side takes the minimum whatever is proposed: with fixed height, 500 x 400
    // gives 500 x 200. The last case shows both rules at once, width fixed at 300 and height
    // raised from 150 to 200.
    const Case cases[] = {
        {false, false, QSize(250, 300), QSize(300, 300)},
        {false, false, QSize(400, 300), QSize(400, 300)},
        {false, false, QSize(400, 100), QSize(400, 200)},
        {false, true, QSize(500, 400), QSize(500, 200)},
        {false, true, QSize(50, 400), QSize(300, 200)},
        {true, false, QSize(500, 150), QSize(300, 200)},
    };
    for (const Case& c : cases) {
        MinWindow window;
        window.SetFixedWidth(c.fixedWidth);
        window.SetFixedHeight(c.fixedHeight);
        window.resize(c.proposed);
        EXPECT_EQ(window.size(), c.expected) << c.proposed.width() << "x" << c.proposed.height();
        // A fixed height also caps the widget's maximum; otherwise the maximum stays at Qt's own
        // limit.
        EXPECT_EQ(window.maximumHeight(), c.fixedHeight ? 200 : QWIDGETSIZE_MAX);
    }
}
