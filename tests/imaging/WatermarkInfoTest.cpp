/*
 * Checks the data behind a watermark: the font with its text form, the states and comparisons of
 * WatermarkInfo, and the way to a database row and back. A font is stored in the row as one line
 * of text, so what ToCString writes the constructor must read back, whatever the locale. Setters
 * pull values into range, and reading stops at the first bad field. WatermarkInfo tells new,
 * changed and removed records apart by comparing its GUID with the stored one.
 */
#include "database/tables/Tables.h"
#include "fuzz/bodies/imaging/WatermarkFuzzBody.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <string>

namespace {

CWatermarkFont TextDefaultsFont()
{
    WatermarkInfo info;
    info.SetTextDefaults();
    return info.font;
}

// Decimal comma for both the C++ and, where one is installed, the C locale.
class CommaPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

// Switches the process to a decimal comma for as long as the object lives, so a test keeps it on
// the stack and later tests see the old state again.
class DecimalCommaLocale {
public:
    // std::locale::global returns the previous locale, which m_cxx keeps for the destructor. The
    // new locale owns the CommaPoint facet and deletes it.
    DecimalCommaLocale() : m_cxx(std::locale::global(std::locale(std::locale::classic(), new CommaPoint)))
    {
        // The C++ locale built above has no name, so the C library has to be switched separately.
        // setlocale answers null for a locale that is not installed; if none is, the C side stays
        // as it is.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
    }
    ~DecimalCommaLocale()
    {
        // The order matters: restoring a named C++ locale also sets the C locale, so the numeric
        // part is put back to "C" last.
        std::locale::global(m_cxx);
        std::setlocale(LC_NUMERIC, "C");
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

private:
    std::locale m_cxx;
};

} // namespace

TEST(WatermarkFontTest, SettersKeepColoursSizesAndStylesInRange)
{
    CWatermarkFont font;
    EXPECT_EQ(font.GetOutlineColor(), 0x010000u);
    font.SetColor(0xFFFFFF);
    // White itself is not kept: it is stored as 0xFEFFFF.
    EXPECT_EQ(font.GetColor(), 0xFEFFFFu);
    font.SetOutlineColor(0xFEFFFF);
    // Outline and text colour must differ. A clash moves the outline's top byte by one step, here
    // down from 0xFE to 0xFD and further below up from 0x12 to 0x13.
    EXPECT_EQ(font.GetOutlineColor(), 0xFDFFFFu);
    font.SetOutlineColor(0x123456);
    font.SetColor(0x123456); // the outline moves off the new text colour
    EXPECT_EQ(font.GetOutlineColor(), 0x133456u);

    // Weights are held between 100 and 900 and sizes between 0 and 1. NaN needs its own case
    // because it fails every ordered comparison; it becomes 0.
    const struct {
        int weight;
        double size;
        int weightOut;
        double sizeOut;
    } cases[] = {{50, 1.5, 100, 1.0},
                 {1000, -0.2, 900, 0.0},
                 {400, 0.65, 400, 0.65},
                 {400, std::numeric_limits<double>::quiet_NaN(), 400, 0.0}};
    for (const auto& c : cases) {
        font.SetWeight(c.weight);
        font.SetTextSize(c.size);
        EXPECT_EQ(font.GetWeight(), c.weightOut);
        EXPECT_EQ(font.GetTextSize(), c.sizeOut);
    }
    font.SetItalic(7);
    EXPECT_EQ(font.GetItalic(), 1);
}

TEST(WatermarkFontTest, TextFormRoundTripsAndToleratesShortText)
{
    const CWatermarkFont defaults = TextDefaultsFont();
    // 16711679 is 0xFEFFFF, the stored form of white. The face name follows the last number
    // without a comma, so it may contain spaces.
    EXPECT_EQ(defaults.ToCString(), "16711679,0,0.650000,400,0,0,0,1Arial");
    EXPECT_EQ(CWatermarkFont(defaults.ToCString()), defaults);

    CWatermarkFont spaced = defaults;
    spaced.SetFaceName("DejaVu Sans Mono");
    spaced.SetItalic(1);
    EXPECT_EQ(CWatermarkFont(spaced.ToCString()), spaced);

    EXPECT_TRUE(CWatermarkFont(std::string()).IsDefault());
    // The text ends after the colour, so the fields behind it keep their starting values: the
    // lowest weight, 100, and no face name.
    const CWatermarkFont shortText("255,");
    EXPECT_EQ(shortText.GetColor(), 255u);
    EXPECT_EQ(shortText.GetWeight(), 100);
    EXPECT_EQ(shortText.GetFaceName(), "");

    // A size that is no finite number ends the reading like any bad number.
    for (const char* text : {"255,0,nan,400,0,0,0,1Arial", "255,0,-inf,400,0,0,0,1Arial"}) {
        const CWatermarkFont bad(text);
        EXPECT_EQ(bad.GetTextSize(), 0.0) << text;
        // The fields after the bad size are well formed but are not read, so the weight is 100 and
        // not 400.
        EXPECT_EQ(bad.GetWeight(), 100) << text;
        EXPECT_EQ(bad.GetFaceName(), "") << text;
        EXPECT_EQ(bad.ToCString(), "255,0,0.000000,100,0,0,0,0") << text;
    }
}

TEST(WatermarkFontTest, TextFormIgnoresADecimalCommaLocale)
{
    // The font is built before the locale changes, so a difference can come from writing or
    // reading the text alone.
    const CWatermarkFont defaults = TextDefaultsFont();
    const DecimalCommaLocale comma;
    // A decimal comma would turn the size into 0,650000 and so add a field, shifting the weight
    // and everything after it.
    EXPECT_EQ(defaults.ToCString(), "16711679,0,0.650000,400,0,0,0,1Arial");
    EXPECT_EQ(CWatermarkFont("16711679,0,0.650000,400,0,0,0,1Arial"), defaults);
}

TEST(WatermarkFontTest, LogFontCarriesStylesAndCutsTheFace)
{
    CWatermarkFont font;
    font.SetWeight(700);
    font.SetUnderline(1);
    font.SetFaceName(std::string(40, 'x'));
    WatermarkLogFont log;
    // A preset height shows that GetLogFont overwrites the field instead of leaving it to the
    // caller.
    log.height = 99;
    font.GetLogFont(&log);
    EXPECT_EQ(log.height, 0);
    EXPECT_EQ(log.weight, 700);
    EXPECT_TRUE(log.underline);
    EXPECT_FALSE(log.italic);
    EXPECT_EQ(log.faceName.size(), 31u);
}

// A font request holds 31 UTF-16 units of the face: a name in another script
// is cut between characters, never inside one.
TEST(WatermarkFontTest, TheFaceIsCutBetweenCharacters)
{
    const auto han = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "\u5B57"; // three bytes, one unit
        return text;
    };
    // Counting bytes would fail in the first case: after "HGP", 31 bytes end inside the tenth
    // character. In the third, 30 letters and a surrogate pair make 32 units, and half a pair is
    // no character, so 30 remain.
    const struct {
        std::string face;
        std::string request;
    } cases[] = {
        {"HGP" + han(15), "HGP" + han(15)}, // 18 units in 48 bytes: whole
        {han(40), han(31)},
        {std::string(30, 'x') + "\U0001F600", std::string(30, 'x')}, // a pair is left out whole
        {std::string(40, 'x'), std::string(31, 'x')},
    };
    for (const auto& c : cases) {
        CWatermarkFont font;
        font.SetFaceName(c.face);
        WatermarkLogFont log;
        font.GetLogFont(&log);
        EXPECT_EQ(log.faceName, c.request);
    }
}

