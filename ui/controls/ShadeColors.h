#pragma once

#include <QColor>

// The shading steps of the painted controls, per channel and without clamping.
// Each channel plus n, where that stays below 256.
QColor LightenColor(const QColor& colour, int n);
// Each channel minus n, where the channel is at least n.
QColor DarkenColor(const QColor& colour, int n);
// a + (b - a) / 2 per channel, the signed difference halved by a shift.
QColor MiddleColor(const QColor& a, const QColor& b);
