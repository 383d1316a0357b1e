/*
 * Converts a string-table entry from UTF-8 and limits its length in UTF-16 units.
 */
#include "ui/controls/ResourceText.h"

#include "core/text/StringTable.h"

QString LoadResourceText(unsigned id)
{
    constexpr qsizetype kBufferCharacters = 2048;
    return QString::fromStdString(LoadStringResource(id).value_or(std::string())).left(kBufferCharacters - 1);
}
