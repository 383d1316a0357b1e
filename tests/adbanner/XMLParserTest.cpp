/*
 * Parses small texts of the feed dialect and compares either the one-line dump of the tree or the
 * error's code and message, both gathered by ParseText. Tables hold the cases, and inputs too long
 * for a literal are built at run time. XMLParser is called directly where the character count,
 * reuse of a parser or ownership of the document matters. The last test leaves the parser aside
 * and drives the UTF-8 converter against a buffer it can inspect afterwards.
 */
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/XMLParser.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "tests/adbanner/XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using tulk::test::ParseOutcome;
using tulk::test::ParseText;

namespace {

struct TreeCase {
    const char* text;
    const char* tree;
};

struct ErrorCase {
    std::string text;
    int code;
    std::string message;
};

// The dialect's trees: the declaration skipped, raw element text where the
// last run wins and loses its leading blanks, decoded attribute values,
// namespaces, comments with the apostrophe pair, CDATA.
TEST(XMLParserTest, ReadsTheFeedDialect)
{
    // Longer than the tokenizer's limit for a single token, which cuts a run of 9999 characters to
    // three. Raw element text is read by another route and must come back whole.
    const std::string longText(20000, 'x');
    const TreeCase cases[] = {
        {R"(<?xml version="1.0" encoding="UTF-8"?><a/>)", "{a}"},
        {"<!--' note '-->", "{!\"note \"}"},
        {"<a y=2/>", "{a@y=2}"},
        {"<a y=2 />", "{a@y=2}"},
        {"< a >", "{a}"},
        {R"(<a v="say \"hi\"" w=a&amp;lt;b z=&amp;amp; u=x\=y/>)", "{a@v=say \"hi\"@w=a<b@z=&@u=x=y}"},
        {R"(<a v="two\\\\\ one\\x" q='x'/>)", "{a@v=two one\\x@q='x'}"},
        {"<a v=\"line\none\"/>", "{a@v=line\none}"},
        {"<a v=&lt;b&gt;&#65;&apos;&quot;/>", "{a@v=<b>&#65;'\"}"},
        {"<a>  Hello <b/> World  </a>", "{a=\"World  \"{b}}"},
        {"<a>&amp;lt; \\x</a>", "{a=\"&amp;lt; \\x\"}"},
        {"<p:a xmlns:p=urn:x></p:a>", "{a[p|urn:x]#p=urn:x}"},
        {"<p:a xmlns:p=u><p:b/></p:a>", "{a[p|u]#p=u{b[p|u]}}"},
        {"<a xmlns=u/>", "{a@xmlns=u}"},
        {"<a><b>", "{a{b}}"},
        {"<a>tail", "{a=\"tail\"}"},
        {"<a><![CDATA[ x<y ]]></a>", "{a{XMLcDataNode!\"x<y \"}}"},
        {"<a/><b/>", "{a,b}"},
        {"before<a/>", "\"before\"{a}"},
        {"", ""},
    };
    // The message is compared first, so a text that fails to parse shows the parser's reason as
    // well as the missing tree.
    for (const TreeCase& c : cases) {
        const ParseOutcome outcome = ParseText(c.text);
        EXPECT_EQ(outcome.message, "") << c.text;
        EXPECT_EQ(outcome.tree, c.tree) << c.text;
    }
    EXPECT_EQ(ParseText("<a>" + longText + "</a>").tree, "{a=\"" + longText + "\"}");
}

// Every message of the error table, with its code.
TEST(XMLParserTest, ReportsEachSyntaxErrorWithItsCodeAndText)
{
    // Over the token limit, so the name is cut to "nnn" and the reading position stays put. The
    // same three letters are then read again as an attribute name, which is why they appear twice
    // in the message.
    const std::string longName(10000, 'n');
    // A last token with no delimiter after it is not passed. In "<a b=1" the 1 is therefore read
    // again as an attribute name and gives code 8, while the blank in "<a b=1 " lets the parser go
    // on and miss the closing delimiter, code 5.
    const ErrorCase cases[] = {
        {"<!DOCTYPE html>", 5, "Found <!DOCTYPE This is an HTML File"},
        {"<!doctype x>", 5, "Found <!doctype This is an HTML File"},
        {"<!-- note -->", 8, "Element: !-- Token: = is missing after attribute name: note"},
        {"<p:a></p:a>", 14, "No namespaceUri defined for: p"},
        {"<p:a xmlns:p=u></q:a>", 5, "</q:a> does not match: <p: a>"},
        {"<p:a xmlns:p=u></a>", 5, "</> does not match: <a>"},
        {"<a></b>", 5, "</b> does not match: <a>"},
        {"<a></a x>", 5, "After: </a expected >, found: x"},
        {"</x>", 5, "</x> does not match: <>"},
        {"<a b>", 8, "Element: a Token: = is missing after attribute name: b"},
        {"<a b=1 ", 5, "Missing end delimeter for: a"},
        {"<a b=1", 8, "Element: a Token: = is missing after attribute name: 1"},
        {"<" + longName + ">", 8, "Element: nnn Token: = is missing after attribute name: nnn"},
        {"<!--' open", 5, "After: open expected '--> , found: "},
        {"<a><![CDATA[ open", 5, "After: open expected ]]> , found: "},
    };
    for (const ErrorCase& c : cases) {
        const ParseOutcome outcome = ParseText(c.text);
        EXPECT_EQ(outcome.code, c.code) << c.text;
        EXPECT_EQ(outcome.message, c.message) << c.text;
    }
}

// Input that would read for ever or without bound ends with an error; the
// partly built document goes with it (the sanitizer run sees a leak).
TEST(XMLParserTest, EndsOnInputThatNeverEnds)
{
    // Far more open tags than the depth limit, so the parser has to stop by its own count and not
    // by running out of stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const ErrorCase cases[] = {
        {"<a b=\"no end", 5, "Missing end quote for attribute: b"},
        {"<a b=\"no end\\\"", 5, "Missing end quote for attribute: b"},
        {"<a>x\\<b</a>", 5, "Escaped < in the text of: a"},
        {"<?xml version", 5, "Missing end delimeter for: ?xml"},
        {deep, 5, "Elements nested deeper than 256 levels at: a"},
    };
    // Failure output shows 40 characters at most, since the nested case alone is 300000 characters
    // long.
    for (const ErrorCase& c : cases) {
        const ParseOutcome outcome = ParseText(c.text);
        EXPECT_EQ(outcome.code, c.code) << c.text.substr(0, 40);
        EXPECT_EQ(outcome.message, c.message) << c.text.substr(0, 40);
    }
    // Up to the limit nesting is fine.
    std::string allowed;
    // One element short of the limit. The missing end tags are no error in this dialect, as
    // "<a><b>" parses too, so code 0 here speaks for the depth alone.
    for (int i = 0; i < XMLParser::kMaxDepth - 1; ++i)
        allowed += "<a>";
    EXPECT_EQ(ParseText(allowed).code, 0);
}

