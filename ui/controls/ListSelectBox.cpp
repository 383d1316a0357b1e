#include "ui/controls/ListSelectBox.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/InPlaceButton.h"
#include "ui/controls/InPlaceEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

CListSelectBox::CListSelectBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetReorderAllowed(true);
    CreateEditors();
}

CListSelectBox::~CListSelectBox() = default;

void CListSelectBox::CreateEditors()
{
    if (m_edit)
        return;
    m_edit = std::make_unique<CInPlaceEdit>(*this, viewport());
    SetDlgCtrlID(*m_edit, kEditId);
    m_edit->setFont(font());
    m_button = std::make_unique<CInPlaceButton>(*this, kButtonId, viewport());
    SetDlgCtrlID(*m_button, kButtonId);
}

void CListSelectBox::SetEditStyle(unsigned style)
{
    if (style == m_editStyle)
        return;
    m_editStyle = style;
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
    return m_editAllowed && index >= 0 && CanEditItem(index);
}

void CListSelectBox::BeginEdit(int index)
{
    if (!m_editAllowed || m_edited != -1)
        return;
    if (index == -1)
        index = m_current;
    if (index < 0)
        return;
    if (index >= count()) {
        addItem(QString());
        index = count() - 1;
    }
    setCurrentRow(index);
    m_current = index;
    m_edited = index;

    const bool browse = (m_editStyle & kBrowseButton) != 0;
    const QRect item = visualItemRect(this->item(index));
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
    if (m_edited >= 0 && m_edited < count()) {
        if (text.isEmpty()) {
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
    switch (info.code) {
    case CtrlMsgInfo::Key:
        if (info.key == Qt::Key_Escape) {
            (void)OnEndEdit(m_edited, true);  // a cancel is a cancel whatever it answers
            EndEdit(true);
        } else {
            EndEdit(!OnEndEdit(m_edited, false));
        }
        return 1;
    case CtrlMsgInfo::ButtonClicked:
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
    if (from < 0 || to < 0 || to >= count())
        return false;
    // Swaps the two neighbours' texts and data.
    QListWidgetItem* a = item(from);
    QListWidgetItem* b = item(to);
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

void CListSelectBox::OnAddItem(int) {}

void CListSelectBox::mousePressEvent(QMouseEvent* event)
{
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
        if (m_current >= 0 && m_current < count())
            delete takeItem(m_current);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CListSelectBox::startDrag(Qt::DropActions actions)
{
    if (m_edited == -1 && m_reorderAllowed)
        QListWidget::startDrag(actions);
}
