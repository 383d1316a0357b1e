#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <array>

class UiTheme;

class QPainter;

// A rectangle inside a frame that the mouse moves and resizes through eight
// square handles. The rectangle is kept as fractions (0 to 1) of the view's
// width and height, so an owner can lay it on a picture of any size. The
// drawing steps are virtual so a derived view can paint its own background.
class CScaleView : public QWidget {
public:
    // Handles: 0 bottom, 1 top, 2 right, 3 left, 4 bottom right, 5 top right,
    // 6 bottom left, 7 top left; the drag modes add 8 (none) and 9 (moving).
    static constexpr int kHandleCount = 8;
    static constexpr int kNoDrag = 8;
    static constexpr int kMoving = 9;

    explicit CScaleView(const UiTheme& theme, QWidget* parent = nullptr);

    virtual void SetHandleColor(const QColor& colour) { m_handleColor = colour; }
    // Numbers outside 0 to 7 are ignored; both answer n.
    virtual int DisableHandle(int n);
    virtual int EnableHandle(int n);
    virtual bool ShowHandles(bool show) { return m_showHandles = show; }
    virtual bool GetShowHandles() const { return m_showHandles; }
    // Each value is kept in [0, 1]; no repaint.
    virtual void SetLeft(double value) { m_left = Clamp(value); }
    virtual double GetLeft() const { return m_left; }
    virtual void SetTop(double value) { m_top = Clamp(value); }
    virtual double GetTop() const { return m_top; }
    virtual void SetWidth(double value) { m_width = Clamp(value); }
    virtual double GetWidth() const { return m_width; }
    virtual void SetHeight(double value) { m_height = Clamp(value); }
    virtual double GetHeight() const { return m_height; }
    // Exchanges width and height, pulling the rectangle back inside.
    virtual void SwapSize();
    virtual QRect GetViewRect() const { return rect(); }
    virtual QRect GetSelectionRect() const;
    // Empty for a disabled handle or a number outside 0 to 7.
    virtual QRect GetHandleRect(int n) const;
    int GetDragMode() const { return m_dragMode; }

protected:
    virtual void Draw(QPainter& painter);
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawSelection(QPainter& painter);
    virtual void DrawHandles(QPainter& painter);
    // After every mouse move, dragging or not.
    virtual void OnTrack() {}
    // At every left-button release.
    virtual void OnTrackEnd() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static double Clamp(double value) { return value < 0 ? 0 : value > 1 ? 1 : value; }
    bool Enabled(int n) const { return !m_disabled[static_cast<std::size_t>(n)]; }
    Qt::CursorShape HoverCursor(QPoint p) const;

    const UiTheme& m_theme;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
    QColor m_handleColor{0, 0, 128};
    int m_dragMode = kNoDrag;
    bool m_showHandles = false;
    double m_lastX = 0;
    double m_lastY = 0;
    std::array<bool, kHandleCount> m_disabled{};
};
