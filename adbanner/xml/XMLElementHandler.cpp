/*
 * Turns a tag with its content into a DOMElement and back again. parse starts after the name
 * token, appends the element, fills its two maps from the attribute list and resolves its prefix.
 * Content goes to XMLParser::parseChildren, which calls parse again for nested elements; write
 * recurses through XMLParser::write in the same way. Failures throw and leave the half-read
 * element in the tree, where its parent owns it.
 */
#include "adbanner/xml/XMLElementHandler.h"

#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMElement.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/XMLParser.h"
#include "adbanner/xml/XMLTokenizer.h"

#include <memory>

namespace {

// Cut off on reading and put back on writing, because a declaration is stored under the bare
// prefix.
constexpr std::u16string_view kDeclarationPrefix = u"xmlns:";

void Write(WideOutputStream& stream, std::u16string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void EndLine(WideOutputStream& stream)
{
    stream.put(u'\n');
    stream.flush();
}

void Indent(WideOutputStream& stream, std::int32_t indent)
{
    for (std::int32_t i = 0; i < indent; ++i)
        stream.put(u'\t');
}

// name="value", the name after `prefix`.
void WriteAttribute(WideOutputStream& stream, std::u16string_view prefix, const DOMAttr& attribute)
{
    Write(stream, prefix);
    Write(stream, attribute.nameText());
    Write(stream, u"=\"");
    Write(stream, attribute.valueText());
    Write(stream, u"\"");
}

// The name as written in tags: "prefix:name", or the name alone.
void WriteQualifiedName(WideOutputStream& stream, const DOMElement& element)
{
    const std::u16string_view prefix = element.getPrefix();
    if (!prefix.empty()) {
        Write(stream, prefix);
        Write(stream, u":");
    }
    Write(stream, element.nameText());
}

} // namespace

void XMLElementHandler::parse(DOMNode* parent, const std::u16string& name, XMLTokenizer& tokenizer, XMLParser& parser)
{
    auto* element = new DOMElement;
    parent->appendChild(element); // from here on the parent owns it, also when reading fails
    const std::size_t colon = name.find(u':');
    // A colon in first place makes no prefix: "ns:item" splits into "ns" and "item", while ":item"
    // stays whole as the name.
    const bool hasPrefix = colon != std::u16string::npos && colon > 0;
    const std::u16string localName = hasPrefix ? name.substr(colon + 1) : name;
    element->setNodeName(localName);
    // Has to come before the prefix is resolved, since a tag may declare the very prefix it uses,
    // as in <a:x xmlns:a="u">.
    parseAttributes(*element, tokenizer);
    if (hasPrefix) {
        const std::u16string prefix = name.substr(0, colon);
        // The search goes on through the enclosing elements, which works because the element
        // already has its parent. Null means undeclared and is an error; an empty URI passes.
        const char16_t* uri = element->lookupNamespaceURI(prefix);
        if (!uri)
            throwDOMException(DOMException::NAMESPACE_ERR, u"No namespaceUri defined for: " + prefix);
        element->setPrefix(prefix);
        element->setNamespaceURI(uri);
    }
    const std::u16string token = tokenizer.peekToken();
    if (token == u">") {
        tokenizer.advance();
        // Reads up to and including this element's end tag, so the tokenizer then stands behind
        // the whole element.
        parser.parseChildren(element, tokenizer);
    } else if (token == u"/>") {
        // No end tag follows, so parseChildren must not run here: it would take the parent's end
        // tag for this element's.
        tokenizer.advance();
    } else {
        // Text that ends inside the tag also arrives here, because parseAttributes returns on an
        // empty token without an error.
        throwDOMException(DOMException::INVALID_CHARACTER_ERR, u"Missing end delimeter for: " + localName);
    }
}

void XMLElementHandler::parseAttributes(DOMElement& element, XMLTokenizer& tokenizer)
{
    while (true) {
        const std::u16string attributeName = tokenizer.peekToken();
        // The closing token is only peeked at: parse needs it to tell an element with content from
        // an empty one.
        if (attributeName.empty() || attributeName == u">" || attributeName == u"/>")
            return;
        tokenizer.advance();
        if (tokenizer.peekToken() != u"=")
            throwDOMException(DOMException::NOT_FOUND_ERR, u"Element: " + element.nameText() + u" Token: " + u"=" +
                                                               u" is missing after attribute name: " + attributeName);
        tokenizer.advance();
        std::u16string value;
        // A quoted value is read unit by unit, so that a ">" or "=" inside it does not end it; an
        // unquoted value is a single token.
        if (tokenizer.peekChar() == u'"') {
            tokenizer.advance();
            value = parseQuotedValue(attributeName, tokenizer);
        } else {
            value = tokenizer.peekToken();
            tokenizer.advance();
        }
        auto attribute = std::make_unique<DOMAttr>();
        // Entities go first, so unescape also sees the characters they produced.
        attribute->setValue(tokenizer.unescape(tokenizer.decodeEntities(value)));
        // "xmlns:" anywhere in the name makes a declaration, named by what
        // follows the name's first six characters; a bare "xmlns" is an
        // ordinary attribute.
        if (attributeName.find(kDeclarationPrefix) != std::u16string::npos) {
            // The match guarantees at least six characters, so substr cannot throw; "xmlns:app"
            // leaves "app".
            attribute->setName(std::u16string_view(attributeName).substr(kDeclarationPrefix.size()));
            element.setAttributeNodeNS(attribute.release());
        } else {
            attribute->setName(attributeName);
            element.setAttributeNode(attribute.release());
        }
    }
}

std::u16string XMLElementHandler::parseQuotedValue(std::u16string_view attributeName, XMLTokenizer& tokenizer)
{
    // A backslash before the quote yields the quote, a run of backslashes
    // collapses to one, and the first quote without one before it ends the
    // value. The text may end first: that is an error, not an end.
    std::u16string value;
    bool backslash = false;
    while (true) {
        if (tokenizer.atEnd())
            throwDOMException(DOMException::INVALID_CHARACTER_ERR,
                              u"Missing end quote for attribute: " + std::u16string(attributeName));
        const char16_t c = tokenizer.peekChar();
        tokenizer.advance();
        // Held back, not stored, until the next unit shows whether it escapes a quote; further
        // backslashes just set the flag again.
        if (c == u'\\') {
            backslash = true;
        } else if (c == u'"' && !backslash) {
            return value;
        } else {
            // Before anything but a quote the backslash is put back, so \n stays two characters
            // for unescape to handle later, while a\\b becomes a\b.
            if (backslash && c != u'"')
                value.push_back(u'\\');
            backslash = false;
            value.push_back(c);
        }
    }
}

void XMLElementHandler::write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty,
                              XMLParser& parser)
{
    const auto* element = dynamic_cast<const DOMElement*>(node);
    if (!element)
        return;
    if (pretty)
        Indent(stream, indent);
    Write(stream, u"<");
    WriteQualifiedName(stream, *element);
    // Written even when no attribute follows, so an empty element "a" comes out as "<a", two
    // blanks and "/>".
    Write(stream, u" ");

    // Declarations an enclosing element already makes are not repeated.
    const DOMNamedNodeMap& declarations = *element->getNamespaceDeclarations();
    // The search starts at the parent because the element itself would find each of its own
    // declarations, and none would be written.
    const auto* parent = dynamic_cast<const DOMNodeVirtual*>(element->getParentNode());
    for (std::uint32_t i = 0; i < declarations.getLength(); ++i) {
        const auto* declaration = dynamic_cast<const DOMAttr*>(declarations.item(i));
        if (!declaration || (parent && parent->lookupNamespaceURI(declaration->nameText())))
            continue;
        WriteAttribute(stream, kDeclarationPrefix, *declaration);
        Write(stream, u" ");
    }
    if (element->hasAttributes()) {
        const DOMNamedNodeMap& attributes = *element->getAttributes();
        for (std::uint32_t i = 0; i < attributes.getLength(); ++i) {
            if (i > 0)
                Write(stream, u" ");
            if (const auto* attribute = dynamic_cast<const DOMAttr*>(attributes.item(i)))
                WriteAttribute(stream, u"", *attribute);
        }
    }

    // Children win over text: an element that has both writes its children and not its value.
    if (element->hasChildNodes()) {
        Write(stream, u" >");
        if (pretty)
            EndLine(stream);
        // Each child goes back through the parser, which picks the handler for its type, one tab
        // deeper than this element.
        for (DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
            parser.write(stream, indent + 1, pretty, child);
        if (pretty)
            Indent(stream, indent);
        Write(stream, u"</");
        WriteQualifiedName(stream, *element);
        Write(stream, u">");
    } else if (!element->valueText().empty()) {
        // The start of the tag has already put out "<![CDATA[" and a blank, so only the value and
        // the closer are left to write.
        if (element->nameText() == u"![CDATA[") {
            // An element of that name is written as a CDATA section.
            Write(stream, element->valueText());
            Write(stream, u"]]>");
        } else {
            Write(stream, u" >");
            Write(stream, element->valueText());
            Write(stream, u"</");
            WriteQualifiedName(stream, *element);
            Write(stream, u">");
        }
    } else {
        Write(stream, u" />");
    }
    if (pretty)
        EndLine(stream);
}
