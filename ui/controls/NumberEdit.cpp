/*
 * A line edit that reads its text as a 64-bit number, brings it into range and writes the result
 * back, both on request and when focus leaves.
 */
#include "ui/controls/NumberEdit.h"

#include <algorithm>
#include <limits>

CNumberEdit::CNumberEdit(std::int64_t minimum, std::int64_t maximum, bool negativeAllowed, QWidget* parent)
    : QLineEdit(parent), m_minimum(minimum), m_maximum(maximum), m_negativeAllowed(negativeAllowed)
{
}

// Skips leading spaces, takes one optional sign, then reads digits up to the first other
// character: "12ab" gives 12, and text without digits gives 0.
std::int64_t CNumberEdit::ParseNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulated as a negative number, whose range is one larger, and
    // saturated instead of overflowing.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tests whether the next step would pass kMin before taking it. At -922337203685477580 a
        // digit 8 still fits and gives exactly kMin, but a 9 saturates; after that, further digits
        // keep the value at kMin.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // kMin has no positive counterpart, so it becomes the maximum.
    return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int64_t CNumberEdit::GetValue()
{
    std::int64_t value = ParseNumber(text());
    // Where negatives are not allowed the sign is dropped before the range check, so "-5" counts
    // as 5.
    if (value < 0 && !m_negativeAllowed)
        value = value == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -value;
    if (value < m_minimum)
        value = m_minimum;
    else if (value > m_maximum)
        value = m_maximum;
    SetValue(value);
    return value;
}

void CNumberEdit::SetValue(std::int64_t value)
{
    const QString written = QString::number(value);
    // Setting equal text again would still move the caret and clear the undo history.
    if (written != text())
        setText(written);
}

void CNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    (void)GetValue();
}
