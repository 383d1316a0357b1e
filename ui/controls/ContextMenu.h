#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

// Shows a pop-up menu and answers the chosen action (null when cancelled);
// the default runs it modally. Tests install their own.
using PopupMenuRunner = std::function<QAction*(QMenu& popup, QPoint topLeft)>;
PopupMenuRunner SetPopupMenuRunner(PopupMenuRunner runner);
QAction* RunPopupMenu(QMenu& popup, QPoint topLeft);

// A right-click or drop-down menu: the first sub-menu of a menu resource,
// adjusted by the caller and then tracked; Track answers the chosen command.
class CContextMenu {
public:
    // At the point (screen coordinates), (-1, -1) for the cursor; left-aligned.
    CContextMenu(QWidget* owner, int menuId, QPoint point);
    // Below the anchor, at its left edge (left) or ending at its right edge;
    // without an anchor at the cursor.
    CContextMenu(QWidget* owner, int menuId, QWidget* anchor, bool left);
    ~CContextMenu();
    CContextMenu(const CContextMenu&) = delete;
    CContextMenu& operator=(const CContextMenu&) = delete;

    // The chosen command id, 0 when cancelled or without a menu.
    int Track();
    void EnableItem(int commandId, bool enable);
    void GrayItem(int commandId) { EnableItem(commandId, false); }
    void CheckItem(int commandId, bool check);
    void RemoveItem(int commandId);
    // After the item with the id; 0 (and nothing inserted) for a null
    // sub-menu or an id the popup does not have.
    int InsertSubMenu(int commandId, QMenu* subMenu, const QString& text);

    QMenu* Popup() const { return m_popup; }
    // Where the popup's top left corner goes for a popup of that width.
    QPoint PopupPosition(int popupWidth) const;

private:
    QAction* FindAction(int commandId) const;

    std::unique_ptr<QMenu> m_menu;
    QPointer<QWidget> m_owner;
    QMenu* m_popup = nullptr;
    QPoint m_point;
    bool m_leftAligned = true;
};

// A menu tracked at once whose chosen command goes to the owner as a command
// (its command target's OnCommand).
class CPopupMenu {
public:
    CPopupMenu(QWidget* owner, int menuId, QPoint point);
};
