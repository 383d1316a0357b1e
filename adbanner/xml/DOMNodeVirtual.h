#pragma once

#include "adbanner/xml/DOMNamedNodeMap.h"
#include "adbanner/xml/DOMNode.h"
#include "adbanner/xml/DOMNodeList.h"

#include <string>

// The one implementation of DOMNode, with the fields every node class has.
// A node owns its children, the nodes of its two maps and the maps; deleting
// a node deletes its whole subtree.
class DOMNodeVirtual : public DOMNode {
public:
    ~DOMNodeVirtual() override;
    DOMNodeVirtual(const DOMNodeVirtual&) = delete;
    DOMNodeVirtual& operator=(const DOMNodeVirtual&) = delete;

    const char16_t* getNodeName() const override;
    void setNodeName(std::u16string_view name) override;
    const char16_t* getNodeValue() const override;
    void setNodeValue(std::u16string_view value) override;
    std::uint16_t getNodeType() const override;
    DOMNode* getParentNode() const override;
    DOMNode* getFirstChild() const override;
    DOMNode* getLastChild() const override;
    DOMNode* getPreviousSibling() const override;
    DOMNode* getNextSibling() const override;
    const char16_t* getNamespaceURI() const override;
    void setNamespaceURI(std::u16string_view uri) override;
    const char16_t* getPrefix() const override;
    const char16_t* getLocalName() const override;
    // Null here; the concrete classes say what they copy.
    DOMNode* cloneNode(bool deep) override;
    DOMNode* insertBefore(DOMNode* newChild, DOMNode* refChild) override;  // throws code 9
    DOMNode* replaceChild(DOMNode* newChild, DOMNode* oldChild) override;  // throws code 9
    // Takes the child out of the list (code 1 when it is not a child). The
    // child keeps its parent and is the caller's to delete; answers null.
    DOMNode* removeChild(DOMNode* oldChild) override;
    // Appends a node that has no parent yet and becomes its parent.
    DOMNode* appendChild(DOMNode* newChild) override;
    bool hasChildNodes() const override;
    void normalize() override;  // throws code 9
    bool isSupported(std::u16string_view feature, std::u16string_view version) const override;  // throws code 9
    void setPrefix(std::u16string_view prefix) override;
    bool hasAttributes() const override;
    void release() override;  // throws code 9
    DOMNamedNodeMap* getAttributes() const override;

    virtual DOMNodeList* getChildNodes();
    // One attribute per prefix declared here: its name the prefix, its value the URI.
    virtual DOMNamedNodeMap* getNamespaceDeclarations() const;

    // The name and value whole: a U+0000 inside them ends the zero-terminated
    // texts of the getters but not these.
    const std::u16string& nameText() const { return m_name; }
    const std::u16string& valueText() const { return m_value; }

    void setParent(DOMNode* parent);
    // The URI this node or, through parents that are elements, an enclosing
    // one declares for the prefix ("" counts as declared); null when none does.
    const char16_t* lookupNamespaceURI(std::u16string_view prefix) const;

protected:
    explicit DOMNodeVirtual(std::uint16_t type);

private:
    // This node's place among its parent's children, or kNotFound.
    std::size_t indexInParent() const;

    std::uint16_t m_type;
    DOMNode* m_parent = nullptr;
    DOMNodeList m_children;
    std::u16string m_name;
    mutable DOMNamedNodeMap m_attributes; // handed out by const getters, as the interface has them
    std::u16string m_value;
    std::u16string m_namespaceURI;
    std::u16string m_prefix;
    mutable DOMNamedNodeMap m_namespaceDeclarations;
    // Where appendChild put this node, so that walking siblings stays linear.
    std::size_t m_indexHint = 0;
};
