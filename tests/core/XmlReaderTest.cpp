/*
 * Feeds XML text to XmlReader, directly and through the LoadXml functions, and checks the
 * resulting tree, the error texts and the limits on depth, size and entity growth. Direct tests
 * call Parse with one or more blocks, flag the end of input with the last argument, then look at
 * GetRoot or GetErrorText. The document tests pass a ProbeNode, which records what Read receives
 * and can write its values out again. ErrorOf loads a text that should fail and returns the
 * message, so refusals can be compared as strings.
 */
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlElement.h"
#include "core/xml/XmlReader.h"
#include "core/xml/XmlWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Collects the text of the direct children called name, in document order; deeper descendants with
// the same name are not included.
std::vector<std::string> Texts(const XmlElement& e, const char* name)
{
    std::vector<std::string> texts;
    for (const XmlElement& child : e.GetChildren(name))
        texts.emplace_back(child.GetText());
    return texts;
}

// Records what the bridge hands it: the root's name and its "v" children.
struct ProbeNode : SerializableXMLNode {
    void Read(const XmlElement& e) override
    {
        readCalls++;
        rootName = e.GetName();
        values = Texts(e, "v");
        // Thrown only after the call and its data are recorded, so a test can tell a failure
        // inside Read from a parse error that never reached it.
        if (throwOnRead)
            throw XMLBindingException("Document does not contain required node: x");
    }
    void Write(XmlWriter& w) const override
    {
        w.StartElement("probe");
        for (const auto& v : values) {
            w.StartElement("v");
            w.WriteText(v);
            w.EndElement();
        }
        w.EndElement();
    }
    int readCalls = 0;
    bool throwOnRead = false;
    std::string rootName;
    std::vector<std::string> values;
};

// Returns the loader's message, or "no error" if loading succeeds. It also checks that Read was
// not called, because a document that fails to parse must not reach the node half read.
std::string ErrorOf(const std::string& text)
{
    ProbeNode node;
    try {
        LoadXmlFromString(text, node);
    } catch (const XMLBindingException& e) {
        EXPECT_EQ(node.readCalls, 0);
        return std::string(e.what());
    }
    return "no error";
}

// Builds depth elements inside each other, so Nested(2) gives <a><a></a></a>.
std::string Nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

} // namespace

TEST(XmlReader, BuildsTreeWithTextAttributesAndChildrenInOrder)
{
    // The root's own text comes in two pieces around its children, " lead " and "tail", which must
    // join to " lead tail". The b inside the second c is there to show that lookups stay on one
    // level.
    const std::string xml = "<root id=\"r1\"> lead <b>1</b><c>x</c><b>2</b>tail"
                            "<c><b>grandchild</b></c><b k=\"&amp;&lt;\">3</b></root>";
    XmlReader reader;
    ASSERT_TRUE(reader.Parse(xml.data(), xml.size(), true));
    const XmlElement* root = reader.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_EQ(root->GetText(), " lead tail");
    EXPECT_EQ(Texts(*root, "b"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(root->GetFirstChild("b")->GetText(), "1");
    EXPECT_EQ(root->GetFirstChild("B"), nullptr);
    EXPECT_TRUE(root->GetChildren("missing").empty());
    std::string value;
    EXPECT_TRUE(root->GetAttribute("id", value));
    EXPECT_EQ(value, "r1");
    EXPECT_FALSE(root->GetAttribute("nope", value));
    std::string k;
    // Index 2 is the b holding "3"; if the grandchild were counted, this would land on the wrong
    // element and k would be missing.
    const XmlElement& third = *std::next(root->GetChildren("b").begin(), 2);
    EXPECT_TRUE(third.GetAttribute("k", k));
    EXPECT_EQ(k, "&<");
}

TEST(XmlReader, SameTreeWhateverTheBlockSize)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><m><t a=\"\xC3\xA9\">x&amp;y \xE2\x82\xAC</t><t/></m>";
    // Block sizes run from one byte to the whole text, so a cut falls inside tags, inside &amp;
    // and between the bytes of the two- and three-byte characters.
    for (std::size_t chunk = 1; chunk <= xml.size(); ++chunk) {
        XmlReader reader;
        for (std::size_t at = 0; at < xml.size(); at += chunk)
            ASSERT_TRUE(reader.Parse(xml.data() + at, std::min(chunk, xml.size() - at), false)) << chunk;
        // None of the blocks was flagged as final, so this empty call is what ends the document.
        ASSERT_TRUE(reader.Parse("", 0, true)) << chunk;
        EXPECT_EQ(Texts(*reader.GetRoot(), "t"), (std::vector<std::string>{"x&y \xE2\x82\xAC", ""})) << chunk;
    }
}

TEST(XmlReader, DeclaredLatin1ArrivesAsUtf8)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>caf\xE9</t>";
    XmlReader reader;
    ASSERT_TRUE(reader.Parse(xml.data(), xml.size(), true)) << reader.GetErrorText();
    EXPECT_EQ(reader.GetRoot()->GetText(), "caf\xC3\xA9");
}

