/*
 * Checks the shared theme's colours, pens, brushes, sound names, fonts and the choice of tree row
 * colours. The fixture has Init() fill the theme, and the tests then read entries by index and
 * compare them with fixed values. The colour parser is static and is also called directly with
 * good and bad texts.
 */
#include "core/text/StringIds.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

// The application comes before Init(), since Qt's fonts need a running GUI application.
class UiThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

} // namespace

// Besides the table, this fixes how the parser treats odd input. Parts wrap instead of being
// limited: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0. Two parts or a colour name are no
// colour and give black.
TEST_F(UiThemeTest, ColoursComeFromTheStringTable)
{
    const UiTheme& theme = GetUiTheme();
    EXPECT_EQ(theme.GetColor(0), QColor(255, 255, 255));
    EXPECT_EQ(theme.GetColor(22), QColor(231, 235, 240));
    EXPECT_EQ(theme.GetColor(89), QColor(86, 112, 151));
    // Index 11 has no text and stays black; the trailing comma of 25 is ignored.
    EXPECT_EQ(theme.GetColor(11), QColor(0, 0, 0));
    EXPECT_EQ(theme.GetColor(25), QColor(32, 32, 32));
    EXPECT_EQ(theme.GetColor(47), QColor(128, 128, 255));
    // Indices loaded out of order take their own texts.
    EXPECT_EQ(theme.GetColor(38), QColor(235, 235, 235));
    EXPECT_EQ(theme.GetColor(39), QColor(70, 70, 70));
    EXPECT_EQ(theme.GetColor(57), QColor(88, 109, 126));
    EXPECT_EQ(theme.GetPen(87).color(), QColor(255, 0, 255));
    EXPECT_EQ(theme.GetPen(87).width(), 1);
    EXPECT_EQ(theme.GetBrush(34).color(), QColor(255, 255, 255));
    EXPECT_EQ(theme.GetBrush(34).style(), Qt::SolidPattern);
    EXPECT_EQ(theme.GetSoundName(0), "ChatMsg.wav");
    EXPECT_EQ(theme.GetSoundName(1), "InboxItem.wav");
    // Unknown ids and texts that are no colour give black.
    EXPECT_EQ(UiTheme::ParseColorResource(1), QColor(0, 0, 0));
    EXPECT_EQ(UiTheme::ParseColorResource(IDS_PRODUCT_NAME), QColor(0, 0, 0));
    EXPECT_EQ(UiTheme::ParseColorText("red"), QColor(0, 0, 0));
    EXPECT_EQ(UiTheme::ParseColorText("1,2"), QColor(0, 0, 0));
    // Each part keeps its low 8 bits.
    EXPECT_EQ(UiTheme::ParseColorText("300,-1,256"), QColor(44, 255, 0));
    // The hexadecimal form is accepted too: 80 is 128 and ff is 255.
    EXPECT_EQ(UiTheme::ParseColorText("#8080ff"), QColor(128, 128, 255));
}

TEST_F(UiThemeTest, FontsFollowTheTable)
{
    const UiTheme& theme = GetUiTheme();
    // family() returns the name that was asked for; the font really used is found through
    // QFontInfo, as in the last check.
    EXPECT_EQ(theme.GetFont(12).family(), QStringLiteral("Arial"));
    EXPECT_EQ(theme.GetFont(12).pointSize(), 12);
    EXPECT_EQ(theme.GetFont(12).weight(), QFont::Bold);
    EXPECT_EQ(theme.GetFont(3).weight(), QFont::Black);
    EXPECT_EQ(theme.GetFont(3).pointSize(), 13);
    EXPECT_TRUE(theme.GetFont(7).underline());
    EXPECT_TRUE(theme.GetFont(16).underline());
    EXPECT_EQ(theme.GetFont(16).pointSize(), 10);
    EXPECT_EQ(theme.GetFont(9).weight(), QFont::Normal);
    EXPECT_EQ(theme.GetFont(2).weight(), QFont::Bold);
    // Fonts 0 and 2 share a family, so the check holds without fixing its name.
    EXPECT_EQ(theme.GetFont(2).family(), theme.GetFont(0).family());
    // "Arial" is served by Liberation Sans, which has Arial's metrics.
    EXPECT_EQ(QFontInfo(theme.GetFont(12)).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(UiThemeTest, TreeRowColours)
{
    struct Case {
        bool isText, selected, focused, dimmed, disabled;
        int colour;
    };
    // Selection decides first, and focus matters only for selected rows: an unselected background
    // with focus stays 0. Disabled outranks dimmed for text, so both together give 16, while
    // dimmed alone gives 13.
    const Case cases[] = {
        {false, true, true, false, false, 12},  {false, true, false, false, false, 13},
        {false, false, false, false, true, 18}, {false, false, true, false, false, 0},
        {true, true, true, false, false, 14},   {true, true, false, false, false, 15},
        {true, false, false, true, false, 13},  {true, false, false, true, true, 16},
        {true, false, false, false, false, 16},
    };
    for (const Case& c : cases) {
        // Compares the colours behind the indices, so two indices with the same colour would not
        // be told apart.
        EXPECT_EQ(GetUiTheme().PickTreeItemColor(c.isText, c.selected, c.focused, c.dimmed, c.disabled),
                  GetUiTheme().GetColor(c.colour))
            << c.isText << c.selected << c.focused << c.dimmed << c.disabled;
    }
}
