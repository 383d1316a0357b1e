#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class CWinMgr;

// A bar between two neighbouring entries of a layout that the user drags to
// move their common border. Its control id is the id of its own entry in the
// manager's table; on release it sends its parent the layout message with the
// distance moved, and the parent moves the border and the windows.
class CSizerBar : public QWidget {
public:
    explicit CSizerBar(QWidget* parent = nullptr);
    ~CSizerBar() override;

    // Keeps the manager (not owned), takes the id and the rectangle.
    [[nodiscard]] bool Create(QWidget* parent, CWinMgr* manager, int id, const QRect& rect);

    // 1 horizontal (wider than high), 0 vertical; fixed once first asked.
    int Orientation();
    bool IsDragging() const { return m_dragging; }
    // Ends a drag without moving anything, as Escape does; so does the loss
    // of the focus while dragging.
    void CancelMode();

protected:
    // Draws the drag feedback over the parent at rect (parent coordinates).
    virtual void DrawTracker(QPainter& painter, const QRect& rect);
    CWinMgr* Manager() const { return m_manager; }

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Tracker;

    QPoint Constrain(QPoint point);
    QPoint ClampToLimit(QPoint point) const;
    void ShowTracker();
    void EndDrag();

    CWinMgr* m_manager = nullptr;
    int m_orientation = -1;
    bool m_dragging = false;
    QRect m_barRect;  // parent coordinates while dragging
    QPoint m_start;
    QPoint m_last;
    QRect m_limit;
    QPointer<QWidget> m_previousFocus;
    std::unique_ptr<Tracker> m_tracker;
};
