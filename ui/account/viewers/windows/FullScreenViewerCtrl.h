#pragma once

#include "core/threads/Clock.h"
#include "ui/controls/VadroToolBar.h"
#include "ui/controls/ViewerCtrl.h"

#include <QPoint>
#include <QTimer>

#include <memory>
#include <vector>

class CImageViewer;
class CNavToolBar;

// The image viewer's full-screen companion: a borderless window over the
// whole screen showing the same picture, with a navigation bar in its
// top-right corner that shows while the mouse moves and hides 3 s after it
// stopped away from the bar. Its keys go through accelerator table 15028 to
// the viewer that owns it. UI thread only.
class CFullScreenViewerCtrl : public CViewerCtrl, public IToolBarOwner {
public:
    static constexpr Clock::Duration kToolbarTime = std::chrono::milliseconds(3000);

    CFullScreenViewerCtrl(const UiTheme& theme, CImageViewer& viewer, Clock& clock);
    ~CFullScreenViewerCtrl() override;

    void SetBitmap(const Bitmap32* bitmap, bool own, bool fit) override;
    // Only while the window is visible: the bar shows (its buttons updated)
    // for another 3 s; or hides.
    void ShowToolbar();
    void HideToolbar();
    bool IsToolbarShown() const;
    CNavToolBar& GetToolbar() const { return *m_toolbar; }
    // Enables the navigation buttons by what the viewer can step to.
    void UpdateToolbar();

    // The 3 s timer when its time on the clock has come (the poll calls it).
    void CheckToolbarTimer();
    bool IsToolbarTimerRunning() const { return m_toolbarDeadline != Clock::kNever; }

    // IToolBarOwner
    void OnToolBarCommand(int command) override;
    QString GetToolTipText(int command) override;

protected:
    // A window manager's close (its Alt+F4, which the keys never see) leaves
    // full screen as Esc does; the window itself stays.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnToolbarTimer();
    bool IsCursorOverToolbar() const;

    CImageViewer& m_viewer;
    Clock& m_clock;
    std::vector<ToolBarButtonDef> m_buttons;
    std::unique_ptr<CNavToolBar> m_toolbar;
    QPoint m_lastMouse{-1, -1};
    Clock::TimePoint m_toolbarDeadline = Clock::kNever;
    QTimer m_toolbarPoll;
};
