/*
 * Fills a combo box with the installed families and paints every entry itself, in the list and in
 * the closed field. Init asks FontType for each family's bits, AddFont filters and sorts the rows,
 * and the bits travel as item data to PaintEntry, which picks the mark from them. The list's
 * delegate calls MeasureItem for row sizes, and this also widens the shared column widths that
 * painting and showPopup read. Init and SetStyle therefore come before the popup is shown.
 */
#include "ui/controls/FontPickerCombo.h"

#include "ui/controls/FontFiles.h"
#include "ui/controls/UiTheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBitmap>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kMarkWidth = 15;

// Pure green pixels become transparent. A missing bitmap gives a null pixmap, which PaintEntry
// skips, though the text keeps its indent.
QPixmap LoadMark(int id)
{
    QPixmap mark(QStringLiteral(":/bitmaps/%1.png").arg(id));
    if (!mark.isNull())
        mark.setMask(mark.createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor));
    return mark;
}

// Paints one entry in r: its mark, then its name and sample by the picker's
// style. In the closed picker's field the columns take the entry's own name
// and sample widths; in the list, the widest ones.
void PaintEntry(QPainter& painter, const CFontPickerCombo& picker, QRect r, const QPalette& palette, bool selected,
                const QFont& listFont, const QString& name, int type, bool inField)
{
    painter.save();
    const QColor textColour = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor sampleColour = selected ? textColour : picker.GetSampleColor();
    painter.fillRect(r, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    const QPixmap& mark = picker.GetMark(type);
    if (!mark.isNull())
        painter.drawPixmap(r.left() + 5, r.top() + 1, mark);
    r.setLeft(r.left() + kMarkWidth);

    const QFont entryFont = picker.EntryFont(name);
    const QString& sample = picker.GetSampleText();
    // The name is measured in the list font and the sample in the entry's font, as each is drawn
    // below. In the list the shared maximum lines up the second column across rows.
    const int nameColumn = inField ? QFontMetrics(listFont).horizontalAdvance(name) : picker.GetWidestName();
    const int sampleColumn = inField ? QFontMetrics(entryFont).horizontalAdvance(sample) : picker.GetWidestSample();
    const auto draw = [&](const QFont& font, const QString& text, int x, const QColor& colour) {
        painter.setFont(font);
        painter.setPen(colour);
        const int h = QFontMetrics(font).height();
        // Centres the line: with a row of 20 pixels and a font height of 16 it starts 2 pixels
        // down. QRect::right() is the last pixel inside, hence the + 1.
        painter.drawText(QRect(x, r.top() + (r.height() - h) / 2, r.right() - x + 1, h),
                         Qt::AlignLeft | Qt::TextSingleLine, text);
    };
    switch (picker.GetStyle()) {
    case CFontPickerCombo::OwnFont: draw(entryFont, name, r.left() + 10, textColour); break;
    case CFontPickerCombo::NameOnly: draw(listFont, name, r.left() + 10, textColour); break;
    case CFontPickerCombo::NameThenSample:
        draw(listFont, name, r.left() + 10, textColour);
        // With a name column of 80, the name starts 25 pixels from the entry's left edge (15 for
        // the mark, 10 of margin) and the sample at 15 + 20 + 80 = 115, which leaves a gap of 10.
        draw(entryFont, sample, r.left() + 20 + nameColumn, sampleColour);
        break;
    case CFontPickerCombo::SampleThenName:
        draw(entryFont, sample, r.left() + 10, sampleColour);
        draw(listFont, name, r.left() + 20 + sampleColumn, textColour);
        break;
    case CFontPickerCombo::SampleOnly: draw(entryFont, sample, r.left() + 10, sampleColour); break;
    default: break;
    }
    painter.restore();
}

// Paints and measures the picker's list entries.
class FontEntryDelegate : public QStyledItemDelegate {
public:
    // The picker is also the delegate's QObject parent, so it deletes the delegate and the
    // reference stays valid.
    explicit FontEntryDelegate(CFontPickerCombo& picker) : QStyledItemDelegate(&picker), m_picker(picker) {}

    // Not a pure query despite const: MeasureItem widens the picker's columns through the
    // reference.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return m_picker.MeasureItem(index.row());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        PaintEntry(*painter, m_picker, option.rect, option.palette, (option.state & QStyle::State_Selected) != 0,
                   option.font, index.data(Qt::DisplayRole).toString(), index.data(Qt::UserRole).toInt(), false);
    }

private:
    CFontPickerCombo& m_picker;
};

} // namespace

CFontPickerCombo::CFontPickerCombo(const UiTheme& theme, QWidget* parent)
    : QComboBox(parent),
      m_sampleColour(theme.GetColor(101)),
      m_trueTypeMark(LoadMark(26003)),
      m_signedMark(LoadMark(26002))
{
    setItemDelegate(new FontEntryDelegate(*this));
}

