#pragma once

#include "adbanner/xml/DOMNodeVirtual.h"

class DOMAttr;

// An element: its name is the local name, its value the text between its
// tags (elements hold no text nodes).
class DOMElement : public DOMNodeVirtual {
public:
    DOMElement();

    // False: the same element. True: a new one with the namespace URI, name,
    // value and prefix, and deep copies of the attributes, declarations and
    // children.
    DOMNode* cloneNode(bool deep) override;

    virtual const char16_t* getTagName() const;  // null: names are read with getNodeName
    virtual const char16_t* getAttribute(std::u16string_view name) const;  // throws code 9
    virtual DOMAttr* getAttributeNode(std::u16string_view name) const;  // throws code 9
    virtual DOMNodeList* getElementsByTagName(std::u16string_view name) const;  // throws code 9
    // A new attribute stored in the attribute map; answers it.
    virtual DOMNode* setAttribute(std::u16string_view name, std::u16string_view value);
    // Stores the attribute, which the element then owns; answers it.
    virtual DOMAttr* setAttributeNode(DOMAttr* attribute);
    virtual DOMAttr* removeAttributeNode(DOMAttr* attribute);  // throws code 9
    virtual void removeAttribute(std::u16string_view name);  // throws code 9
    virtual const char16_t* getAttributeNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
    // Declares the prefix of `qualifiedName` ("p:x") as `namespaceURI`; the
    // value is not used. Without ":" after at least one character it throws
    // code 5.
    virtual void setAttributeNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName,
                                std::u16string_view value);
    virtual void removeAttributeNS(std::u16string_view namespaceURI, std::u16string_view localName);  // throws code 9
    virtual DOMAttr* getAttributeNodeNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
    // Stores a namespace declaration, which the element then owns; answers it.
    virtual DOMAttr* setAttributeNodeNS(DOMAttr* attribute);
    virtual DOMNodeList* getElementsByTagNameNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
    virtual bool hasAttribute(std::u16string_view name) const;  // throws code 9
    virtual bool hasAttributeNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
};
