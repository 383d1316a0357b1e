/*
 * Checks the exact bytes XmlWriter produces and that XmlReader can read them back. Tests open
 * elements, add attributes before any content, write text and close the elements, then compare the
 * buffer through Written. RoundTrip does the same for a single value, placed both in an attribute
 * and in text, and parses the result at once. The remaining tests cover escaping, characters that
 * XML does not allow, buffer growth and calls made out of order.
 */
#include "core/xml/XmlElement.h"
#include "core/xml/XmlReader.h"
#include "core/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Copies by length, so the result does not depend on a terminating zero in the buffer.
std::string Written(const XmlWriter& w)
{
    return std::string(w.GetData(), w.GetLength());
}

// Writes <r a="value">value</r> and parses it back.
struct RoundTrip {
    explicit RoundTrip(const std::string& value)
    {
        XmlWriter w;
        w.WriteDeclaration();
        w.StartElement("r");
        w.WriteAttribute("a", value);
        w.WriteText(value);
        w.EndElement();
        xml = Written(w);
        // Only records the outcome, since a constructor cannot return one; tests must check parsed
        // before they use the reader's root.
        parsed = reader.Parse(xml.data(), xml.size(), true);
    }
    std::string xml;
    XmlReader reader;
    bool parsed = false;
};

} // namespace

TEST(XmlWriter, WritesCompactDocument)
{
    XmlWriter w;
    w.WriteDeclaration();
    w.StartElement("message");
    w.StartElement("Empty");
    w.WriteAttribute("Id", "7");
    w.WriteAttribute("Kind", "x y");
    w.EndElement();
    w.StartElement("Name");
    // Even empty text closes the start tag, which is why Name comes out as <Name></Name> while
    // Empty, which gets no text call, ends in />.
    w.WriteText("");
    w.EndElement();
    w.StartElement("Text");
    w.WriteText("hi");
    w.EndElement();
    w.EndElement();
    EXPECT_EQ(Written(w), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><Empty Id=\"7\" Kind=\"x y\"/>"
                          "<Name></Name><Text>hi</Text></message>");
}

TEST(XmlWriter, EscapesMarkupButNotApostrophe)
{
    XmlWriter w;
    w.StartElement("t");
    // Attribute values are put in double quotes, so an apostrophe cannot end one and may stay as
    // it is.
    w.WriteAttribute("v", "a\"b&c<d>e'f");
    w.WriteText("a\"b&c<d>e'f");
    w.EndElement();
    EXPECT_EQ(Written(w), "<t v=\"a&quot;b&amp;c&lt;d&gt;e'f\">a&quot;b&amp;c&lt;d&gt;e'f</t>");
}

TEST(XmlWriter, KeepsUtf8AsWritten)
{
    XmlWriter w;
    w.StartElement("t");
    w.WriteText("\xC3\xA9"); // é once, not re-encoded
    w.EndElement();
    EXPECT_EQ(Written(w), "<t>\xC3\xA9</t>");
}

TEST(XmlWriter, LeavesOutWhatXmlCannotCarry)
{
    // Disallowed characters are dropped, while bytes that are not valid UTF-8 become U+FFFD. Tab
    // and line feed are written as references only in attributes, where a parser would turn them
    // into spaces; a carriage return needs one in both places, because parsers normalize it to a
    // line feed.
    const struct {
        std::string in;
        std::string text;      // as written inside an element
        std::string attribute; // as written inside an attribute value
    } cases[] = {
        {std::string("a\0b", 3), "ab", "ab"},
        {"a\x01\x08\x0B\x0C\x1F" "b", "ab", "ab"},
        {"a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},             // not UTF-8
        {"a\xC3", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},                           // cut sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz", "xyz"},                          // U+FFFE, U+FFFF
        {"\xF4\x8F\xBF\xBD\xC2\x85", "\xF4\x8F\xBF\xBD\xC2\x85", "\xF4\x8F\xBF\xBD\xC2\x85"}, // allowed
    };
    for (const auto& c : cases) {
        XmlWriter w;
        w.StartElement("t");
        w.WriteAttribute("v", c.in);
        w.WriteText(c.in);
        w.EndElement();
        EXPECT_EQ(Written(w), "<t v=\"" + c.attribute + "\">" + c.text + "</t>") << c.in;
    }
}

TEST(XmlWriter, EverythingWrittenParsesAgain)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string value(random() % 40, '\0');
        for (char& ch : value)
            ch = static_cast<char>(random() % 256);
        // Values are 0 to 39 arbitrary bytes, including zeros and broken UTF-8. Only parsing is
        // checked, since such bytes may be dropped or replaced on the way.
        RoundTrip trip(value);
        ASSERT_TRUE(trip.parsed) << trip.reader.GetErrorText();
    }
}

TEST(XmlWriter, ValidTextComesBackUnchanged)
{
    // Holds just characters XML can carry, so equality is required here. The \r\n pair and the
    // final \r survive only because they are written as references.
    const std::string value = "line1\r\nline2\ttab \"q\" & <x> 'a' \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \r";
    RoundTrip trip(value);
    ASSERT_TRUE(trip.parsed) << trip.reader.GetErrorText();
    std::string attribute;
    ASSERT_TRUE(trip.reader.GetRoot()->GetAttribute("a", attribute));
    EXPECT_EQ(attribute, value);
    EXPECT_EQ(trip.reader.GetRoot()->GetText(), value);
}

TEST(XmlWriter, GrowsBufferByTheDoublingRule)
{
    XmlWriter w;
    EXPECT_EQ(w.GetCapacity(), 2048u);
    const std::string big(3000, 'a');
    w.WriteText(big);
    // 10096 is twice the sum of the old capacity and the new text: 2 * (2048 + 3000).
    EXPECT_EQ(w.GetCapacity(), 10096u);
    EXPECT_EQ(Written(w), big);

    XmlWriter many;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        many.StartElement("e");
        many.WriteText(std::to_string(i));
        many.EndElement();
        expected += "<e>" + std::to_string(i) + "</e>";
    }
    EXPECT_EQ(Written(many), expected);
    // Strictly greater: the buffer keeps at least one spare byte after its content.
    EXPECT_GT(many.GetCapacity(), many.GetLength());
}

TEST(XmlWriter, IgnoresMisplacedAttributeAndExtraEnd)
{
    XmlWriter w;
    w.StartElement("t");
    w.WriteText("x");
    // The text has already closed the start tag, so there is no place left for an attribute and
    // the call must write nothing. The second EndElement has no open element to close and is
    // ignored as well.
    w.WriteAttribute("late", "1");
    w.EndElement();
    w.EndElement();
    EXPECT_EQ(Written(w), "<t>x</t>");
}
