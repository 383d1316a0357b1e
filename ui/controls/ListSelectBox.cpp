/*
 * Keeps a list whose items are painted, edited and reordered through its own virtuals. The
 * delegate sends painting and measuring to DrawItem and MeasureItem. BeginEdit lays one shared
 * edit, and if asked the button, over an item; both report to OnCtlMsg, which asks OnEndEdit and
 * then lets EndEdit store or drop the text. m_edited holds the row being edited, or -1, and guards
 * against a second edit or a drag meanwhile. During a drag, DrawInsert moves a marker that
 * paintEvent draws over the items.
 */
#include "ui/controls/ListSelectBox.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/InPlaceButton.h"
#include "ui/controls/InPlaceEdit.h"

#include <QAbstractItemDelegate>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The window system's active title bar colour (the classic blue), which
// marks the selected item in place of the highlight colour.
const QColor kActiveCaption(0, 84, 227);

// Hands item painting and measuring to the list's own virtuals.
class ListSelectDelegate : public QAbstractItemDelegate {
public:
    explicit ListSelectDelegate(CListSelectBox& list) : QAbstractItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.isValid())
            m_list.DrawItem(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), m_list.MeasureItem()};
    }

private:
    const CListSelectBox& m_list;
};

// Inverts every other pixel of the rectangle, as a halftone pattern does.
void InvertHalftone(QPainter& painter, const QRect& rect)
{
    // Relies on the caller having set the XOR composition mode; in the normal mode this would
    // paint white dots.
    painter.fillRect(rect, QBrush(Qt::white, Qt::Dense4Pattern));
}

} // namespace

CListSelectBox::CListSelectBox(const UiTheme& theme, QWidget* parent) : QListWidget(parent), m_theme(theme)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetReorderAllowed(true);
    setDropIndicatorShown(false);  // the list draws its own insert marker
    // A view does not own its delegate; this one has the list as its QObject parent and is deleted
    // with it.
    setItemDelegate(new ListSelectDelegate(*this));
    CreateEditors();
}

void CListSelectBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const
{
    const QListWidgetItem* entry = item(index);
    if (entry == nullptr)
        return;
    const QPalette& colours = palette();
    painter.save();
    painter.fillRect(rect, selected ? kActiveCaption : colours.color(QPalette::Base));
    painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    painter.drawText(rect.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     entry->text());
    if (selected) {
        // A dotted frame that inverts what it crosses, like a focus frame.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen dots(Qt::white, 1);
        dots.setDashPattern({1.0, 1.0});
        painter.setPen(dots);
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen draws a rectangle one pixel wider and higher than its size, so an item
        // of 100 by 18 needs 99 by 17 to keep the frame inside.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

int CListSelectBox::MeasureItem() const
{
    const QFontMetrics metrics(font());
    return metrics.height() + metrics.leading();
}

// Defined here because unique_ptr needs the complete editor types to delete them. The members go
// before the QListWidget base, so the editors leave the viewport before it deletes its children.
CListSelectBox::~CListSelectBox() = default;

void CListSelectBox::CreateEditors()
{
    if (m_edit)
        return;
    // The viewport is the parent because visualItemRect, which places the editors, answers in
    // viewport coordinates.
    m_edit = std::make_unique<CInPlaceEdit>(*this, viewport());
    SetDlgCtrlID(*m_edit, kEditId);
    m_edit->setFont(font());
    m_button = std::make_unique<CInPlaceButton>(m_theme, *this, kButtonId, viewport());
    SetDlgCtrlID(*m_button, kButtonId);
}

void CListSelectBox::SetEditStyle(unsigned style)
{
    if (style == m_editStyle)
        return;
    m_editStyle = style;
    // Both editors are replaced, so pointers got earlier from GetEdit or GetButton are no longer
    // valid. The button is created whatever the style; BeginEdit decides whether it shows.
    m_button.reset();
    m_edit.reset();
    CreateEditors();
}

void CListSelectBox::SetReorderAllowed(bool allowed)
{
    m_reorderAllowed = allowed;
    setDragDropMode(allowed ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
}

bool CListSelectBox::MayEdit(int index)
{
    // Asked for a double click and F2. BeginEdit does not ask CanEditItem, so a direct call can
    // edit an item that the user may not.
    return m_editAllowed && index >= 0 && CanEditItem(index);
}

void CListSelectBox::BeginEdit(int index)
{
    if (!m_editAllowed || m_edited != -1)
        return;
    // m_current can itself be -1, when the last press hit no item; the next test then ends the
    // call.
    if (index == -1)
        index = m_current;
    if (index < 0)
        return;
    // Any index past the end appends just one item: with 5 items, 9 adds and edits row 5.
    if (index >= count()) {
        addItem(QString());
        index = count() - 1;
    }
    setCurrentRow(index);
    m_current = index;
    m_edited = index;

    const bool browse = (m_editStyle & kBrowseButton) != 0;
    const QRect item = visualItemRect(this->item(index));
    // The corners are inclusive. For an item from 0 to 199 with a button, the edit covers 5 to 159
    // and the button 160 to 194; without one the edit runs to 194. Both stand out 2 pixels above
    // and below the item.
    const QRect editRect(QPoint(item.left() + 5, item.top() - 2),
                         QPoint(item.right() - (browse ? 40 : 5), item.bottom() + 2));
    m_edit->setGeometry(editRect);
    m_edit->setTextMargins(2, 0, 0, 0);
    m_edit->setText(this->item(index)->text());
    m_edit->selectAll();
    m_edit->show();
    m_edit->setFocus();
    if (browse) {
        m_button->setGeometry(QRect(QPoint(editRect.right() + 1, item.top() - 2),
                                    QPoint(item.right() - 5, item.bottom() + 2)));
        m_button->show();
    }
}

void CListSelectBox::SetEditText(const QString& text)
{
    if (m_edit->isVisible()) {
        m_edit->setText(text);
        // Brings the focus back to the edit after a browse operation.
        m_edit->setFocus();
    }
}

void CListSelectBox::EndEdit(bool cancelled)
{
    const QString text = m_edit->text();
    // Hidden before the focus moves, so their own focus loss reports nothing.
    m_edit->hide();
    m_button->hide();
    setFocus();
    // The row is checked again because the list may have changed while the edit was open.
    if (m_edited >= 0 && m_edited < count()) {
        // Tested before the cancel flag, so cancelling an edit whose text is empty removes the
        // item too, as with one that BeginEdit has just appended.
        if (text.isEmpty()) {
            // takeItem hands the item over to the caller, so it must be deleted here.
            delete takeItem(m_edited);
        } else if (!cancelled) {
            item(m_edited)->setText(text);
            setCurrentRow(m_edited);
        }
    }
    m_edited = -1;
    viewport()->update();
}

int CListSelectBox::OnCtlMsg(const CtrlMsgInfo& info)
{
    // For a key or a lost focus, a nonzero answer lets the edit hide itself, and 0 keeps it. The
    // button does not look at the answer to its click or Escape.
    switch (info.code) {
    case CtrlMsgInfo::Key:
        if (info.key == Qt::Key_Escape) {
            (void)OnEndEdit(m_edited, true);  // a cancel is a cancel whatever it answers
            EndEdit(true);
        } else {
            // OnEndEdit answers true to accept while EndEdit takes true for cancelled, hence the
            // negation: a refused text is dropped and the item keeps its old one.
            EndEdit(!OnEndEdit(m_edited, false));
        }
        return 1;
    case CtrlMsgInfo::ButtonClicked:
        // An override gets the edited row and can put its choice into the edit with SetEditText;
        // the edit stays open.
        OnAddItem(m_edited);
        return 0;
    case CtrlMsgInfo::FocusLost:
        // Moving between the edit and its button keeps the edit.
        if (info.newFocus == m_edit.get() || info.newFocus == m_button.get() || m_edited == -1)
            return 0;
        EndEdit(!OnEndEdit(m_edited, false));
        return 1;
    default:
        return 1;
    }
}

bool CListSelectBox::MoveSelected(int step)
{
    const int from = currentRow();
    const int to = from + step;
    // With no current row, from is -1 and nothing moves. With 3 items, row 2 and step 1 give 3,
    // which is refused.
    if (from < 0 || to < 0 || to >= count())
        return false;
    // Swaps the two neighbours' texts and data.
    QListWidgetItem* a = item(from);
    QListWidgetItem* b = item(to);
    // The items stay in their rows; only the text and the UserRole data change places, so data
    // under other roles does not travel along.
    const QString text = a->text();
    const QVariant itemData = a->data(Qt::UserRole);
    a->setText(b->text());
    a->setData(Qt::UserRole, b->data(Qt::UserRole));
    b->setText(text);
    b->setData(Qt::UserRole, itemData);
    setCurrentRow(to);
    return true;
}

bool CListSelectBox::CanEditItem(int)
{
    return true;
}

bool CListSelectBox::OnEndEdit(int, bool)
{
    return true;
}

void CListSelectBox::OnAddItem(int)
{
    // A plain list has nothing to browse for; lists with a "..." button override this.
}

void CListSelectBox::mousePressEvent(QMouseEvent* event)
{
    // A press on empty space gives row -1, after which F2 and Delete do nothing until an item is
    // chosen again.
    m_current = indexAt(event->position().toPoint()).row();
    QListWidget::mousePressEvent(event);
}

void CListSelectBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    const int index = indexAt(event->position().toPoint()).row();
    if (MayEdit(index))
        BeginEdit(index);
}

void CListSelectBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::AltModifier) {
        // Alt with an arrow moves the selected item; the others leave it.
        if (m_reorderAllowed && (key == Qt::Key_Left || key == Qt::Key_Up)) {
            (void)MoveSelected(-1);
            return;
        }
        if (m_reorderAllowed && (key == Qt::Key_Right || key == Qt::Key_Down)) {
            (void)MoveSelected(1);
            return;
        }
    }
    if (key == Qt::Key_F2) {
        if (MayEdit(m_current))
            BeginEdit(m_current);
        return;
    }
    if (key == Qt::Key_Delete) {
        // After a deletion m_current may lie past the end: with 3 items and row 2 deleted, a
        // second Delete finds 2 items and does nothing.
        if (m_current >= 0 && m_current < count())
            delete takeItem(m_current);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CListSelectBox::startDrag(Qt::DropActions actions)
{
    // A drag would reorder the rows while m_edited still holds a row number.
    if (m_edited == -1 && m_reorderAllowed)
        QListWidget::startDrag(actions);
}

void CListSelectBox::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class decides first whether the drop is accepted, which the marker depends on. A
    // place below the last item counts as the end of the list.
    QListWidget::dragMoveEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    DrawInsert(event->isAccepted() ? (row >= 0 ? row : count()) : -1);
}

void CListSelectBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    DrawInsert(-1);
    QListWidget::dragLeaveEvent(event);
}

