/*
 * Checks the edit fields that correct their own content and the label that can act as a link. The
 * number field is tested through both ways of correcting it, reading the value and losing the
 * focus, and the limited field through setting and pasting text. The label test replaces the URL
 * opener with one that records addresses, so a click starts nothing outside the test.
 */
#include "ui/controls/Label.h"
#include "ui/controls/LimitedEdit.h"
#include "ui/controls/NumberEdit.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>

#include <limits>
#include <vector>

namespace {

class EditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST_F(EditsTest, NumberEditForcesItsRange)
{
    struct Case {
        std::int64_t minimum, maximum;
        // When false, a minus sign is skipped and the digits still count: "-5" gives 5.
        bool negatives;
        const char* text;
        std::int64_t value;
        const char* shown;
    };
    // Text without digits ends at the minimum. In the next to last row the sign is dropped, and
    // 9223372036854775808 is one more than kMax, so the value saturates there. The last row
    // saturates first and is then clamped to 65000.
    const Case cases[] = {
        {1, 120, false, "250", 120, "120"},
        {1, 120, false, "abc", 1, "1"},
        {1, 120, false, "-5", 5, "5"},
        {1, 120, false, "  42kg", 42, "42"},
        {-10, 10, true, "-25", -10, "-10"},
        {-10, 10, true, "+7", 7, "7"},
        {0, kMax, false, "9876543210123", 9876543210123, "9876543210123"},
        // Numbers too long for 64 bits saturate instead of wrapping round.
        {0, kMax, false, "99999999999999999999999", kMax, "9223372036854775807"},
        {kMin, kMax, true, "-99999999999999999999999", kMin, "-9223372036854775808"},
        {0, kMax, false, "-9223372036854775808", kMax, "9223372036854775807"},
        {1, 65000, false, "99999999999999999999999", 65000, "65000"},
    };
    for (const Case& c : cases) {
        CNumberEdit edit(c.minimum, c.maximum, c.negatives);
        edit.setText(QString::fromUtf8(c.text));
        // GetValue also rewrites the field, so it has to run before the text is compared. "-25" in
        // the range -10 to 10 returns -10 and leaves "-10" on show.
        EXPECT_EQ(edit.GetValue(), c.value) << c.text;
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(EditsTest, NumberEditNormalisesOnFocusLossAndLeavesNormalTextAlone)
{
    QWidget window;
    auto* edit = new CNumberEdit(1, 120, false, &window);
    auto* other = new CNumberEdit(1, 120, false, &window);
    window.show();
    // Focus moves between the fields only matter in an active window; without this the first field
    // might never lose the focus.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    edit->setText(QStringLiteral("250"));
    other->setFocus();
    // GetValue has not been called yet, so it is the loss of focus that clamped the text.
    EXPECT_EQ(edit->text(), QStringLiteral("120"));

    // Already in normal form: not rewritten, the caret stays.
    edit->setText(QStringLiteral("77"));
    edit->setCursorPosition(1);
    EXPECT_EQ(edit->GetValue(), 77);
    // setText leaves the caret at the end, so rewriting "77" would have moved it from 1 to 2.
    EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(EditsTest, LimitedEditKeepsTheFirstCharacters)
{
    CLimitedEdit edit(40);
    edit.setText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(edit.text().size(), 40);
    // Emptied so that the paste has all 40 places to fill.
    edit.clear();
    QApplication::clipboard()->setText(QString(60, QLatin1Char('y')));
    edit.paste();
    EXPECT_EQ(edit.text(), QString(40, QLatin1Char('y')));
}

TEST_F(EditsTest, LabelColoursFontAndClicks)
{
    std::vector<QString> opened;
    // The opener refers to the local `opened`, so it must not outlive this test.
    SetUrlOpener([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    CLabel label(GetUiTheme());
    label.resize(120, 20);
    EXPECT_EQ(label.LabelFont(), GetUiTheme().GetFont(4));
    label.SetText(QStringLiteral("https://example.org")).SetTextColor(QColor(200, 0, 0)).SetBold(true);
    EXPECT_EQ(label.LabelFont().weight(), QFont::Bold);
    label.SetFontSize(15);
    EXPECT_EQ(label.LabelFont().pixelSize(), 15);
    label.SetBkColor(QColor(0, 0, 90));
    // A spot near the lower right corner of the 120 by 20 label, where the background shows and
    // not the text.
    EXPECT_EQ(label.grab().toImage().pixel(118, 18), qRgb(0, 0, 90));

    // Not clickable until asked; then only web and mail addresses open.
    SendMouse(label, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_TRUE(opened.empty());
    label.SetClickable(true);
    SendMouse(label, QEvent::MouseButtonPress, QPoint(3, 3));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("https://example.org"));
    label.SetText(QStringLiteral("rm -rf ~"));
    SendMouse(label, QEvent::MouseButtonPress, QPoint(3, 3));
    // The count is still 1: text that is no address is not handed to the opener.
    EXPECT_EQ(opened.size(), 1u);
    SetUrlOpener({});
}
