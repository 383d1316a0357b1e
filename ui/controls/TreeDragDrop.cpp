/*
 * Turns a tree viewport's raw mouse and drag events into calls on the owner's three handlers. A
 * press records its position, and a long enough move hands the pressed row to startDrag, from
 * which the owner can call RunDrag. Incoming drags ask dragOver at each move and again at the
 * drop, and the drop handler runs only on an action other than IgnoreAction. A handler left empty
 * starts or accepts nothing.
 */
#include "ui/controls/TreeDragDrop.h"

#include "ui/controls/VadroTreeCtrl.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

CTreeDragDrop::CTreeDragDrop(CVadroTreeCtrl& tree, Handlers handlers) : m_tree(tree), m_handlers(std::move(handlers))
{
}

bool CTreeDragDrop::OnViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A negative x means no drag is armed, so a press of another button disarms an earlier
        // one.
        m_pressAt = press->button() == Qt::LeftButton ? press->position().toPoint() : QPoint(-1, -1);
        // Unhandled, so the tree still gets the press for its own selection.
        return false;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Distance is horizontal plus vertical: with a start distance of 10, moving 6 across and 4
        // down starts the drag.
        if ((move->buttons() & Qt::LeftButton) == 0 || m_pressAt.x() < 0 ||
            (move->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        QTreeWidgetItem* const row = m_tree.itemAt(m_pressAt);
        // Cleared before the handler runs, so one press starts at most one drag, even if moves
        // arrive during it.
        m_pressAt = QPoint(-1, -1);
        if (m_handlers.startDrag)
            m_handlers.startDrag(row);
        return true;
    }
    case QEvent::DragEnter:
        m_tree.StartAutoScroll();
        m_tree.SetDropHighlight(nullptr); // the pane names the target from now on
        // Accepted whatever the data, because Qt sends no moves after a refused enter; each move
        // then decides by row.
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        m_tree.UpdateDragHover();
        const Qt::DropAction action = move->mimeData() && m_handlers.dragOver
                                          ? m_handlers.dragOver(*move->mimeData(),
                                                                m_tree.itemAt(move->position().toPoint()),
                                                                move->modifiers())
                                          : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction) {
            move->ignore();
        } else {
            move->setDropAction(action);
            move->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        m_tree.StopDragTimers();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* const row = m_tree.itemAt(drop->position().toPoint());
        // Asked afresh, since the row or modifiers may differ from the last move's.
        const Qt::DropAction action = drop->mimeData() && m_handlers.dragOver
                                          ? m_handlers.dragOver(*drop->mimeData(), row, drop->modifiers())
                                          : Qt::IgnoreAction;
        // An action other than IgnoreAction also implies non-null data, so the dereference relies
        // on this order.
        if (action != Qt::IgnoreAction && m_handlers.drop && m_handlers.drop(*drop->mimeData(), row, action)) {
            drop->setDropAction(action);
            drop->accept();
        } else {
            drop->ignore();
        }
        m_tree.StopDragTimers();
        return true;
    }
    default:
        return false;
    }
}

void CTreeDragDrop::RunDrag(QWidget& source, std::unique_ptr<QMimeData> mime)
{
    QDrag drag(&source);
    drag.setMimeData(mime.release()); // the drag owns it
    (void)drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}