// Combines two separate tests: the suffix decides kTrueType, the table directory kSigned. A signed
// .ttf gives 0x04 | 0x10 = 0x14; a .ttc gets 0x04 only, as its header fails the signature check's
// version test. An unknown family, or a file with no suffix or "fon", gives 0.
int CFontPickerCombo::FontType(const std::string& face)
{
    std::string display;
    std::string file;
    if (!FindFontFile(face, display, file))
        return 0;
    const QString suffix = QFileInfo(QString::fromStdString(file)).suffix().toLower();
    if (suffix.isEmpty() || suffix == QLatin1String("fon"))
        return 0;
    int type = 0;
    if (suffix == QLatin1String("ttf") || suffix == QLatin1String("ttc") || suffix == QLatin1String("otf"))
        type |= kTrueType;
    if (HasDigitalSignatureTable(file))
        type |= kSigned;
    return type;
}

void CFontPickerCombo::AddFont(const QString& face, int type)
{
    // Any mode other than 0 filters, so the mode must be set before families are added.
    if (m_mode != 0 && (type & (kTrueType | kSigned)) == 0)
        return;
    // The list stays sorted, as the names come in any order.
    int at = 0;
    // Stops at the first name that is not smaller, so a name equal but for case goes in front of
    // the one already there.
    while (at < count() && itemText(at).compare(face, Qt::CaseInsensitive) < 0)
        ++at;
    insertItem(at, face, type);
}

void CFontPickerCombo::Init(int mode, const std::string& currentFace)
{
    m_mode = mode;
    clear();
    for (const QString& family : QFontDatabase::families())
        AddFont(family, FontType(family.toStdString()));
    setCurrentIndex(count() > 0 ? 0 : -1);
    // Copied only after all rows are in place, because each sorted insertion can shift the earlier
    // ones; m_faces[i] then matches row i.
    m_faces.clear();
    for (int i = 0; i < count(); ++i) {
        m_faces.push_back(itemText(i).toStdString());
        // Exact and case-sensitive, unlike the sort. Without a match the first row, selected
        // above, stays selected.
        if (m_faces.back() == currentFace)
            setCurrentIndex(i);
    }
}

std::string CFontPickerCombo::GetSelectedFace() const
{
    const int index = currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= m_faces.size())
        return {};
    return m_faces[static_cast<std::size_t>(index)];
}

const QPixmap& CFontPickerCombo::GetMark(int type) const
{
    static const QPixmap none;
    // Tested first, so a font with both bits shows the signed mark.
    if (type & kSigned)
        return m_signedMark;
    if (type & kTrueType)
        return m_trueTypeMark;
    return none;
}

QFont CFontPickerCombo::EntryFont(const QString& face) const
{
    QFont font(face);
    font.setPixelSize(m_fontHeight);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Widths only grow while a two-column style is measured: names of 90, 120 and 70 pixels leave 120.
// Other styles set both back to 0. The row height comes from the entry's own font in every style,
// even where only the list font is drawn.
QSize CFontPickerCombo::MeasureItem(int index)
{
    const QString name = itemText(index);
    const QFont entry = EntryFont(name);
    if (m_style == NameThenSample || m_style == SampleThenName) {
        m_widestName = std::max(m_widestName, QFontMetrics(font()).horizontalAdvance(name));
        m_widestSample = std::max(m_widestSample, QFontMetrics(entry).horizontalAdvance(m_sample));
    } else {
        m_widestName = 0;
        m_widestSample = 0;
    }
    return {width(), QFontMetrics(entry).height()};
}

void CFontPickerCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow from the style; the field shows the current
    // entry as the list draws it, highlighted while the picker has the focus.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int index = currentIndex();
    if (index < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintEntry(painter, *this, field, palette(), hasFocus(), font(), itemText(index), itemData(index).toInt(), true);
}

void CFontPickerCombo::showPopup()
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int columns = 0;
    switch (m_style) {
    case OwnFont:
    case NameOnly: columns = m_widestName; break;
    case NameThenSample:
    case SampleThenName: columns = m_widestName + m_widestSample + 20; break;
    case SampleOnly: columns = m_widestSample; break;
    default: break;
    }
    // In a two-column style with widths 120 and 90 and a scroll bar of 16, the minimum is 16 + 15
    // + 230 + 16 = 277. The 20 covers the left margin and the gap between the columns. It has to
    // be set before the base class opens the list.
    view()->setMinimumWidth(scrollBar + kMarkWidth + columns + scrollBar);
    QComboBox::showPopup();
}