TEST(WatermarkInfoTest, DefaultsStatesAndComparisons)
{
    WatermarkInfo info;
    EXPECT_TRUE(info.IsDefault());
    EXPECT_FALSE(info.HasPlacement());
    info.SetNewDefaults();
    EXPECT_FALSE(info.IsDefault());
    EXPECT_EQ(info.name, "New Watermark");
    EXPECT_EQ(info.leftLogoWidth, 96);
    EXPECT_EQ(info.justification, 5);
    EXPECT_EQ(info.order, -1);

    // The state follows from guid and storedGuid: with no stored GUID the record is new, with
    // equal ones it is unchanged, with different ones it is changed.
    info.guid = "AB";
    EXPECT_TRUE(info.IsNew());
    info.MarkStored();
    EXPECT_FALSE(info.IsNew() || info.IsChanged() || info.IsRemoved());
    info.guid = "CD";
    EXPECT_TRUE(info.IsChanged());
    info.MarkRemoved();
    EXPECT_TRUE(info.IsRemoved());
    // MarkStored had left "AB" here; MarkRemoved carries the current GUID over.
    EXPECT_EQ(info.storedGuid, "CD");

    WatermarkInfo other = info;
    other.order = 7;
    EXPECT_NE(other, info);
    // SameExceptIdentity overlooks the order but not the name. SameAppearance overlooks the name
    // and scaleToFit too, but not tiling, which changes what is drawn.
    EXPECT_TRUE(other.SameExceptIdentity(info));
    other.name = "Other";
    EXPECT_FALSE(other.SameExceptIdentity(info));
    EXPECT_TRUE(other.SameAppearance(info));
    other.scaleToFit = 0;
    EXPECT_TRUE(other.SameAppearance(info));
    other.tile = 1;
    EXPECT_FALSE(other.SameAppearance(info));
}

TEST(WatermarkInfoTest, RowRoundTripReadsBackUnchanged)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.guid = "0123456789ABCDEF0123456789ABCDEF";
    info.text = "Two\r\nlines";
    info.leftLogoGuid = "11111111111111111111111111111111";
    info.leftLogoTransparent = 1;
    info.order = 4;
    CT_Watermark row;
    info.ToRecord(&row);
    EXPECT_EQ(row.TextFont.GetValue(), info.font.ToCString());

    WatermarkInfo back;
    back.FromRecord(row);
    // Reading a row marks the record as stored, so it is not taken for new or changed.
    EXPECT_EQ(back.storedGuid, back.guid);
    EXPECT_FALSE(back.IsNew() || back.IsChanged());
    // Equality includes the stored GUID, which info lacks until it is marked the same way.
    info.MarkStored();
    EXPECT_EQ(back, info);
}

// The seeds of the watermark fuzzer pass its check in the normal test run.
TEST(WatermarkFuzzCorpus, EveryInputPassesTheCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "watermark_record", &FuzzWatermarkRecord);
}
