#pragma once

#include "ui/controls/WinMgrClient.h"

#include <QColor>
#include <QWidget>

class QPainter;
class UiTheme;
struct LayoutSizeInfo;

// A one-line title across the workspace: the window text centred in the
// title font on the theme's title colour.
class CWorkspaceTitleWnd : public QWidget, public IWinMgrClient {
public:
    explicit CWorkspaceTitleWnd(const UiTheme& theme, QWidget* parent = nullptr);

    // A visible child of the parent with that id; false when it failed.
    [[nodiscard]] virtual bool Create(QWidget* parent, int id);
    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    // Derived titles replace the drawing and the size answer.
    virtual void Paint(QPainter& painter);
    virtual void SizeQuery(LayoutSizeInfo& info);
    void paintEvent(QPaintEvent* event) override;

    const UiTheme& m_theme;
    QColor m_background;
};
