/*
 * Measures the primary screen and the part of it left free by panels, both reported relative to
 * the screen's own corner.
 */
#include "ui/controls/ScreenMetrics.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

// The three pointers must be valid; without a screen they receive 0.
void GetScreenSize(int* width, int* height, int* bitsPerPixel)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    *width = screen != nullptr ? screen->geometry().width() : 0;
    *height = screen != nullptr ? screen->geometry().height() : 0;
    *bitsPerPixel = screen != nullptr ? screen->depth() : 0;
}

int GetScreenRect(QRect* out, bool excludeTaskbar)
{
    int width = 0;
    int height = 0;
    int depth = 0;
    GetScreenSize(&width, &height, &depth);
    *out = QRect(0, 0, width, height);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!excludeTaskbar || screen == nullptr)
        return 0;
    // The screen may start elsewhere on the desktop, so its origin is taken off: with a screen at
    // (1920, 0), a free area from (1920, 40) becomes (0, 40).
    const QRect available = screen->availableGeometry().translated(-screen->geometry().topLeft());
    if (available == *out)
        return 0;
    *out = available;
    return 1;
}
