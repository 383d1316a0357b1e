/*
 * Paints a list header section by section, with a caption, a sort arrow and a 3D frame in theme
 * colours. Attach loads the arrow strip and clears the states, SetSortImage fits them to the
 * columns and asks for a repaint, and painting reads them back through GetSortImage. Clicks are
 * not handled here: the states change when the owner sets them.
 */
#include "ui/controls/SortHeaderCtrl.h"

#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/UiTheme.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QTreeView>

namespace {

constexpr int kArrowWidth = 16;
constexpr int kArrowHeight = 15;

bool ShowsArrow(int state)
{
    return state != -1 && state != 0 && state != 3;
}

void Frame3D(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.left() + r.width() - 1, r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.top() + r.height() - 1, r.width(), 1), bottomRight);
}

} // namespace

CSortHeaderCtrl::CSortHeaderCtrl(const UiTheme& theme) : QHeaderView(Qt::Horizontal), m_theme(theme) {}

void CSortHeaderCtrl::Attach(QTreeView& list)
{
    m_arrows = LoadMaskedPixmap(QStringLiteral(":/bitmaps/26001.png"));
    // Read before setHeader, which replaces the header being asked.
    const bool shown = list.header()->isVisible();
    list.setHeader(this);
    // A list already on screen (a dialog installs its header as it first
    // shows) does not show a child it is given afterwards.
    if (shown)
        show();
    // No column has a state yet: each reads -1 until the owner sets one.
    m_states.clear();
}

void CSortHeaderCtrl::Attach(QAbstractItemModel& model)
{
    m_arrows = LoadMaskedPixmap(QStringLiteral(":/bitmaps/26001.png"));
    setModel(&model);
    m_states.clear();
}

int CSortHeaderCtrl::GetSortImage(int column) const
{
    if (count() == 0 || column < 0 || static_cast<std::size_t>(column) >= m_states.size())
        return -1;
    return m_states[static_cast<std::size_t>(column)];
}

void CSortHeaderCtrl::SetSortImage(int column, int state)
{
    if (count() == 0)
        return;
    // Resizing keeps the states of columns that remain. Until this first runs the vector is empty,
    // which GetSortImage reports as -1.
    if (m_states.size() != static_cast<std::size_t>(count()))
        m_states.resize(static_cast<std::size_t>(count()), 0);
    if (column < 0 || column >= count())
        return;
    m_states[static_cast<std::size_t>(column)] = state;
    viewport()->update();
}

void CSortHeaderCtrl::PaintSection(QPainter& painter, int column) const
{
    QRect r(sectionViewportPosition(column), 0, sectionSize(column), viewport()->height());
    const int state = GetSortImage(column);
    // The caption gives up the arrow's width: a 100-pixel section with state 1 leaves 84 for text.
    // A section of 16 pixels or less then gets no caption.
    if (ShowsArrow(state))
        r.setWidth(r.width() - kArrowWidth);
    const QString caption = QStringLiteral("  ") + model()->headerData(column, orientation()).toString();
    const auto alignment = model()->headerData(column, orientation(), Qt::TextAlignmentRole).toInt();
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((alignment & Qt::AlignHCenter) != 0)
        horizontal = Qt::AlignHCenter;
    else if ((alignment & Qt::AlignRight) != 0)
        horizontal = Qt::AlignRight;
    if (r.width() > 0) {
        const QString shown = painter.fontMetrics().elidedText(caption, Qt::ElideRight, r.width());
        painter.drawText(r, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    // The state picks the 16-pixel cell of the strip: 1 starts at x 16, 2 at x 32.
    if (m_states.size() == static_cast<std::size_t>(count()) && (state == 1 || state == 2)) {
        painter.drawPixmap(r.left() + r.width(), r.top() + (r.height() - kArrowHeight) / 2, m_arrows,
                           state * kArrowWidth, 0, kArrowWidth, kArrowHeight);
    }
    // Widened again so that the frame encloses the arrow too.
    if (ShowsArrow(state))
        r.setWidth(r.width() + kArrowWidth);
    Frame3D(painter, r, m_theme.GetColor(53), m_theme.GetColor(54));
}

void CSortHeaderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_theme.GetColor(52));
    painter.setFont(m_theme.GetFont(0));
    painter.setPen(palette().color(QPalette::ButtonText));
    if (model() == nullptr || count() == 0)
        return;
    for (int column = 0; column < count(); ++column)
        PaintSection(painter, column);
    const int last = count() - 1;
    const int end = sectionViewportPosition(last) + sectionSize(last);
    // Reaches one pixel past the viewport so that the frame's right line is cut off: with a
    // viewport of 300 and sections ending at 250, the strip is 51 wide and that line falls on x
    // 300.
    const QRect strip(end, 0, viewport()->width() + 1 - end, viewport()->height());
    if (strip.width() > 0) {
        painter.fillRect(strip, m_theme.GetColor(52));
        Frame3D(painter, strip, m_theme.GetColor(53), m_theme.GetColor(54));
    }
}
