#pragma once

#include "adbanner/xml/XMLNodeHandler.h"

// The document: its children in order, nothing of its own.
class XMLDocumentHandler : public XMLNodeHandler {
public:
    void parse(DOMNode* parent, const std::u16string& name, XMLTokenizer& tokenizer, XMLParser& parser) override;
    void write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty, XMLParser& parser) override;
};
