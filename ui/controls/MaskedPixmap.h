#pragma once

#include <QPixmap>
#include <QString>

// A picture of the program's art with its magenta key colour made transparent.
QPixmap LoadMaskedPixmap(const QString& resource);
