#pragma once

#include <QMainWindow>
#include <QRect>

// Keeps a window at or above a minimum size, or at a fixed width or height,
// while the user drags its border.
class CMinBase {
public:
    virtual ~CMinBase() = default;
    virtual void SetFixedWidth(bool fixed) { m_fixedWidth = fixed; }
    virtual void SetFixedHeight(bool fixed) { m_fixedHeight = fixed; }
    // The rectangle whose size is the minimum.
    virtual void GetMinimumRect(QRect& rect) = 0;

protected:
    bool IsFixedWidth() const { return m_fixedWidth; }
    bool IsFixedHeight() const { return m_fixedHeight; }

private:
    bool m_fixedWidth = false;
    bool m_fixedHeight = false;
};

// A frame window with those limits. The window system resizes it, so they
// are its own minimum and fixed sizes: a drag of any edge or corner stops at
// them.
class CMinFrameWnd : public QMainWindow, public CMinBase {
public:
    using QMainWindow::QMainWindow;

    void SetFixedWidth(bool fixed) override;
    void SetFixedHeight(bool fixed) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Reads the minimum again and hands it to the window system; a window
    // whose minimum changes while it shows calls it at each change.
    void ApplyLimits();
};
