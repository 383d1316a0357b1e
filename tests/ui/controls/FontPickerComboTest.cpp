/*
 * Checks the font picker at three levels: which fonts it lists and selects, how wide it measures
 * its name and sample columns, and which pixels it paints. The painting tests first measure the
 * entries, because the sample column in the list is placed by the widest name measured so far.
 * They then look for the mark and the sample colour at calculated positions, once in a list entry
 * and once in the closed picker.
 */
#include "ui/controls/FontPickerCombo.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>

namespace {

class FontPickerComboTest : public ::testing::Test {
protected:
    // Initialised with the fixture, so the application exists before SetUp touches the theme.
    QApplication& app = TestApp();

    void SetUp() override { GetUiTheme().Init(); }
};

TEST_F(FontPickerComboTest, ListsSortedFamiliesAndSelectsTheExactFace)
{
    CFontPickerCombo picker(GetUiTheme());
    picker.Init(0, "Liberation Mono");
    ASSERT_GT(picker.count(), 0);
    EXPECT_EQ(picker.GetSelectedFace(), "Liberation Mono");
    // The item data holds the font's flags as bits, so the type is tested with a mask.
    EXPECT_TRUE(picker.itemData(picker.currentIndex()).toInt() & CFontPickerCombo::kTrueType);
    for (int i = 1; i < picker.count(); ++i)
        EXPECT_LE(picker.itemText(i - 1).compare(picker.itemText(i), Qt::CaseInsensitive), 0);

    // Another case selects nothing beyond the first entry.
    picker.Init(0, "liberation mono");
    // The face is compared with its exact case, unlike the sorting above.
    EXPECT_EQ(picker.currentIndex(), 0);
}

TEST_F(FontPickerComboTest, ModeOneKeepsOnlyOutlineAndSignedFonts)
{
    CFontPickerCombo picker(GetUiTheme());
    picker.Init(1, "");
    // In mode 1 a font with neither flag is dropped, while the signed flag alone is enough to be
    // listed.
    picker.AddFont(QStringLiteral("Bitmap Only"), 0);
    picker.AddFont(QStringLiteral("Aaa Signed"), CFontPickerCombo::kSigned);
    EXPECT_EQ(picker.findText(QStringLiteral("Bitmap Only")), -1);
    EXPECT_EQ(picker.itemText(0).toStdString(), "Aaa Signed");
    EXPECT_FALSE(picker.GetMark(CFontPickerCombo::kSigned).isNull());
    // With both flags the signed mark wins; equal cache keys show that it is the same pixmap and
    // not just a similar one.
    EXPECT_EQ(picker.GetMark(CFontPickerCombo::kSigned | CFontPickerCombo::kTrueType).cacheKey(),
              picker.GetMark(CFontPickerCombo::kSigned).cacheKey());
    EXPECT_TRUE(picker.GetMark(0).isNull());
}

TEST_F(FontPickerComboTest, MeasuringWidensTheColumnsInTheTwoColumnStyles)
{
    CFontPickerCombo picker(GetUiTheme());
    picker.AddFont(QStringLiteral("Liberation Sans"), CFontPickerCombo::kTrueType);
    picker.AddFont(QStringLiteral("Liberation Serif Extra Long Name"), CFontPickerCombo::kTrueType);
    // The widths grow as entries are measured, so measuring only the first gives the narrow value
    // to compare with.
    const QSize first = picker.MeasureItem(0);
    const int narrow = picker.GetWidestName();
    EXPECT_EQ(first.height(), QFontMetrics(picker.EntryFont(QStringLiteral("Liberation Sans"))).height());
    picker.MeasureItem(1);
    EXPECT_GT(picker.GetWidestName(), narrow);
    picker.MeasureItem(0);
    EXPECT_GT(picker.GetWidestName(), narrow);  // the widest so far stays
    EXPECT_GT(picker.GetWidestSample(), 0);

    picker.SetStyle(CFontPickerCombo::NameOnly);
    picker.MeasureItem(0);
    // In a style with a single column, measuring sets both widths to 0 instead of keeping the old
    // maximum.
    EXPECT_EQ(picker.GetWidestName(), 0);
    EXPECT_EQ(picker.GetWidestSample(), 0);
}

} // namespace

namespace {

TEST_F(FontPickerComboTest, EntriesShowTheirMarkAndSampleColumn)
{
    CFontPickerCombo picker(GetUiTheme());
    picker.AddFont(QStringLiteral("Liberation Sans"), CFontPickerCombo::kSigned);
    // Has to come before painting, which reads the widest name to place the sample.
    picker.MeasureItem(0);
    QImage image(300, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 20);
        option.palette = picker.palette();
        option.font = picker.font();
        picker.itemDelegate()->paint(&painter, option, picker.model()->index(0, 0));
    }
    EXPECT_EQ(image.pixel(16, 7), qRgb(40, 90, 200));  // the ring of the signed mark
    EXPECT_EQ(image.pixel(12, 7), picker.palette().color(QPalette::Base).rgb());  // its centre is clear
    // The sample, in the sample colour, starts behind the widest name.
    const int sampleX = 15 + 20 + picker.GetWidestName();
    bool sampleInk = false;
    for (int x = sampleX; x < 300 && !sampleInk; ++x)
        for (int y = 0; y < 20 && !sampleInk; ++y)
            sampleInk = image.pixel(x, y) == picker.GetSampleColor().rgb();
    EXPECT_TRUE(sampleInk);
}

TEST_F(FontPickerComboTest, TheClosedPickerShowsTheCurrentEntryWithItsOwnColumns)
{
    CFontPickerCombo picker(GetUiTheme());
    picker.AddFont(QStringLiteral("Liberation Serif"), CFontPickerCombo::kSigned);
    picker.AddFont(QStringLiteral("A family with a much longer name than the other"), 0);
    // Measuring both entries lets the long name set the widest column, which the closed picker
    // must not use.
    picker.MeasureItem(0);
    picker.MeasureItem(1);
    picker.setCurrentIndex(1);
    // Sorting puts the long name first although it was added second, so index 1 is Liberation
    // Serif.
    ASSERT_EQ(picker.currentText(), QStringLiteral("Liberation Serif"));
    picker.resize(500, 26);
    const QImage shot = picker.grab().toImage();
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.editable = false;
    // The field's position depends on the style, so the style is asked and the mark and sample are
    // checked relative to its corner.
    const QRect field =
        picker.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &picker);
    // The entry's mark, then its sample right behind its own name rather than
    // behind the widest one.
    EXPECT_EQ(shot.pixel(field.left() + 16, field.top() + 7), qRgb(40, 90, 200));
    const int ownName = QFontMetrics(picker.font()).horizontalAdvance(QStringLiteral("Liberation Serif"));
    // Keeps the strip searched below more than 40 pixels wide, so that a sample placed behind its
    // own name has room to show.
    ASSERT_GT(picker.GetWidestName(), ownName + 40);
    bool sampleInk = false;
    // Looks only between the end of the entry's own name and the place where the widest name would
    // end. Ink in this strip means that the sample did not wait for the wide column.
    for (int x = field.left() + 35 + ownName; x < field.left() + 35 + picker.GetWidestName() && !sampleInk; ++x)
        for (int y = field.top(); y <= field.bottom() && !sampleInk; ++y)
            sampleInk = shot.pixel(x, y) == picker.GetSampleColor().rgb();
    EXPECT_TRUE(sampleInk);
}

} // namespace