TEST(XmlReader, ReportsParseErrorsWithPosition)
{
    EXPECT_EQ(ErrorOf("<a>\n<b></a>"), "Parse error at line 2, col 5: mismatched tag");
    EXPECT_EQ(ErrorOf(""), "Parse error at line 1, col 0: no element found");
    EXPECT_EQ(ErrorOf("<a>"), "Parse error at line 1, col 3: no element found");
}

TEST(XmlReader, RefusesDeepNesting)
{
    XmlReader ok;
    // Exactly kMaxDepth levels must still be accepted; one more is refused below, which pins both
    // sides of the limit.
    const std::string deepest = Nested(XmlReader::kMaxDepth);
    EXPECT_TRUE(ok.Parse(deepest.data(), deepest.size(), true)) << ok.GetErrorText();

    EXPECT_NE(ErrorOf(Nested(XmlReader::kMaxDepth + 1)).find(": document nested too deeply"), std::string::npos);
    EXPECT_NE(ErrorOf(Nested(200000)).find(": document nested too deeply"), std::string::npos);
}

TEST(XmlReader, RefusesOversizedDocuments)
{
    // Too many bytes: refused before expat sees them, also when fed in blocks.
    const std::string big = "<a>" + std::string(XmlReader::kMaxDocumentBytes, 'x') + "</a>";
    // The tags add 7 bytes to kMaxDocumentBytes of text, so the document is just over the limit.
    EXPECT_NE(ErrorOf(big).find(": document too large"), std::string::npos);
    XmlReader blocks;
    bool ok = true;
    // Stops at the first refused block, which must come before the text runs out.
    for (std::size_t at = 0; ok && at < big.size(); at += 1 << 20)
        ok = blocks.Parse(big.data() + at, std::min<std::size_t>(1 << 20, big.size() - at), false);
    EXPECT_FALSE(ok);
    // A refusal is final: a later empty closing call still fails and the original error text
    // remains.
    EXPECT_FALSE(blocks.Parse("", 0, true));
    EXPECT_NE(blocks.GetErrorText().find(": document too large"), std::string::npos);

    // Within the byte limit, but a tree of millions of tiny elements.
    std::string tiny = "<a>";
    // Each step adds 4 bytes and the loop ends at most 13 bytes below the limit, so with the
    // closing tag the text stays within it. The refusal must therefore come from the number of
    // elements, not from the byte count.
    while (tiny.size() < XmlReader::kMaxDocumentBytes - 16)
        tiny += "<b/>";
    tiny += "</a>";
    EXPECT_NE(ErrorOf(tiny).find(": document too large"), std::string::npos);
}

// Nested entities that would grow 600 bytes to gigabytes of text, in a
// line-end-heavy form that reaches the reader as millions of pieces.
TEST(XmlReader, RefusesEntitiesThatMultiplyTheText)
{
    // Entity a holds 130 characters. Each entity from b to i repeats the one before it ten times,
    // so &i; stands for 10^8 copies of a, about 13 billion characters.
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"a" + std::string(120, '\r') + "aaaaaaaaa\">";
    for (char name = 'b'; name <= 'i'; ++name) {
        doc += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            doc += std::string("&") + static_cast<char>(name - 1) + ";";
        doc += "\">";
    }
    doc += "]><m>&i;</m>";
    XmlReader reader;
    EXPECT_FALSE(reader.Parse(doc.data(), doc.size(), true));
    EXPECT_NE(reader.GetErrorText().find("amplification"), std::string::npos) << reader.GetErrorText();
    ASSERT_TRUE(reader.GetRoot());
    // The tree built before the refusal remains readable, so its size shows how far expansion got
    // before it was stopped.
    EXPECT_LE(reader.GetRoot()->GetText().size(), 2 * XmlReader::kMaxEntityExpansionBytes);

    // A few declared entities used as such are still read.
    XmlReader small;
    const std::string fine = "<!DOCTYPE m [<!ENTITY n \"name\">]><m>&n; &n;</m>";
    ASSERT_TRUE(small.Parse(fine.data(), fine.size(), true)) << small.GetErrorText();
    EXPECT_EQ(small.GetRoot()->GetText(), "name name");
}

