/*
 * Parses short documents, writes them back and compares the text exactly, blanks and line ends
 * included. Parse hands over an owned document and Written turns a node of it into UTF-8 through a
 * string stream. Nodes built by hand cover forms the parser does not produce.
 */
#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMComment.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMElement.h"
#include "adbanner/xml/XMLParser.h"
#include "tests/adbanner/XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using tulk::test::Utf8;
using tulk::test::Wide;

namespace {

// The indent is the number of tabs before the outermost tag and matters only when pretty is set.
std::string Written(DOMNode* node, bool pretty, std::int32_t indent = 0)
{
    XMLParser parser;
    std::basic_ostringstream<char16_t> stream;
    parser.write(stream, indent, pretty, node);
    return Utf8(stream.str());
}

// The caller owns the document. A syntax error leaves as the exception the parser throws, so the
// texts here must be well formed for the dialect.
std::unique_ptr<DOMDocument> Parse(const std::string& text)
{
    const std::u16string wide = Wide(text);
    XMLParser parser;
    return std::unique_ptr<DOMDocument>(parser.parse(wide.data(), static_cast<std::int32_t>(wide.size())));
}

struct WriteCase {
    const char* text;
    bool pretty;
    const char* written;
};

TEST(XMLWriterTest, WritesTheDialectsForms)
{
    // Not every form survives: text beside a child element is dropped, and of two attributes with
    // one name the first stays. A namespace declaration the parent already made is not repeated.
    // Attribute values were decoded on reading and only the double quote is escaped again, while
    // element text was kept raw, so x&lt; returns unchanged.
    const WriteCase cases[] = {
        {"<a/>", true, "<a  />\n"},
        {"<a/>", false, "<a  />"},
        {"<a x=1><b/></a>", true, "<a x=\"1\" >\n\t<b  />\n</a>\n"},
        {"<a x=1 y=2><b/></a>", false, "<a x=\"1\" y=\"2\" ><b  /></a>"},
        {"<title>Hi</title>", false, "<title  >Hi</title>"},
        {"<a>v<b/></a>", false, "<a  ><b  /></a>"},
        {"<!--' note '-->", false, "<!--' note  '-->\n"},
        {"<a><!--' n '--></a>", true, "<a  >\n\t<!--' n  '-->\n</a>\n"},
        {"<a><![CDATA[ d ]]></a>", false, "<a  ><![CDATA[ d  ]]></a>"},
        {"<a><![CDATA[ d ]]></a>", true, "<a  >\n\t<![CDATA[ d  ]]>\n</a>\n"},
        {"<p:a xmlns:p=u><p:b xmlns:p=u/></p:a>", false, "<p:a xmlns:p=\"u\"  ><p:b  /></p:a>"},
        {"<a v='&lt;&amp;\\\"'>x&lt;</a>", false, "<a v=\"'<&\\\"'\" >x&lt;</a>"},
        {"<a x=1 x=2/>", false, "<a x=\"1\" />"},
        {"<a/><b/>", true, "<a  />\n<b  />\n"},
    };
    for (const WriteCase& c : cases) {
        const auto document = Parse(c.text);
        EXPECT_EQ(Written(document.get(), c.pretty), c.written) << c.text;
    }
}

TEST(XMLWriterTest, IndentsNestedTagsAndSkipsOtherNodes)
{
    const auto document = Parse("<a><b><c/></b></a>");
    EXPECT_EQ(Written(document.get(), true, 1), "\t<a  >\n\t\t<b  >\n\t\t\t<c  />\n\t\t</b>\n\t</a>\n");
    EXPECT_EQ(Written(document.get(), false, 3), "<a  ><b  ><c  /></b></a>");
    DOMAttr attribute;
    EXPECT_EQ(Written(&attribute, true), "");
    // The name alone makes this element come out as a CDATA section. It gets no blank before the
    // end mark, unlike a parsed section, whose value "d " is written with two.
    DOMElement cdata;
    cdata.setNodeName(u"![CDATA[");
    cdata.setNodeValue(u"raw");
    EXPECT_EQ(Written(&cdata, false), "<![CDATA[ raw]]>");
}

// A comment gains one trailing blank each time it is written and read back.
TEST(XMLWriterTest, CommentsGrowABlankPerRoundTrip)
{
    auto document = Parse("<!--' note '-->");
    EXPECT_EQ(Utf8(document->getFirstChild()->getNodeValue()), "note ");
    // The old document is still alive while it is written; the assignment frees it only after the
    // new one has been parsed.
    document = Parse(Written(document.get(), false));
    EXPECT_EQ(Utf8(document->getFirstChild()->getNodeValue()), "note  ");
}

} // namespace
