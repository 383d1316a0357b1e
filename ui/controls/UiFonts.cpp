/*
 * Measures text and makes fonts, with the sample text and the face name taken from string
 * resources.
 */
#include "ui/controls/UiFonts.h"

#include "core/text/StringIds.h"
#include "ui/controls/ResourceText.h"

#include <QFontMetrics>

#include <cstdlib>

namespace {

constexpr int kDefaultHeight = 12;

} // namespace

int GetTextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int GetAverageCharsWidth(const QFont& font, int n)
{
    const QString sample = LoadResourceText(IDS_AVERAGE_CHARS_SAMPLE);
    if (sample.isEmpty())
        return 0;
    // Kept as a fraction until the end: a 10-letter sample 65 pixels wide gives 19 for n = 3, not
    // 18.
    const float perChar = static_cast<float>(GetTextWidth(font, sample)) / static_cast<float>(sample.size());
    return static_cast<int>(perChar * static_cast<float>(n));
}

QFont CreateUiFont(bool bold, int height)
{
    QFont font(LoadResourceText(IDS_LIST_HEADER_FONT).left(31));
    // A negative height counts by its size, so -16 means 16 pixels.
    font.setPixelSize(height != 0 ? std::abs(height) : kDefaultHeight);
    font.setWeight(bold ? QFont::ExtraBold : QFont::Normal);
    return font;
}
