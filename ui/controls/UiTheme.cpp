/*
 * Fills the process-wide theme and picks tree row colours from it. Init reads the colours from the
 * string table, makes a pen and a brush of each under the same index, then sets the sounds and
 * fonts. A colour text that can't be read becomes black instead of an error, so loading always
 * runs to its end.
 */
#include "ui/controls/UiTheme.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"

#include <QFontDatabase>

#include <cstdio>
#include <utility>

namespace {

// Theme index and the string that holds its colour, in the order of loading.
constexpr std::pair<int, unsigned> kColorResources[] = {
    {0, IDS_THEME_COLOR_000},   {1, IDS_THEME_COLOR_001},   {2, IDS_THEME_COLOR_002},
    {3, IDS_THEME_COLOR_003},   {4, IDS_THEME_COLOR_004},   {7, IDS_THEME_COLOR_007},
    {5, IDS_THEME_COLOR_005},   {6, IDS_THEME_COLOR_006},   {42, IDS_THEME_COLOR_042},
    {8, IDS_THEME_COLOR_008},   {9, IDS_THEME_COLOR_009},   {10, IDS_THEME_COLOR_010},
    {12, IDS_THEME_COLOR_012},  {13, IDS_THEME_COLOR_013},  {14, IDS_THEME_COLOR_014},
    {15, IDS_THEME_COLOR_015},  {16, IDS_THEME_COLOR_016},  {17, IDS_THEME_COLOR_017},
    {18, IDS_THEME_COLOR_018},  {19, IDS_THEME_COLOR_019},  {20, IDS_THEME_COLOR_020},
    {21, IDS_THEME_COLOR_021},  {22, IDS_THEME_COLOR_022},  {23, IDS_THEME_COLOR_023},
    {24, IDS_THEME_COLOR_024},  {25, IDS_THEME_COLOR_025},  {26, IDS_THEME_COLOR_026},
    {27, IDS_THEME_COLOR_027},  {28, IDS_THEME_COLOR_028},  {29, IDS_THEME_COLOR_029},
    {30, IDS_THEME_COLOR_030},  {31, IDS_THEME_COLOR_031},  {32, IDS_THEME_COLOR_032},
    {33, IDS_THEME_COLOR_033},  {34, IDS_THEME_COLOR_034},  {35, IDS_THEME_COLOR_035},
    {36, IDS_THEME_COLOR_036},  {37, IDS_THEME_COLOR_037},  {39, IDS_THEME_COLOR_039},
    {38, IDS_THEME_COLOR_038},  {40, IDS_THEME_COLOR_040},  {41, IDS_THEME_COLOR_041},
    {43, IDS_THEME_COLOR_043},  {44, IDS_THEME_COLOR_044},  {45, IDS_THEME_COLOR_045},
    {46, IDS_THEME_COLOR_046},  {47, IDS_THEME_COLOR_047},  {48, IDS_THEME_COLOR_048},
    {49, IDS_THEME_COLOR_049},  {50, IDS_THEME_COLOR_050},  {51, IDS_THEME_COLOR_051},
    {52, IDS_THEME_COLOR_052},  {53, IDS_THEME_COLOR_053},  {54, IDS_THEME_COLOR_054},
    {55, IDS_THEME_COLOR_055},  {56, IDS_THEME_COLOR_056},  {57, IDS_THEME_COLOR_057},
    {58, IDS_THEME_COLOR_058},  {59, IDS_THEME_COLOR_059},  {60, IDS_THEME_COLOR_060},
    {61, IDS_THEME_COLOR_061},  {62, IDS_THEME_COLOR_062},  {63, IDS_THEME_COLOR_063},
    {64, IDS_THEME_COLOR_064},  {65, IDS_THEME_COLOR_065},  {66, IDS_THEME_COLOR_066},
    {67, IDS_THEME_COLOR_067},  {68, IDS_THEME_COLOR_068},  {69, IDS_THEME_COLOR_069},
    {70, IDS_THEME_COLOR_070},  {71, IDS_THEME_COLOR_071},  {72, IDS_THEME_COLOR_072},
    {73, IDS_THEME_COLOR_073},  {74, IDS_THEME_COLOR_074},  {75, IDS_THEME_COLOR_075},
    {76, IDS_THEME_COLOR_076},  {77, IDS_THEME_COLOR_077},  {78, IDS_THEME_COLOR_078},
    {79, IDS_THEME_COLOR_079},  {80, IDS_THEME_COLOR_080},  {81, IDS_THEME_COLOR_081},
    {82, IDS_THEME_COLOR_082},  {83, IDS_THEME_COLOR_083},  {84, IDS_THEME_COLOR_084},
    {85, IDS_THEME_COLOR_085},  {86, IDS_THEME_COLOR_086},  {87, IDS_THEME_COLOR_087},
    {88, IDS_THEME_COLOR_088},  {89, IDS_THEME_COLOR_089},  {90, IDS_THEME_COLOR_090},
    {91, IDS_THEME_COLOR_091},  {92, IDS_THEME_COLOR_092},  {93, IDS_THEME_COLOR_093},
    {94, IDS_THEME_COLOR_094},  {95, IDS_THEME_COLOR_095},  {96, IDS_THEME_COLOR_096},
    {97, IDS_THEME_COLOR_097},  {98, IDS_THEME_COLOR_098},  {99, IDS_THEME_COLOR_099},
    {100, IDS_THEME_COLOR_100}, {101, IDS_THEME_COLOR_101},
};

// Works on its own copy, so one base font can serve several entries of the font table.
QFont WithWeight(QFont font, int weight)
{
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont Underlined(QFont font)
{
    font.setUnderline(true);
    return font;
}

} // namespace

// Built on the first call, but not filled: until Init has run, callers get black colours and
// default pens, brushes and fonts.
UiTheme& GetUiTheme()
{
    static UiTheme theme;
    return theme;
}

QColor UiTheme::ParseColorResource(unsigned stringId)
{
    // A missing string becomes an empty text, which then parses to black.
    return ParseColorText(LoadStringResource(stringId).value_or(std::string()));
}

QColor UiTheme::ParseColorText(const std::string& text)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int scanned = 0;
    // The form "#1E90FF" is read after the '#' as three fields of at most two hex digits: 30, 144,
    // 255. The unsigned temporaries are there because %x needs them.
    if (!text.empty() && text[0] == '#') {
        unsigned r = 0;
        unsigned g = 0;
        unsigned b = 0;
        scanned = std::sscanf(text.c_str() + 1, "%02x%02x%02x", &r, &g, &b);
        red = static_cast<int>(r);
        green = static_cast<int>(g);
        blue = static_cast<int>(b);
    } else {
        scanned = std::sscanf(text.c_str(), "%d,%d,%d", &red, &green, &blue);
    }
    // Counts the parts converted: "12,40" yields 2 and turns black as a whole, rather than keeping
    // the two parts it has.
    if (scanned != 3)
        return QColor(0, 0, 0);
    // Values out of range wrap instead of being clamped: 300 becomes 44 and -1 becomes 255.
    return QColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

// Each entry carries its own index, so the table's order has no effect on the result. Index 11 has
// no entry and keeps the constructor's black. Pens and brushes are not touched; after a call on
// its own they still have the earlier colours until Init runs.
void UiTheme::LoadColors()
{
    for (const auto& [index, stringId] : kColorResources)
        m_colors[static_cast<std::size_t>(index)] = ParseColorResource(stringId);
}

void UiTheme::Init()
{
    // Has to come first, because the pens and brushes below copy the colours as they are now.
    LoadColors();
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        m_pens[i] = QPen(m_colors[i], 1, Qt::SolidLine);
        m_brushes[i] = QBrush(m_colors[i], Qt::SolidPattern);
    }
    m_soundNames = {"ChatMsg.wav", "InboxItem.wav"};

    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString face = QString::fromStdString(LoadStringResource(IDS_UI_FONT_FACE).value_or(std::string()));
    // These sizes are points, unlike the pixel heights of CreateUiFont.
    const QFont face8(face, 8);
    const QFont face10(face, 10);
    const QFont face12(face, 12);
    const QFont face13(face, 13);
    // The position in this list is the index for GetFont, so inserting or removing an entry shifts
    // the fonts after it. Equal entries, such as 9 and 17, are separate indexes and can be changed
    // apart. A list shorter than kFontCount would still compile and leave default fonts at the
    // end.
    m_fonts = {
        gui,
        gui,
        WithWeight(gui, 700),
        WithWeight(face13, 900),
        gui,
        WithWeight(gui, 700),
        gui,
        Underlined(gui),
        WithWeight(face10, 400),
        WithWeight(face8, 400),
        WithWeight(face10, 700),
        WithWeight(face8, 700),
        WithWeight(face12, 700),
        WithWeight(face13, 700),
        gui,
        WithWeight(face10, 700),
        Underlined(WithWeight(face10, 400)),
        WithWeight(face8, 400),
    };
}

// Selection is tested first, so a selected row looks the same whether or not it is dimmed or
// disabled; focus matters only for selected rows. Dimming affects the text alone.
QColor UiTheme::PickTreeItemColor(bool isText, bool selected, bool focused, bool dimmed, bool disabled) const
{
    if (!isText) {
        if (selected)
            return GetColor(focused ? 12 : 13);
        return GetColor(disabled ? 18 : 0);
    }
    if (selected)
        return GetColor(focused ? 14 : 15);
    // Disabling cancels dimming, so a dimmed row of a disabled control gets 16. Colour 13 is also
    // the background of a selected row without focus, so changing it alters both.
    return GetColor(dimmed && !disabled ? 13 : 16);
}
