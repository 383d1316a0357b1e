/*
 * Pins the general rules by which classes are bound to XML, using small classes made for the
 * purpose. Each class lists its fields once in Bind, and that one list drives both saving and
 * loading. The C++ type of a field decides whether it is required, optional or repeated. The first
 * tests cover whole documents: order, absence, errors and duplicates. The later ones call the
 * number and boolean parsers directly with edge cases, because message fields depend on the same
 * conversions.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/XmlBinding.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class Child : public BoundDocument<Child> {
public:
    // Names the element only when the object is saved as the root. As a field it takes the name
    // given to Field, so a Child is written as Extra or Item inside Sample.
    static constexpr std::string_view kElement = "Child";
    std::string Value;
    template <class B>
    void Bind(B& b)
    {
        b.Field("Value", Value);
    }
};

// One field of every kind.
class Sample : public BoundDocument<Sample> {
public:
    // Plain members are required on reading and always written. An optional or a unique_ptr may be
    // absent, and a vector may have no entries at all.
    static constexpr std::string_view kElement = "Sample";
    std::string Version;
    std::string Name;
    std::int32_t Count = 0;
    std::int64_t Size = 0;
    bool Flag = false;
    double Ratio = 0;
    std::optional<std::string> Note;
    std::optional<std::int32_t> Limit;
    std::vector<std::string> Tags;
    std::unique_ptr<Child> Extra;
    std::vector<std::unique_ptr<Child>> Items;

    // The order of these calls is the order of the elements in the output, so moving a line
    // changes the saved bytes. A vector is given the name of a single entry, which is repeated for
    // each one.
    template <class B>
    void Bind(B& b)
    {
        b.Attribute("Version", Version);
        b.Field("Name", Name);
        b.Field("Count", Count);
        b.Field("Size", Size);
        b.Field("Flag", Flag);
        b.Field("Ratio", Ratio);
        b.Field("Note", Note);
        b.Field("Limit", Limit);
        b.Field("Tag", Tags);
        b.Field("Extra", Extra);
        b.Field("Item", Items);
    }
};

// Declares no Bind of its own and still has to save, as a bare element.
class Empty : public BoundDocument<Empty> {
public:
    static constexpr std::string_view kElement = "Empty";
};

class OnlyText : public BoundDocument<OnlyText> {
public:
    static constexpr std::string_view kElement = "OnlyText";
    std::string Text;
    template <class B>
    void Bind(B& b)
    {
        b.Field("Text", Text);
    }
};

class OneInt : public BoundDocument<OneInt> {
public:
    static constexpr std::string_view kElement = "OneInt";
    // Starts at a value that parsing an empty text cannot give, so a result of 0 proves that the
    // field was really assigned.
    std::int32_t N = -99;
    template <class B>
    void Bind(B& b)
    {
        b.Field("N", N);
    }
};

// Empty elements are enough here, since the required check asks for presence and not for content.
const char* const kRequiredFields = "<Name/><Count/><Size/><Flag/><Ratio/>";

// Wraps the given fragment in a document that is otherwise complete, so any error must come from
// the fragment. The root is called S and not Sample because loading does not check the root's
// name.
std::string Bindings(const std::string& inner)
{
    return "<S Version=\"2\">" + std::string(kRequiredFields) + inner + "</S>";
}

} // namespace

TEST(XmlBinding, WritesEveryKindInFieldOrder)
{
    Sample s;
    s.Version = "2.0";
    s.Name = "a&b";
    s.Count = -7;
    s.Size = 5000000000LL;
    s.Flag = true;
    s.Ratio = 1.5;
    // Set but empty, which differs from unset: it is written as an empty element and must come
    // back as an empty string, while Limit stays without a value and writes nothing.
    s.Note = "";
    s.Tags = {"x", "y"};
    s.Extra = std::make_unique<Child>();
    s.Extra->Value = "e";
    s.Items.push_back(std::make_unique<Child>());
    s.Items.push_back(std::make_unique<Child>());
    s.Items[1]->Value = "2";
    const std::string xml = SaveElement(s);
    EXPECT_EQ(xml, "<Sample Version=\"2.0\"><Name>a&amp;b</Name><Count>-7</Count><Size>5000000000</Size>"
                   "<Flag>true</Flag><Ratio>1.500000</Ratio><Note></Note><Tag>x</Tag><Tag>y</Tag>"
                   "<Extra><Value>e</Value></Extra><Item><Value></Value></Item><Item><Value>2</Value></Item>"
                   "</Sample>");

    Sample back;
    LoadXmlFromString(xml, back);
    EXPECT_EQ(back.Version, "2.0");
    EXPECT_EQ(back.Name, "a&b");
    EXPECT_EQ(back.Count, -7);
    EXPECT_EQ(back.Size, 5000000000LL);
    EXPECT_TRUE(back.Flag);
    EXPECT_EQ(back.Ratio, 1.5);
    EXPECT_EQ(back.Note, std::optional<std::string>(""));
    EXPECT_FALSE(back.Limit);
    EXPECT_EQ(back.Tags, s.Tags);
    ASSERT_TRUE(back.Extra);
    EXPECT_EQ(back.Extra->Value, "e");
    ASSERT_EQ(back.Items.size(), 2u);
    EXPECT_EQ(back.Items[1]->Value, "2");
    EXPECT_EQ(SaveElement(back), xml);
}

TEST(XmlBinding, AbsentOptionalsAndEmptyListsWriteNothing)
{
    Sample s;
    EXPECT_EQ(SaveElement(s), "<Sample Version=\"\"><Name></Name><Count>0</Count><Size>0</Size><Flag>false</Flag>"
                              "<Ratio>0.000000</Ratio></Sample>");
    EXPECT_EQ(SaveElement(Empty()), "<Empty/>");
    EXPECT_EQ(SaveElement(OnlyText()), "<OnlyText><Text></Text></OnlyText>");
}

TEST(XmlBinding, MissingRequiredItemsNameWhatIsMissing)
{
    // Besides plain omissions, the rows show that an optional Extra must be complete once it is
    // present, that names are case-sensitive (name is not Name), and that a Name nested inside X
    // does not count because only direct children are searched.
    const struct {
        std::string xml;
        std::string message;
    } cases[] = {
        {"<S Version=\"1\"><Name/><Count/><Size/><Flag/></S>", "Document does not contain required node: Ratio"},
        {"<S><Name/><Count/><Size/><Flag/><Ratio/></S>", "Document does not contain required attribute: Version"},
        {Bindings("<Extra/>"), "Document does not contain required node: Value"},
        {"<S Version=\"1\"><name/><Count/><Size/><Flag/><Ratio/></S>", "Document does not contain required node: Name"},
        {"<S Version=\"1\"><X><Name/></X><Count/><Size/><Flag/><Ratio/></S>", "Document does not contain required node: Name"},
    };
    for (const auto& c : cases) {
        // A fresh object for each row keeps values from an earlier load from affecting the next
        // one.
        Sample s;
        try {
            LoadXmlFromString(c.xml, s);
            ADD_FAILURE() << "no exception for " << c.xml;
        } catch (const XMLBindingException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.xml;
        }
    }
}

TEST(XmlBinding, ReadsFirstOfDuplicatesAndIgnoresTheUnknown)
{
    Sample s;
    // For a single field the first match wins, so Count is 1 and not 2, while a vector collects
    // every match even with Zed in between. The Name inside Unknown is not considered.
    LoadXmlFromString("<AnyName Version=\"1\" other=\"x\">text<Name>first</Name><Unknown><Name>deep</Name></Unknown>"
                      "<Name>second</Name><Count>1</Count><Count>2</Count><Size/><Flag/><Ratio/>"
                      "<Note>n1</Note><Note>n2</Note><Item><Value>a</Value></Item><Zed/><Item><Value>b</Value></Item>"
                      "<Extra><Value>e1</Value></Extra><Extra><Value>e2</Value></Extra></AnyName>",
                      s);
    EXPECT_EQ(s.Name, "first");
    EXPECT_EQ(s.Count, 1);
    EXPECT_EQ(s.Note, std::optional<std::string>("n1"));
    ASSERT_EQ(s.Items.size(), 2u);
    EXPECT_EQ(s.Items[0]->Value, "a");
    EXPECT_EQ(s.Items[1]->Value, "b");
    EXPECT_EQ(s.Extra->Value, "e1");
    EXPECT_TRUE(s.Tags.empty());

    // Element text is taken untrimmed.
    OnlyText t;
    LoadXmlFromString("<x><Text> a b </Text></x>", t);
    EXPECT_EQ(t.Text, " a b ");
}

TEST(XmlBinding, IntegersFollowCRulesAndClampOutOfRange)
{
    // Parsing skips leading white space, takes an optional sign and the digits right after it, and
    // ignores the rest. Out-of-range values stop at the nearest limit: 4294967296 is 2^32, which
    // plain truncation to 32 bits would turn into 0, but the result is 2147483647. The lowest
    // 32-bit value is spelled -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit
    // int.
    const struct {
        const char* text;
        std::int32_t value32;
        std::int64_t value64;
    } cases[] = {
        {"", 0, 0},
        {"12abc", 12, 12},
        {"abc", 0, 0},
        {" \t\n-7", -7, -7},
        {"+5", 5, 5},
        {"- 5", 0, 0},
        {"007", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, 2147483648LL},
        {"-2147483648", -2147483647 - 1, -2147483648LL},
        {"-2147483649", -2147483647 - 1, -2147483649LL},
        {"4294967296", 2147483647, 4294967296LL},
        {"9223372036854775807", 2147483647, std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", 2147483647, std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", -2147483647 - 1, std::numeric_limits<std::int64_t>::min()},
        {"-99999999999999999999999", -2147483647 - 1, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseXmlInt(c.text), c.value32) << '"' << c.text << '"';
        EXPECT_EQ(ParseXmlInt64(c.text), c.value64) << '"' << c.text << '"';
    }

    OneInt empty;
    LoadXmlFromString("<x><N></N></x>", empty);
    EXPECT_EQ(empty.N, 0);
}

TEST(XmlBinding, BooleansAreTrueOnlyForExactTrue)
{
    EXPECT_TRUE(ParseXmlBool("true"));
    // Case, surrounding blanks and other common spellings all give false without an error, so an
    // empty Flag element also reads as false.
    for (const char* text : {"TRUE", "True", "1", " true", "true ", "yes", ""})
        EXPECT_FALSE(ParseXmlBool(text)) << text;
}

TEST(XmlBinding, RealsAreLocaleFreeAndNeverOverflow)
{
    // As with integers, leading blanks and trailing text are tolerated and a text without a number
    // gives 0. 1e-400 is smaller than any double can hold and becomes 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {" -2.25x", -2.25}, {"+.5", 0.5}, {"abc", 0.0}, {"", 0.0}, {"--1", 0.0},
        {"1e-400", 0.0}, {"0.000001", 0.000001}, {"3", 3.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseXmlReal(c.text), c.value) << c.text;
    EXPECT_EQ(ParseXmlReal("1e400"), HUGE_VAL);
    EXPECT_EQ(ParseXmlReal("-1e400"), -HUGE_VAL);
    // The same limits must hold without an exponent: a 1 with 400 zeros is 1e400 and overflows,
    // and the next text is 1e-401 and underflows to 0.
    EXPECT_EQ(ParseXmlReal(("1" + std::string(400, '0')).c_str()), HUGE_VAL);
    EXPECT_EQ(ParseXmlReal(("0." + std::string(400, '0') + "1").c_str()), 0.0);

    EXPECT_EQ(FormatXmlReal(1.5), "1.500000");
    // Six decimals are written, so this value rounds to zero but keeps its minus sign.
    EXPECT_EQ(FormatXmlReal(-0.0000004), "-0.000000");
    const std::string huge = FormatXmlReal(std::numeric_limits<double>::max());
    // The largest double is about 1.8e308, which has 309 digits before the point; the point and
    // six decimals add 7. As all the digits are written out, parsing gives back exactly the same
    // value.
    EXPECT_EQ(huge.size(), 309u + 7u);
    EXPECT_EQ(ParseXmlReal(huge), std::numeric_limits<double>::max());
}
