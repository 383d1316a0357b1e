#pragma once

#include "adbanner/xml/DOMNodeVirtual.h"

class DOMAttr;
class DOMCDATASection;
class DOMComment;
class DOMElement;
class DOMText;

// The root of a parsed tree; whoever gets it from the parser deletes it.
// Its children are the top-level nodes (readers take the root element with
// getFirstChild); its value is text that stands outside every element.
// The nodes it creates belong to the caller until they are appended or stored.
class DOMDocument : public DOMNodeVirtual {
public:
    DOMDocument();

    virtual DOMElement* createElement(std::u16string_view name);
    virtual DOMNode* createDocumentFragment();  // throws code 9
    virtual DOMText* createTextNode(std::u16string_view data);  // throws code 9
    virtual DOMComment* createComment(std::u16string_view data);
    // Its name stays empty.
    virtual DOMCDATASection* createCDATASection(std::u16string_view data);
    virtual DOMNode* createProcessingInstruction(std::u16string_view target, std::u16string_view data);  // throws code 9
    virtual DOMAttr* createAttribute(std::u16string_view name);
    virtual DOMNode* createEntityReference(std::u16string_view name);  // throws code 9
    virtual DOMNode* getDoctype() const;  // null
    virtual DOMElement* getDocumentElement() const;  // null
    virtual DOMNodeList* getElementsByTagName(std::u16string_view name) const;  // throws code 9
    virtual DOMNode* importNode(DOMNode* node, bool deep);  // throws code 9
    // The qualified name is split at its first ":" into prefix and name;
    // without ":" it throws code 14.
    virtual DOMElement* createElementNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName);
    virtual DOMAttr* createAttributeNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName);  // throws code 9
    virtual DOMNodeList* getElementsByTagNameNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
    virtual DOMElement* getElementById(std::u16string_view id) const;  // throws code 9
};
