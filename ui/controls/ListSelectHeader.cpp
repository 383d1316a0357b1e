/*
 * Paints a caption bar whose two buttons are one picture rather than child widgets, so layout,
 * hit-testing, tool tips and clicks are all worked out by hand. Resizing places the button
 * rectangles, and ButtonAt turns a point into a button index that the event handlers share. A left
 * press arms the button under the cursor, and a release over that same button acts on the attached
 * list.
 */
#include "ui/controls/ListSelectHeader.h"

#include "core/text/StringIds.h"
#include "ui/controls/ListSelectBox.h"
#include "ui/controls/ResourceText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 18;

} // namespace

CListSelectHeader::CListSelectHeader(const QString& caption, QWidget* parent)
    : QWidget(parent), m_picture(QStringLiteral(":/bitmaps/25017.png"))
{
    setWindowTitle(caption);
    setMouseTracking(true);
}

bool CListSelectHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int button = ButtonAt(help->pos());
        // Between or beside the buttons a tip still on show is taken down. Over a button, its
        // rectangle goes with the text, so Qt hides the tip once the cursor leaves that button.
        if (button == None)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(),
                               LoadResourceText(button == New ? IDS_LIST_HEADER_NEW : IDS_LIST_HEADER_DELETE), this,
                               m_buttons[static_cast<std::size_t>(button)]);
        return true;
    }
    return QWidget::event(event);
}

void CListSelectHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons sit flush right and centred vertically: a bar 300 wide and 24 high puts them at
    // x 160 and 230, with top 3. paintEvent repeats this sum for the picture, so the two must
    // change together.
    const int top = (height() - kButtonHeight) / 2;
    for (int i = 0; i < 2; ++i)
        m_buttons[static_cast<std::size_t>(i)] =
            QRect(width() - 2 * kButtonWidth + kButtonWidth * i, top, kButtonWidth, kButtonHeight);
}

void CListSelectHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    QFont font(LoadResourceText(IDS_LIST_HEADER_FONT));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(colours.color(QPalette::Text));
    // The text starts 2 pixels in; the picture lands on the button rectangles.
    painter.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, windowTitle());
    painter.drawPixmap(width() - 2 * kButtonWidth, (height() - kButtonHeight) / 2, m_picture);
}

int CListSelectHeader::ButtonAt(const QPoint& p) const
{
    for (int i = 0; i < 2; ++i)
        if (m_buttons[static_cast<std::size_t>(i)].contains(p))
            return i;
    return None;
}

void CListSelectHeader::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held, m_hot stays at the pressed one, because the release compares against
    // it.
    if (!m_pressed) {
        m_hot = ButtonAt(event->position().toPoint());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CListSelectHeader::leaveEvent(QEvent* event)
{
    if (!m_pressed) {
        m_hot = None;
        update();
    }
    QWidget::leaveEvent(event);
}

void CListSelectHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_hot = ButtonAt(event->position().toPoint());
        m_pressed = m_hot != None;
    }
    QWidget::mousePressEvent(event);
}

void CListSelectHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // m_pressed has to be tested too: a press and release both outside the buttons would
        // otherwise match as None and None. It is read before the next line clears it.
        const bool run = m_pressed && ButtonAt(event->position().toPoint()) == m_hot;
        m_pressed = false;
        if (run && m_list != nullptr) {
            if (m_hot == New) {
                // The row count is one past the last index, so the edit begins on a new row.
                m_list->BeginEdit(m_list->count());
            } else if (const int selected = m_list->currentRow(); selected >= 0) {
                // takeItem hands ownership of the item to the caller, so it must be deleted here.
                // With no current row, currentRow is -1 and nothing is removed.
                delete m_list->takeItem(selected);
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}
