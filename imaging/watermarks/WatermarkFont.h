#pragma once

#include <cstdint>
#include <string>

// What a watermark's text is drawn with, in the terms a font request takes.
// The height is left 0: every caller sets the height it needs.
struct WatermarkLogFont {
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName; // at most 31 UTF-16 units
};

// The face, weight, styles, colours and size of a watermark's text, with a
// one-line text form for the database. The setters keep the text colour off
// pure white and the outline colour off the text colour, because the
// outline colour is keyed out of the drawn text and must never take glyphs
// with it. Colours are 0x00BBGGRR.
class CWatermarkFont {
public:
    CWatermarkFont() = default;
    CWatermarkFont(const CWatermarkFont&) = default;
    CWatermarkFont& operator=(const CWatermarkFont&) = default;
    explicit CWatermarkFont(const std::string& text);
    virtual ~CWatermarkFont() = default;

    virtual bool IsDefault() const;
    virtual void GetLogFont(WatermarkLogFont* out) const;
    virtual void SetColor(std::uint32_t color);
    virtual std::uint32_t GetColor() const { return m_color; }
    virtual void SetOutlineColor(std::uint32_t color);
    virtual std::uint32_t GetOutlineColor() const { return m_outlineColor; }
    virtual void SetTextSize(double size);
    virtual double GetTextSize() const { return m_textSize; }
    virtual void SetWeight(int weight);
    virtual int GetWeight() const { return m_weight; }
    virtual void SetItalic(int italic);
    virtual int GetItalic() const { return m_italic; }
    virtual void SetStrikeOut(int strikeOut);
    virtual int GetStrikeOut() const { return m_strikeOut; }
    virtual void SetUnderline(int underline);
    virtual int GetUnderline() const { return m_underline; }
    virtual void SetSoftenEdges(int soften);
    virtual int GetSoftenEdges() const { return m_softenEdges; }
    virtual void SetFaceName(const std::string& face);
    virtual const std::string& GetFaceName() const { return m_faceName; }
    // The text form: eight comma-separated numbers (the third with six
    // decimals) and the face name right after the last, always with a
    // decimal point whatever the locale.
    virtual void ToString(std::string* out) const;
    virtual std::string ToCString() const;

    // Reads a text form; numbers missing from a short or malformed text
    // count as 0 and still pass through the setters.
    void FromString(const std::string& text);

    // The face as a font request holds it: its first 31 UTF-16 units, cut
    // between characters, so a long name in another script stays readable.
    static std::string RequestFace(const std::string& face);

    friend bool operator==(const CWatermarkFont&, const CWatermarkFont&) = default;

private:
    std::uint32_t m_color = 0x000000;
    std::uint32_t m_outlineColor = 0x010000;
    double m_textSize = 0.0;
    int m_weight = 100;
    int m_italic = 0;
    int m_underline = 0;
    int m_strikeOut = 0;
    int m_softenEdges = 0;
    std::string m_faceName;
};
