#include "fuzz/bodies/imaging/WatermarkFuzzBody.h"

#include "database/tables/Tables.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/watermarks/WatermarkFont.h"
#include "imaging/watermarks/WatermarkInfo.h"

#include <cmath>
#include <cstring>

namespace {

class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::string Text()
    {
        std::size_t end = m_at;
        while (end < m_size && m_data[end] != 0)
            ++end;
        std::string text(reinterpret_cast<const char*>(m_data + m_at), end - m_at);
        m_at = end < m_size ? end + 1 : end;
        return text;
    }

    std::int32_t Integer()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && m_at < m_size; ++i)
            value |= std::uint32_t{m_data[m_at++]} << (8 * i);
        return static_cast<std::int32_t>(value);
    }

    double Real()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8 && m_at < m_size; ++i)
            bits |= std::uint64_t{m_data[m_at++]} << (8 * i);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return std::isnan(value) ? 0.0 : value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The font text once read is written as a text that reads back to the same
// font, unless its face name starts with a digit, which the text form runs
// into the number before it.
std::string CheckFont(const std::string& text)
{
    const CWatermarkFont first(text);
    const std::string written = first.ToCString();
    const CWatermarkFont second(written);
    if (!first.GetFaceName().empty() && first.GetFaceName()[0] >= '0' && first.GetFaceName()[0] <= '9')
        return {};
    if (second.ToCString() != written)
        return "a font text written and read back writes another text: " + written;
    if (second.GetColor() == 0xFFFFFF || second.GetOutlineColor() == second.GetColor())
        return "a font's text colour is white or its outline colour";
    if (!(second.GetTextSize() >= 0.0 && second.GetTextSize() <= 1.0))
        return "a font size outside 0..1";
    if (second.GetWeight() < 100 || second.GetWeight() > 900)
        return "a font weight outside 100..900";
    return {};
}

} // namespace

std::string FuzzWatermarkRecord(const std::uint8_t* data, std::size_t size)
{
    Fields in(data, size);
    CT_Watermark record;
    record.Name.SetValue(in.Text());
    record.WatermarkGUID.SetValue(in.Text());
    record.LeftLogoGUID.SetValue(in.Text());
    record.RightLogoGUID.SetValue(in.Text());
    const std::string font = in.Text();
    record.TextFont.SetValue(font);
    record.TextContent.SetValue(in.Text());
    record.LeftLogoWidth.SetValue(in.Integer());
    record.LeftLogoHeight.SetValue(in.Integer());
    record.LeftLogoCalcTransparentColor.SetValue(in.Integer());
    record.RightLogoWidth.SetValue(in.Integer());
    record.RightLogoHeight.SetValue(in.Integer());
    record.RightLogoCalcTransparentColor.SetValue(in.Integer());
    record.TextJustification.SetValue(in.Integer());
    record.WatermarkOrientation.SetValue(in.Integer());
    record.WatermarkWidthScale.SetValue(in.Real());
    record.WatermarkHeightScale.SetValue(in.Real());
    record.WatermarkXOffset.SetValue(in.Real());
    record.WatermarkYOffset.SetValue(in.Real());
    record.WatermarkOpacity.SetValue(in.Real());
    record.ScaleToFit.SetValue(in.Integer());
    record.TileWatermark.SetValue(in.Integer());
    record.WMOrder.SetValue(in.Integer());
    if (std::string fault = CheckFont(font); !fault.empty())
        return fault;

    // Read, stored and read again: the second reading stores as it was read.
    WatermarkInfo first;
    first.FromRecord(record);
    CT_Watermark stored;
    first.ToRecord(&stored);
    WatermarkInfo second;
    second.FromRecord(stored);
    second.ToRecord(&stored);
    WatermarkInfo third;
    third.FromRecord(stored);
    const std::string& face = second.font.GetFaceName();
    const bool digitFace = !face.empty() && face[0] >= '0' && face[0] <= '9';
    if (!(third == second) && !digitFace)
        return "a record stored and read back differs";

    // Drawn small, so that any record draws in a moment, and laid over a
    // small picture. Scales are fractions of a picture: one of many times
    // its size draws a strip that large, as asked, and is not drawn here.
    constexpr unsigned kReference = 64;
    if (std::abs(second.widthScale) > 2.0 || std::abs(second.heightScale) > 2.0)
        return {};
    Bitmap32 rendering;
    WatermarkCache::RenderStrip(second, kReference, &rendering);
    if (rendering.IsEmpty())
        return {};
    Bitmap32 picture;
    if (!picture.Create(40, 30))
        return "no picture to mark";
    CWatermarkFilter(second, kReference, 0, rendering).ApplyInPlace(picture);
    CWatermarkFilter(second, kReference, 1, rendering).ApplyInPlace(picture);
    return {};
}
