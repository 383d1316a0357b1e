/*
 * Drives reading and writing by choosing a node handler, by token in parseChildren and by node
 * type in write. The element handler calls both methods back for nested content, so the recursion
 * runs through the two classes. The tokenizer and the depth count belong to the parse in progress
 * and are set anew by each call of parse, so one parser can run only one parse at a time.
 */
#include "adbanner/xml/XMLParser.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMException.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Counts one level of parseChildren for as long as it runs.
class DepthGuard {
public:
    DepthGuard(int& depth, DOMNode* node)
        : m_depth(depth)
    {
        // The document takes the first level, so the 256th nested element that opens with ">"
        // would reach 257 and throws; one closed with "/>" never gets here.
        if (++m_depth > XMLParser::kMaxDepth) {
            // Taken back by hand, because the destructor does not run for an object whose
            // constructor throws.
            --m_depth;
            throwDOMException(DOMException::INVALID_CHARACTER_ERR,
                              u"Elements nested deeper than " + toWide(intToString(XMLParser::kMaxDepth)) +
                                  u" levels at: " + std::u16string(node->getNodeName()));
        }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

[[noreturn]] void SyntaxError(std::u16string message)
{
    throwDOMException(DOMException::INVALID_CHARACTER_ERR, std::move(message));
}

// After "<?xml": everything up to ">" or the end. A token the tokenizer
// cannot pass (an undelimited run) would be read for ever.
void SkipDeclaration(XMLTokenizer& tokenizer)
{
    while (true) {
        const std::size_t before = tokenizer.getPosition();
        const std::u16string token = tokenizer.peekToken();
        tokenizer.advance();
        if (token == u">" || token.empty())
            return;
        if (tokenizer.getPosition() == before)
            SyntaxError(u"Missing end delimeter for: ?xml");
    }
}

// After "</": the end tag of `node`, which must name it.
void ReadEndTag(DOMNode* node, XMLTokenizer& tokenizer)
{
    // Consumes the "</" that parseChildren only peeked at.
    tokenizer.advance();
    const std::u16string closing = tokenizer.peekToken();
    const std::u16string prefix = node->getPrefix();
    const std::u16string name = node->getNodeName();
    std::u16string localName = closing;
    // A prefixed element must be closed with its prefix. For <a:x>, "</b:x>" fails on the prefix,
    // and "</x>" clears localName so that the comparison below fails. Without a prefix the whole
    // token is compared, colon included.
    if (!prefix.empty()) {
        const std::size_t colon = closing.find(u':');
        if (colon == std::u16string::npos || colon == 0) {
            localName.clear();
        } else {
            if (closing.substr(0, colon) != prefix)
                SyntaxError(u"</" + closing + u"> does not match: <" + prefix + u": " + name + u">");
            localName = closing.substr(colon + 1);
        }
    }
    if (localName != name)
        SyntaxError(u"</" + localName + u"> does not match: <" + name + u">");
    tokenizer.advance();
    // Nothing but ">" may follow the name; an end tag cut off by the end of the text fails here as
    // well.
    const std::u16string after = tokenizer.peekToken();
    tokenizer.advance();
    if (after != u">")
        SyntaxError(u"After: </" + closing + u" expected >, found: " + after);
}

} // namespace

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() = default;

DOMDocument* XMLParser::parse(const char16_t* text, std::int32_t count)
{
    // Tested before the cast to size_t, which would turn a negative count into a huge length.
    if (count < 0)
        throw std::length_error("XMLParser::parse: negative count");
    auto document = std::make_unique<DOMDocument>();
    // With a count of 0 the pointer is not used, so it may be null.
    m_tokenizer.reset(count == 0 ? std::u16string_view() : std::u16string_view(text, static_cast<std::size_t>(count)));
    m_depth = 0;
    parseChildren(document.get(), m_tokenizer); // a DOMException leaves with the document deleted
    return document.release();
}

void XMLParser::parseChildren(DOMNode* node, XMLTokenizer& tokenizer)
{
    // Lives as long as this call, so the level is given back on return and also when an exception
    // passes through.
    const DepthGuard depth(m_depth, node);
    while (true) {
        const std::u16string token = tokenizer.peekToken();
        if (token == u"<") {
            tokenizer.advance();
            // The name is consumed before the branches below, because the element handler expects
            // to start right after it.
            const std::u16string name = tokenizer.peekToken();
            tokenizer.advance();
            if (name == u"?xml")
                SkipDeclaration(tokenizer);
            else if (toLowerWide(name) == u"!doctype")
                SyntaxError(u"Found <" + name + u" This is an HTML File");
            else
                m_elementHandler.parse(node, name, tokenizer, *this);
        } else if (token == u"</") {
            // The end tag closes this level, and the return hands control back to the element
            // handler that opened it. At the top level the node is the document, so a stray end
            // tag is compared with the document's name.
            ReadEndTag(node, tokenizer);
            return;
        } else if (token == u"<!--'") {
            // The handler's parse starts behind the opener, so it is taken off here; the CDATA
            // branch does the same.
            tokenizer.advance();
            m_commentHandler.parse(node, {}, tokenizer, *this);
        } else if (token == u"<![CDATA[") {
            tokenizer.advance();
            m_cdataHandler.parse(node, {}, tokenizer, *this);
        } else if (token.empty()) {
            // Only whitespace left: unclosed elements end here, without error.
            tokenizer.advance();
            return;
        } else {
            // Text, read whole up to the next "<" whatever the token was. A
            // "<" with a backslash before it opens no tag and ends no text,
            // so the text would stop in front of it for ever: refused.
            const std::size_t before = tokenizer.getPosition();
            node->setNodeValue(tokenizer.readUntil(u"<"));
            tokenizer.advance();
            if (tokenizer.getPosition() == before)
                SyntaxError(u"Escaped < in the text of: " + std::u16string(node->getNodeName()));
        }
    }
}

void XMLParser::write(WideOutputStream& stream, std::int32_t indent, bool pretty, DOMNode* node)
{
    // Attributes do not pass through here: the element handler writes them inside the start tag.
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
        m_elementHandler.write(node, stream, indent, pretty, *this);
        break;
    case DOMNode::CDATA_SECTION_NODE:
        m_cdataHandler.write(node, stream, indent, pretty, *this);
        break;
    case DOMNode::COMMENT_NODE:
        m_commentHandler.write(node, stream, indent, pretty, *this);
        break;
    case DOMNode::DOCUMENT_NODE:
        m_documentHandler.write(node, stream, indent, pretty, *this);
        break;
    default:
        break;
    }
}