TEST(XmlReader, RefusesDocumentTypesWhenAsked)
{
    // The declaration names an external entity, but the refusal is expected for the document type
    // itself, before any question of resolving &n;.
    const std::string declared = "<!DOCTYPE m [<!ENTITY n SYSTEM \"file:///etc/hostname\">]><m>&n;</m>";
    XmlReader refusing;
    refusing.RefuseDocumentTypes();
    EXPECT_FALSE(refusing.Parse(declared.data(), declared.size(), true));
    EXPECT_NE(refusing.GetErrorText().find("document type declaration refused"), std::string::npos);

    XmlReader plain;
    plain.RefuseDocumentTypes();
    // 16 is the exact length of the literal: 3 for <m>, 9 for the content and 4 for </m>.
    ASSERT_TRUE(plain.Parse("<m>a &amp; b</m>", 16, true)) << "the predefined entities stay";
    EXPECT_EQ(plain.GetRoot()->GetText(), "a & b");
}

TEST(XmlDocument, LoadsRootIntoNodeAndPassesItsErrorsOn)
{
    ProbeNode node;
    LoadXmlFromString("<anything><v>1</v><w>0</w><v>2</v></anything>", node);
    EXPECT_EQ(node.rootName, "anything");
    EXPECT_EQ(node.values, (std::vector<std::string>{"1", "2"}));

    ProbeNode refusing;
    // An exception from Read itself must reach the caller with its own message, without the
    // position prefix that parse errors get.
    refusing.throwOnRead = true;
    try {
        LoadXmlFromString("<a/>", refusing);
        FAIL() << "no exception";
    } catch (const XMLBindingException& e) {
        EXPECT_EQ(std::string(e.what()), "Document does not contain required node: x");
    }
}

TEST(XmlDocument, SavesDeclarationAndElement)
{
    ProbeNode node;
    // One value needs escaping and one is empty; the empty one must still come back as an element,
    // or the two lists would differ in length.
    node.values = {"a<b", ""};
    std::string text;
    SaveXmlToString(node, text);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><probe><v>a&lt;b</v><v></v></probe>");
    ProbeNode back;
    LoadXmlFromString(text, back);
    EXPECT_EQ(back.values, node.values);
}

TEST(XmlDocument, LoadsFilesInBlocks)
{
    tulk::test::TempHome home(false);
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before its path is returned to the loader.
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(home.path() / name, std::ios::binary) << content;
        return (home.path() / name).string();
    };

    ProbeNode missing;
    try {
        LoadXmlFromFile((home.path() / "none.xml").string(), missing);
        FAIL() << "no exception";
    } catch (const XMLBindingException& e) {
        EXPECT_EQ(std::string(e.what()), "File not found");
    }

    // Exactly two blocks long, then one byte longer.
    for (std::size_t size : {std::size_t{4096}, std::size_t{4097}}) {
        std::string xml = "<r><v>";
        // The 6 bytes of opening tags, size - 16 letters and 8 bytes of closing tags make size -
        // 2; resize then adds two trailing spaces. For 4096 the value is 4080 letters long.
        xml += std::string(size - xml.size() - 10, 'z');
        xml += "</v></r>";
        xml.resize(size, ' ');
        ASSERT_EQ(xml.size(), size);
        ProbeNode node;
        LoadXmlFromFile(write("doc.xml", xml), node);
        ASSERT_EQ(node.values.size(), 1u);
        EXPECT_EQ(node.values[0].size(), size - 16);
    }

    ProbeNode broken;
    // The leading spaces push the faulty markup past the first 2048 bytes, so the error only shows
    // up in a later block.
    EXPECT_THROW(LoadXmlFromFile(write("bad.xml", std::string(3000, ' ') + "<r><v></r>"), broken), XMLBindingException);
    EXPECT_EQ(broken.readCalls, 0);
}