// 256 KiB of the usual shapes, and of one run no delimiter ends.
TEST(XMLParserTest, ReadsLargeInputs)
{
    std::string feed = "<feed>";
    while (feed.size() < 256 * 1024)
        feed += "<item id=\"42\" url=http://example.test/x.jpg><!--' c '-->text</item>";
    feed += "</feed>";
    const ParseOutcome outcome = ParseText(feed);
    EXPECT_EQ(outcome.code, 0);
    // Runs past the first complete item into the start of the second, so it also covers the step
    // from one sibling to the next.
    const std::string first = "{feed{item@id=42@url=http://example.test/x.jpg=\"text\"{!\"c \"},item@";
    EXPECT_EQ(outcome.tree.substr(0, first.size()), first);

    // One raw text, then delimiters with no element around them, then a quoted value that is never
    // closed. Only the last is an error.
    EXPECT_EQ(ParseText("<a>" + std::string(256 * 1024, 'x') + "</a>").code, 0);
    EXPECT_EQ(ParseText(std::string(256 * 1024, '=')).code, 0);
    EXPECT_EQ(ParseText("<a b=\"" + std::string(256 * 1024, '\\')).code, 5);
}

TEST(XMLParserTest, NegativeCountIsALengthErrorAndMakesNoDocument)
{
    // One parser serves the whole test, so the calls after the exception also show that the failed
    // call left it usable.
    XMLParser parser;
    const char16_t text[] = u"<a/>";
    EXPECT_THROW(parser.parse(text, -1), std::length_error);
    // The parser serves further documents, each a new one.
    const std::unique_ptr<DOMDocument> first(parser.parse(text, 4));
    // The first document is still alive here, so a different address means a new object and not
    // reused memory.
    const std::unique_ptr<DOMDocument> second(parser.parse(text, 4));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(tulk::test::Dump(second.get()), "{a}");
    // Only the count given is read.
    const std::unique_ptr<DOMDocument> cut(parser.parse(u"<a/><b/>", 4));
    EXPECT_EQ(tulk::test::Dump(cut.get()), "{a}");
}