void CListSelectBox::dropEvent(QDropEvent* event)
{
    // Removed before the rows move, as the marker's place is worked out from the items as they
    // lie.
    DrawInsert(-1);
    QListWidget::dropEvent(event);
}

QRect CListSelectBox::InsertMarkerBounds(int position) const
{
    if (position < 0 || count() == 0)
        return {};
    // With 3 items 18 pixels high from 0, position 2 has its edge at 36 and its band from 30 to
    // 41; position 3 uses the bottom of the last item, edge 54.
    const QRect target = visualItemRect(item(std::min(position, count() - 1)));
    const int edge = position < count() ? target.top() : target.bottom() + 1;
    // The band the marker's ticks span: 6 pixels each side of the edge.
    return {target.left(), edge - 6, target.width(), 12};
}

void CListSelectBox::DrawInsert(int position)
{
    if (position == m_insertPosition)
        return;
    // Repainting the old place takes its marker away.
    viewport()->update(InsertMarkerBounds(m_insertPosition));
    // Set between the two updates, so that the old band and the new one are both repainted.
    m_insertPosition = position;
    viewport()->update(InsertMarkerBounds(m_insertPosition));
}

void CListSelectBox::paintEvent(QPaintEvent* event)
{
    // The items must be painted first, since the marker inverts the pixels it finds.
    QListWidget::paintEvent(event);
    const QRect bounds = InsertMarkerBounds(m_insertPosition);
    if (bounds.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setClipRect(viewport()->rect());
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Undoes the 6 pixels that InsertMarkerBounds took off the edge.
    const int edge = bounds.top() + 6;
    const int left = bounds.left();
    const int right = bounds.left() + bounds.width();  // one past the item's right edge
    // A bar 4 pixels high across the item, 5 pixels in from each side ...
    InvertHalftone(painter, QRect(left + 5, edge - 2, right - left - 10, 4));
    // ... with a tick 3 pixels wide and 12 high just outside each end.
    InvertHalftone(painter, QRect(left + 2, edge - 6, 3, 12));
    // For an item from 0 to 199, right is 200: the bar covers 5 to 194 and the ticks 2 to 4 and
    // 195 to 197. They must not overlap, as a second inversion would restore the pixels.
    InvertHalftone(painter, QRect(right - 5, edge - 6, 3, 12));
}
