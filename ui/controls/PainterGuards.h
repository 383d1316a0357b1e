#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

class QPainter;

// Guards that set one drawing attribute of a painter for a drawing step and
// put the previous one back when they go. (Qt buffers every paint itself, so
// the program's own off-screen buffers are not needed; a stock pen or brush
// is one setPen or setBrush inside the painter's own save and restore.)

// A solid one-pixel pen in the colour; the colour can change in place.
class CPenGuard {
public:
    CPenGuard(QPainter& painter, const QColor& colour);
    ~CPenGuard();
    CPenGuard(const CPenGuard&) = delete;
    CPenGuard& operator=(const CPenGuard&) = delete;
    void SetColor(const QColor& colour);

private:
    QPainter& m_painter;
    QPen m_previous;
};

// A solid brush in the colour; an invalid colour (the "-1" colour) selects no
// brush, so shapes are not filled.
class CBrushGuard {
public:
    CBrushGuard(QPainter& painter, const QColor& colour);
    ~CBrushGuard();
    CBrushGuard(const CBrushGuard&) = delete;
    CBrushGuard& operator=(const CBrushGuard&) = delete;

private:
    QPainter& m_painter;
    QBrush m_previous;
};

// The painter's font made bold (700) or normal (400); nothing changes, and
// nothing is restored, when it already has that weight.
class CBoldFontGuard {
public:
    CBoldFontGuard(QPainter& painter, bool bold);
    ~CBoldFontGuard();
    CBoldFontGuard(const CBoldFontGuard&) = delete;
    CBoldFontGuard& operator=(const CBoldFontGuard&) = delete;
    bool Changed() const { return m_changed; }

private:
    QPainter& m_painter;
    QFont m_previous;
    bool m_changed = false;
};
