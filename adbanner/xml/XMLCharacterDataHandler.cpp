/*
 * Reads and writes raw text between two delimiters, which the derived handler passes to the
 * constructor; parse fills a node from makeNode and appends it to the parent.
 */
#include "adbanner/xml/XMLCharacterDataHandler.h"

#include "adbanner/xml/DOMCharacterData.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/XMLTokenizer.h"

#include <memory>
#include <string>

XMLCharacterDataHandler::XMLCharacterDataHandler(std::u16string_view opener, std::u16string_view closer,
                                                 bool alwaysEndLine)
    : m_opener(opener)
    , m_closer(closer)
    , m_alwaysEndLine(alwaysEndLine)
{
}

void XMLCharacterDataHandler::parse(DOMNode* parent, const std::u16string&, XMLTokenizer& tokenizer, XMLParser&)
{
    const std::u16string text = tokenizer.readUntil(m_closer);
    tokenizer.advance();
    const std::u16string token = tokenizer.peekToken();
    // Whatever follows the text must be the closer, so an unclosed section throws before a node is
    // made.
    if (token != m_closer)
        throwDOMException(DOMException::INVALID_CHARACTER_ERR,
                          u"After: " + text + u" expected " + std::u16string(m_closer) + u" , found: " + token);
    tokenizer.advance();
    // Held here so that a throw from appendData still deletes the node.
    std::unique_ptr<DOMCharacterData> node(makeNode());
    node->appendData(text);
    parent->appendChild(node.release());
}

void XMLCharacterDataHandler::write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty,
                                    XMLParser&)
{
    const auto* data = dynamic_cast<const DOMCharacterData*>(node);
    if (!data)
        return;
    if (pretty) {
        for (std::int32_t i = 0; i < indent; ++i)
            stream.put(u'\t');
    }
    // The added blanks are not symmetrical on reading: "a" is written as "<![CDATA[ a ]]>", which
    // reads back as "a" with one trailing blank.
    const std::u16string text =
        std::u16string(m_opener) + u" " + data->valueText() + u" " + std::u16string(m_closer);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (pretty || m_alwaysEndLine) {
        stream.put(u'\n');
        stream.flush();
    }
}
