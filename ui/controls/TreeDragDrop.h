#pragma once

#include <QPoint>
#include <Qt>

#include <functional>
#include <memory>

class CVadroTreeCtrl;
class QEvent;
class QMimeData;
class QTreeWidgetItem;
class QWidget;

// The drags out of and the drops onto a pane's tree: a left press moved
// beyond the drag distance starts a drag from the pressed row, and drags
// over the tree's viewport ask the pane where they may drop, with the tree's
// drag timers and drop highlight run meanwhile. The pane passes its tree
// viewport's events on.
class CTreeDragDrop {
public:
    struct Handlers {
        // A drag starts from the row (null: no row was pressed).
        std::function<void(QTreeWidgetItem* row)> startDrag;
        // What a drop at the row would do; Qt::IgnoreAction where it may not.
        std::function<Qt::DropAction(const QMimeData& mime, QTreeWidgetItem* row, Qt::KeyboardModifiers modifiers)>
            dragOver;
        // The drop itself, with what dragOver answered; true when it was taken.
        std::function<bool(const QMimeData& mime, QTreeWidgetItem* row, Qt::DropAction action)> drop;
    };

    CTreeDragDrop(CVadroTreeCtrl& tree, Handlers handlers);

    // An event of the tree's viewport; true when it was handled here.
    bool OnViewportEvent(QEvent* event);
    // Runs a drag of the data from the source, copy, move and link allowed;
    // it ends when the drop does.
    static void RunDrag(QWidget& source, std::unique_ptr<QMimeData> mime);

private:
    CVadroTreeCtrl& m_tree;
    Handlers m_handlers;
    QPoint m_pressAt{-1, -1};
};
