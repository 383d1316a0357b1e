/*
 * Turns a parsed tree into one line of text, so that tests can compare whole trees as strings.
 * ParseText widens the input, parses it and dumps the result, or catches the parser's error and
 * keeps its code and message. Dump and Children call each other to walk down the tree, and names
 * and values pass through Text on the way.
 */
#include "tests/adbanner/XmlTestHelpers.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/XMLParser.h"

#include <memory>

namespace tulk::test {

namespace {

// A null string shows as (null), so a dump tells it apart from an empty one.
std::string Text(const char16_t* text)
{
    return Utf8(text ? std::u16string_view(text) : std::u16string_view(u"(null)"));
}

std::string Stored(const DOMNamedNodeMap& map, char mark)
{
    std::string out;
    for (std::uint32_t i = 0; i < map.getStoredCount(); ++i) {
        const DOMNode* node = map.item(i);
        out += mark + Text(node->getNodeName()) + "=" + Text(node->getNodeValue());
    }
    return out;
}

std::string Children(const DOMNode* node)
{
    std::string out;
    // A childless node gets no braces at all, which keeps {a} distinct from an element with
    // content.
    if (!node->getFirstChild())
        return out;
    out += "{";
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        out += (child == node->getFirstChild() ? "" : ",") + Dump(child);
    return out + "}";
}

} // namespace

std::u16string Wide(std::string_view utf8)
{
    return utf8ToWide(utf8);
}

std::string Utf8(std::u16string_view wide)
{
    return wideToUtf8(wide);
}

std::string Dump(const DOMNode* node)
{
    const std::string value = Text(node->getNodeValue());
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        // The namespace declarations are reached through DOMNodeVirtual, so an element node has to
        // be of that type. Its prefix must be an empty string and not null when it has none.
        const auto* element = dynamic_cast<const DOMNodeVirtual*>(node);
        std::string out = Text(node->getNodeName());
        if (*node->getPrefix())
            out += "[" + Text(node->getPrefix()) + "|" + Text(node->getNamespaceURI()) + "]";
        out += Stored(*node->getAttributes(), '@') + Stored(*element->getNamespaceDeclarations(), '#');
        if (!value.empty())
            out += "=\"" + value + "\"";
        return out + Children(node);
    }
    case DOMNode::COMMENT_NODE:
        return "!\"" + value + "\"";
    case DOMNode::CDATA_SECTION_NODE:
        return Text(node->getNodeName()) + "!\"" + value + "\"";
    case DOMNode::DOCUMENT_NODE:
        return (value.empty() ? "" : "\"" + value + "\"") + Children(node);
    // Other node types leave a visible mark in the dump instead of vanishing from it.
    default:
        return "?";
    }
}

ParseOutcome ParseText(std::string_view utf8)
{
    const std::u16string text = Wide(utf8);
    XMLParser parser;
    ParseOutcome outcome;
    try {
        // The parser hands over ownership of the document, which is freed once the dump has been
        // taken.
        const std::unique_ptr<DOMDocument> document(parser.parse(text.data(), static_cast<std::int32_t>(text.size())));
        outcome.tree = Dump(document.get());
    } catch (DOMException* error) {
        // Syntax errors are thrown as pointers to heap objects, so the handler takes ownership and
        // copies the fields out. The tree then stays empty, while after success the code stays 0.
        // Exceptions of other types pass through to the caller.
        const std::unique_ptr<DOMException> owned(error);
        outcome.code = error->code;
        outcome.message = Utf8(error->message);
    }
    return outcome;
}

} // namespace tulk::test
