#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// A picture of the program's art with its magenta key colour made transparent.
QPixmap LoadMaskedPixmap(const QString& resource);
// The same as pixels: for what draws without a window system picture (rich
// text, tool-tips).
QImage LoadMaskedImage(const QString& resource);
