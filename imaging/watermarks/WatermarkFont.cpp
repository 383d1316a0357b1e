/*
 * Holds the text style of a watermark and turns it into a font request or into one line of text
 * and back. Each value that is read goes through the same setters callers use, so ranges and the
 * rule that outline and text colours differ hold for stored text too. The two colour setters
 * depend on each other: the outline is checked against the text colour, so the text colour has to
 * be set first.
 */
#include "imaging/watermarks/WatermarkFont.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// Any nonzero value becomes 1, so two fonts with the same style compare equal and write the same
// text.
int Flag(int value)
{
    return value != 0 ? 1 : 0;
}

} // namespace

CWatermarkFont::CWatermarkFont(const std::string& text)
{
    FromString(text);
}

bool CWatermarkFont::IsDefault() const
{
    return *this == CWatermarkFont();
}

void CWatermarkFont::GetLogFont(WatermarkLogFont* out) const
{
    *out = WatermarkLogFont();
    out->weight = m_weight;
    out->italic = m_italic != 0;
    out->underline = m_underline != 0;
    out->strikeOut = m_strikeOut != 0;
    out->faceName = RequestFace(m_faceName);
}

// Counts UTF-16 units while walking UTF-8 bytes. A character above 0xFFFF needs two units, so with
// 30 already used it no longer fits and the face ends at 30.
std::string CWatermarkFont::RequestFace(const std::string& face)
{
    constexpr std::size_t kUnits = 31;
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < face.size()) {
        char32_t codePoint = 0;
        std::size_t length = platform::DecodeUtf8(face, end, codePoint);
        std::size_t needed = codePoint > 0xFFFF ? 2 : 1;
        if (length == 0) {
            length = 1; // a stray byte counts as one unit
            needed = 1;
        }
        if (units + needed > kUnits)
            break;
        units += needed;
        end += length;
    }
    return face.substr(0, end);
}

// White 0xFFFFFF is kept as 0xFEFFFF. The outline is then set again, since the new text colour may
// have landed on it.
void CWatermarkFont::SetColor(std::uint32_t color)
{
    m_color = color == 0xFFFFFF ? 0xFEFFFF : color;
    SetOutlineColor(m_outlineColor);
}

void CWatermarkFont::SetOutlineColor(std::uint32_t color)
{
    m_outlineColor = color;
    // On a clash the blue byte moves one step towards the middle, so it cannot leave its eight
    // bits: 0x000000 gives 0x010000, and 0xFEFFFF gives 0xFDFFFF.
    if (color == m_color) {
        std::uint32_t blue = (color >> 16) & 0xFF;
        blue = blue < 0x80 ? blue + 1 : blue - 1;
        m_outlineColor = (blue << 16) | (color & 0xFFFF);
    }
}

void CWatermarkFont::SetTextSize(double size)
{
    // std::clamp passes NaN through; a size that is no number is none.
    m_textSize = std::isnan(size) ? 0.0 : std::clamp(size, 0.0, 1.0);
}

void CWatermarkFont::SetWeight(int weight)
{
    m_weight = std::clamp(weight, 100, 900);
}

void CWatermarkFont::SetItalic(int italic)
{
    m_italic = Flag(italic);
}

void CWatermarkFont::SetStrikeOut(int strikeOut)
{
    m_strikeOut = Flag(strikeOut);
}

void CWatermarkFont::SetUnderline(int underline)
{
    m_underline = Flag(underline);
}

void CWatermarkFont::SetSoftenEdges(int soften)
{
    m_softenEdges = Flag(soften);
}

void CWatermarkFont::SetFaceName(const std::string& face)
{
    m_faceName = face;
}

// White Arial at size 0.65 and weight 400, with a black outline and soft edges, gives
// "16711679,0,0.650000,400,0,0,0,1Arial".
void CWatermarkFont::ToString(std::string* out) const
{
    // to_chars never consults the locale, which the GUI toolkit sets from
    // the environment: a decimal comma would split the size in two.
    std::array<char, 64> size{};
    const auto sized = std::to_chars(size.data(), size.data() + size.size(), m_textSize, std::chars_format::fixed, 6);
    *out = std::to_string(static_cast<std::int32_t>(m_color)) + ','
           + std::to_string(static_cast<std::int32_t>(m_outlineColor)) + ','
           + std::string(size.data(), sized.ptr) + ',' + std::to_string(m_weight) + ',' + std::to_string(m_italic)
           + ',' + std::to_string(m_underline) + ',' + std::to_string(m_strikeOut) + ','
           + std::to_string(m_softenEdges) + m_faceName;
}

std::string CWatermarkFont::ToCString() const
{
    std::string text;
    ToString(&text);
    return text;
}

// Numbers read before a fault are kept: "12,34;5" sets both colours to 12 and 34, leaves the face
// empty and the weight at its minimum of 100.
void CWatermarkFont::FromString(const std::string& text)
{
    std::array<std::int64_t, 8> numbers{};
    double size = 0.0;
    std::string face;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    // Each number as a scanf reading "%d," would: leading blanks skipped, a
    // failed number ends the reading, the face follows the last number.
    bool complete = true;
    for (std::size_t i = 0; i < numbers.size() && complete; ++i) {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        // from_chars takes a minus sign but no plus, so the plus is stepped over here.
        if (at < end && *at == '+')
            ++at;
        std::from_chars_result read{};
        if (i == 2)
            read = std::from_chars(at, end, size);
        else
            read = std::from_chars(at, end, numbers[i]);
        // "nan" and "inf" read as numbers, but no size is either.
        if (read.ec != std::errc() || (i == 2 && !std::isfinite(size))) {
            complete = false;
            break;
        }
        at = read.ptr;
        if (i + 1 < numbers.size()) {
            if (at < end && *at == ',')
                ++at;
            else
                complete = false;
        }
    }
    if (complete)
        face.assign(at, end);
    // Text colour before outline: a black outline checked against the initial black text would be
    // moved to 0x010000.
    SetColor(static_cast<std::uint32_t>(numbers[0]));
    SetOutlineColor(static_cast<std::uint32_t>(numbers[1]));
    SetTextSize(size);
    // Clamped while still 64 bits wide, so a huge number cannot wrap in the cast; SetWeight then
    // narrows it to 100 to 900.
    SetWeight(static_cast<int>(std::clamp<std::int64_t>(numbers[3], 0, 100000)));
    SetItalic(static_cast<int>(numbers[4] != 0));
    SetUnderline(static_cast<int>(numbers[5] != 0));
    SetStrikeOut(static_cast<int>(numbers[6] != 0));
    SetSoftenEdges(static_cast<int>(numbers[7] != 0));
    SetFaceName(face);
}
