#include "adbanner/xml/XMLDocumentHandler.h"

#include "adbanner/xml/DOMNode.h"
#include "adbanner/xml/XMLParser.h"

void XMLDocumentHandler::parse(DOMNode*, const std::u16string&, XMLTokenizer&, XMLParser&)
{
    // The document is what parse makes; nothing reads one inside another.
}

void XMLDocumentHandler::write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty,
                               XMLParser& parser)
{
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        parser.write(stream, indent, pretty, child);
}
