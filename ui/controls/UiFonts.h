#pragma once

#include <QFont>
#include <QString>

// Measuring text and making the program's UI font.

// The width in pixels of the text in the font.
int GetTextWidth(const QFont& font, const QString& text);
// The width of n average characters of the font, from a sample of mixed
// wide and narrow letters.
int GetAverageCharsWidth(const QFont& font, int n);
// The configured UI face at a pixel height (12 when 0), bold or normal.
QFont CreateUiFont(bool bold, int height);
