#pragma once

class QAction;
class QString;
class QWidget;

// The command state of one menu item or dialog control, handed to a command
// target's update handler: it enables, checks or renames what it stands for.
class CCmdUI {
public:
    CCmdUI(int id, QWidget* control, QAction* action) : m_id(id), m_control(control), m_action(action) {}

    int GetID() const { return m_id; }
    void Enable(bool on = true);
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1);
    void SetText(const QString& text);

private:
    int m_id;
    QWidget* m_control;
    QAction* m_action;
};

// What receives commands (button clicks and menu items, by command id) and
// answers their state.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // True when a handler ran.
    virtual bool OnCommand(int id) = 0;
    // True when an update handler answered for the command.
    virtual bool OnUpdateCommand(CCmdUI& cmdUI) = 0;
    virtual bool HasCommandHandler(int id) const = 0;
};
