#pragma once

#include "adbanner/xml/XMLNodeHandler.h"

#include <string_view>

class DOMCharacterData;

// What comments and CDATA sections share: raw text between an opener and a
// closer, its leading blanks lost (skipped after the opener) and its
// trailing ones kept; written as opener, " ", text, " ", closer.
class XMLCharacterDataHandler : public XMLNodeHandler {
public:
    void parse(DOMNode* parent, const std::u16string& name, XMLTokenizer& tokenizer, XMLParser& parser) override;
    void write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty, XMLParser& parser) override;

protected:
    // `alwaysEndLine`: the written node ends its line also when not pretty.
    XMLCharacterDataHandler(std::u16string_view opener, std::u16string_view closer, bool alwaysEndLine);
    ~XMLCharacterDataHandler() = default;

    // A new node of the handler's kind, empty.
    virtual DOMCharacterData* makeNode() = 0;

private:
    std::u16string_view m_opener;
    std::u16string_view m_closer;
    bool m_alwaysEndLine;
};
