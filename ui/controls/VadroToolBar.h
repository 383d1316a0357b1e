#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QToolBar;

// One button of a tool bar; command -1 makes a separator.
struct ToolBarButtonDef {
    int command = -1;
    int image = 0;
    int string = -1;
};

// Receives a tool bar's commands and supplies its tool-tip texts, wherever
// the bar itself is placed.
class IToolBarOwner {
public:
    virtual ~IToolBarOwner() = default;
    virtual void OnToolBarCommand(int command) = 0;
    virtual QString GetToolTipText(int command) = 0;
};

// A flat image tool bar on a solid background. Its buttons are drawn from
// three picture strips (normal, hot, disabled) of equal-sized images whose
// mask colour is transparent; commands and tool-tip requests go to the owner
// given at construction. A right click does nothing.
class CVadroToolBar : public QWidget {
public:
    CVadroToolBar(const std::vector<ToolBarButtonDef>& buttons, int normalId, int hotId, int disabledId, int imageWidth,
                  int imageHeight, const QColor& background, const QColor& mask, IToolBarOwner* owner,
                  QWidget* parent = nullptr);

    // Builds the buttons from the definitions as they are now; the window
    // stays hidden until the caller shows it. A pop-up bar is a frameless
    // window of its own.
    [[nodiscard]] virtual bool Create(const QRect& rect, bool popup, QWidget* parent);

    QToolBar* GetToolBar() const { return m_toolBar; }
    // Enables or checks a button by its command.
    void EnableButton(int command, bool enable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const std::vector<ToolBarButtonDef>* m_buttons;
    int m_normalId;
    int m_hotId;
    int m_disabledId;
    QSize m_imageSize;
    QColor m_mask;
    IToolBarOwner* m_owner;
    QToolBar* m_toolBar = nullptr;
};