// The capacity counts UTF-16 units, and the result is the number of units written or -1. The units
// are compared on failure too: "AB\xF8" gives -1 with A and B already in the buffer.
struct ConversionCase {
    std::string bytes;
    std::int32_t capacity;
    std::int32_t result;
    bool bom;
    std::u16string units;
};

TEST(Utf8ToUtf16Test, ConvertsAsTheFeedsWereWritten)
{
    // The converter is lenient in places: C0 80 becomes one zero unit and ED A0 80 the lone
    // surrogate D800. A four-byte character needs two units, so the same bytes give 2 with room
    // for four and -1 with room for one. A byte order mark is dropped only at the start.
    const ConversionCase cases[] = {
        {"\xEF\xBB\xBF" "A", 4, 1, true, u"A"},
        {"A\xEF\xBB\xBF", 4, 2, false, u"A\uFEFF"},
        {std::string("\xC0\x80", 2), 2, 1, false, std::u16string(1, u'\0')},
        {"\xE2\x82\xAC", 3, 1, false, u"\u20AC"},
        {"\xED\xA0\x80", 3, 1, false, std::u16string(1, char16_t(0xD800))},
        {"\xF0\x9F\x98\x80", 4, 2, false, u"\U0001F600"},
        {"\xF0\x9F\x98\x80", 1, -1, false, u""},
        {"\xF8", 1, -1, false, u""},
        {"\x80", 1, -1, false, u""},
        {"AB\xF8", 3, -1, false, u"AB"},
        {"\xC3", 1, -1, false, u""},
        {"\xC3" "A", 2, -1, false, u""},
        {"\xF4\x90\x80\x80", 4, -1, false, u""},
        {"\xEF\xBB", 2, -1, false, u""},
        {"A", 0, -1, false, u""},
        {"", 0, 0, false, u""},
    };
    for (const ConversionCase& c : cases) {
        // One unit more than the converter is told about, so that the unit after the last one
        // written exists even when the capacity is used up or is 0.
        std::vector<char16_t> out(static_cast<std::size_t>(c.capacity) + 1, u'#');
        // Starts as the opposite of the expected flag, so the converter has to set it in each
        // case, failures included.
        bool bom = !c.bom;
        const std::int32_t result = Utf8ToUtf16(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()),
                                                out.data(), c.capacity, bom);
        EXPECT_EQ(result, c.result) << c.bytes;
        EXPECT_EQ(bom, c.bom) << c.bytes;
        EXPECT_EQ(std::u16string(out.data(), c.units.size()), c.units) << c.bytes;
        // No terminating zero: the unit after the last one written is untouched.
        if (result >= 0) {
            EXPECT_EQ(out[static_cast<std::size_t>(result)], u'#') << c.bytes;
        }
    }
}

} // namespace
