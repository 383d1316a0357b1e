#pragma once

#include <cstdint>
#include <string_view>

class DOMNamedNodeMap;

// A node of the libraries' document model, after the W3C DOM Level 2 Core
// interface: the names and type numbers are W3C's, and of the operations
// only those the parser, the writer and the feed readers need do anything
// (the others throw DOMException code 9). Texts are UTF-16, handed out
// zero-terminated and valid until that text of the node changes or the node
// is deleted. DOMNodeVirtual is the one implementation.
class DOMNode {
public:
    enum : std::uint16_t {
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE = 2,
        TEXT_NODE = 3,
        CDATA_SECTION_NODE = 4,
        COMMENT_NODE = 8,
        DOCUMENT_NODE = 9,
    };

    virtual ~DOMNode() = default;

    virtual const char16_t* getNodeName() const = 0;
    virtual void setNodeName(std::u16string_view name) = 0;
    virtual const char16_t* getNodeValue() const = 0;
    virtual void setNodeValue(std::u16string_view value) = 0;
    virtual std::uint16_t getNodeType() const = 0;
    virtual DOMNode* getParentNode() const = 0;
    virtual DOMNode* getFirstChild() const = 0;
    virtual DOMNode* getLastChild() const = 0;
    virtual DOMNode* getPreviousSibling() const = 0;
    virtual DOMNode* getNextSibling() const = 0;
    virtual const char16_t* getNamespaceURI() const = 0;
    virtual void setNamespaceURI(std::u16string_view uri) = 0;
    virtual const char16_t* getPrefix() const = 0;
    virtual const char16_t* getLocalName() const = 0;
    virtual DOMNode* cloneNode(bool deep) = 0;
    virtual DOMNode* insertBefore(DOMNode* newChild, DOMNode* refChild) = 0;
    virtual DOMNode* replaceChild(DOMNode* newChild, DOMNode* oldChild) = 0;
    virtual DOMNode* removeChild(DOMNode* oldChild) = 0;
    virtual DOMNode* appendChild(DOMNode* newChild) = 0;
    virtual bool hasChildNodes() const = 0;
    virtual void normalize() = 0;
    virtual bool isSupported(std::u16string_view feature, std::u16string_view version) const = 0;
    virtual void setPrefix(std::u16string_view prefix) = 0;
    virtual bool hasAttributes() const = 0;
    virtual void release() = 0;
    virtual DOMNamedNodeMap* getAttributes() const = 0;
};
