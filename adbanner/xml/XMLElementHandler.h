#pragma once

#include "adbanner/xml/XMLNodeHandler.h"

#include <string_view>

class DOMElement;

class XMLElementHandler : public XMLNodeHandler {
public:
    void parse(DOMNode* parent, const std::u16string& name, XMLTokenizer& tokenizer, XMLParser& parser) override;
    void write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty, XMLParser& parser) override;

private:
    // The attribute list up to ">", "/>" or the end, into the element's
    // attribute map and namespace-declaration map.
    void parseAttributes(DOMElement& element, XMLTokenizer& tokenizer);
    // A value in double quotes, the opening quote consumed.
    std::u16string parseQuotedValue(std::u16string_view attributeName, XMLTokenizer& tokenizer);
};
