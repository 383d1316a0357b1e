#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

#include <array>
#include <string>

// The program's look: 102 colours read from the string table, a solid pen
// and brush of each, 18 fonts and two sound names. Filled once by Init on
// the UI thread before the first window, read-only afterwards.
class UiTheme {
public:
    static constexpr int kColorCount = 102;
    static constexpr int kFontCount = 18;

    // Every colour black and the rest empty until Init.
    UiTheme() { m_colors.fill(QColor(0, 0, 0)); }

    void Init();
    void LoadColors();
    // "#rrggbb" or "r,g,b" (anything after the third number is ignored);
    // each part keeps its low 8 bits; black for a missing or malformed text.
    static QColor ParseColorResource(unsigned stringId);
    static QColor ParseColorText(const std::string& text);

    // No index is checked: callers pass constants within the ranges.
    QColor GetColor(int index) const { return m_colors[static_cast<std::size_t>(index)]; }
    const QPen& GetPen(int index) const { return m_pens[static_cast<std::size_t>(index)]; }
    const QBrush& GetBrush(int index) const { return m_brushes[static_cast<std::size_t>(index)]; }
    const QFont& GetFont(int index) const { return m_fonts[static_cast<std::size_t>(index)]; }
    std::string GetSoundName(int index) const { return m_soundNames[static_cast<std::size_t>(index)]; }

    // The colour of a tree row's background (isText false) or text.
    QColor PickTreeItemColor(bool isText, bool selected, bool focused, bool dimmed, bool disabled) const;

private:
    std::array<QColor, kColorCount> m_colors{};
    std::array<QPen, kColorCount> m_pens{};
    std::array<QBrush, kColorCount> m_brushes{};
    std::array<QFont, kFontCount> m_fonts{};
    std::array<std::string, 2> m_soundNames{};
};

// The one theme of the process; never null.
UiTheme& GetUiTheme();
