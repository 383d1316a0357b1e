/*
 * Draws a check box whose label wraps and which can be clicked anywhere inside the widget. The
 * size hint asks for one line, and heightForWidth tells layouts how tall the wrapped text gets
 * when there is less room. Measuring, painting and the focus frame share TextLeft and TextFlags;
 * if they differed, text would be cut off or misplaced.
 */
#include "ui/controls/WrapCheckBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

int CWrapCheckBox::TextFlags() const
{
    // "&" marks the key letter, as in every button's text: it is underlined
    // where the desktop shows key letters, and never drawn itself.
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) != 0;
    return kWrapFlags | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}

CWrapCheckBox::CWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // Layouts consult heightForWidth only if the size policy says so.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize CWrapCheckBox::IndicatorSize() const
{
    return {style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)};
}

int CWrapCheckBox::TextLeft() const
{
    return IndicatorSize().width() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

int CWrapCheckBox::heightForWidth(int width) const
{
    // The width stays positive in a very narrow widget, and the tall rectangle leaves the text
    // room to wrap.
    const int textWidth = std::max(1, width - TextLeft());
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 20), TextFlags(), this->text());
    return std::max(text.height(), IndicatorSize().height());
}

QSize CWrapCheckBox::sizeHint() const
{
    // On one line when there is room for it.
    const QSize line = fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    return {TextLeft() + line.width(), std::max(line.height(), IndicatorSize().height())};
}

QSize CWrapCheckBox::minimumSizeHint() const
{
    return {TextLeft() + fontMetrics().averageCharWidth() * 4, IndicatorSize().height()};
}

void CWrapCheckBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box beside the first line of text.
    const QSize box = IndicatorSize();
    // The option's rectangle is narrowed to the indicator and centred on the first line: a line
    // height of 17 and a box of 13 give a top of 2.
    option.rect = QRect(QPoint(0, std::max(0, (fontMetrics().height() - box.height()) / 2)), box);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    const QRect text(TextLeft(), 0, width() - TextLeft(), height());
    style()->drawItemText(&painter, text, TextFlags(), palette(), isEnabled(), this->text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->itemTextRect(fontMetrics(), text, TextFlags(), isEnabled(), this->text());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool CWrapCheckBox::hitButton(const QPoint& pos) const
{
    // Clicks beside the text count too, where the base class goes by the style's click area.
    return rect().contains(pos);
}
