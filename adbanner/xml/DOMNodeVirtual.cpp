/*
 * Implements the behaviour the node types share: texts, links to parent and children, and the two
 * maps for attributes and namespace declarations. A node owns its children and all that its maps
 * store, while the parent link is a plain pointer back. Siblings are not linked; they are found by
 * looking up the node's place in its parent's list, helped by an index remembered when it was
 * appended. Prefix lookup climbs the parent links, so it sees outer declarations only once the
 * node is attached.
 */
#include "adbanner/xml/DOMNodeVirtual.h"

#include "adbanner/xml/DOMException.h"

DOMNodeVirtual::DOMNodeVirtual(std::uint16_t type)
    : m_type(type)
{
}

DOMNodeVirtual::~DOMNodeVirtual()
{
    // Every stored node, also those of a repeated name that getLength leaves out.
    m_attributes.deleteStoredNodes();
    m_namespaceDeclarations.deleteStoredNodes();
    // Deleting a child runs this destructor for its subtree, so the whole tree goes with its root.
    // Pointers to any node below become invalid.
    for (std::uint32_t i = 0; i < m_children.getLength(); ++i)
        delete m_children.item(i);
}

const char16_t* DOMNodeVirtual::getNodeName() const
{
    return m_name.c_str();
}

void DOMNodeVirtual::setNodeName(std::u16string_view name)
{
    m_name = name;
}

const char16_t* DOMNodeVirtual::getNodeValue() const
{
    return m_value.c_str();
}

void DOMNodeVirtual::setNodeValue(std::u16string_view value)
{
    m_value = value;
}

std::uint16_t DOMNodeVirtual::getNodeType() const
{
    return m_type;
}

DOMNode* DOMNodeVirtual::getParentNode() const
{
    return m_parent;
}

DOMNode* DOMNodeVirtual::getFirstChild() const
{
    // The emptiness test is needed because item throws on an empty list, whereas callers expect
    // null.
    return m_children.getLength() == 0 ? nullptr : m_children.item(0);
}

DOMNode* DOMNodeVirtual::getLastChild() const
{
    const std::uint32_t count = m_children.getLength();
    return count == 0 ? nullptr : m_children.item(count - 1);
}

std::size_t DOMNodeVirtual::indexInParent() const
{
    // A null parent gives null from the cast, so a root node ends up with kNotFound.
    const auto* parent = dynamic_cast<DOMNodeVirtual*>(m_parent);
    return parent ? parent->m_children.indexOf(this, m_indexHint) : DOMNodeList::kNotFound;
}

DOMNode* DOMNodeVirtual::getPreviousSibling() const
{
    const std::size_t index = indexInParent();
    // Index 0 must be caught here: the index is unsigned, and subtracting 1 would wrap to a huge
    // number.
    if (index == DOMNodeList::kNotFound || index == 0)
        return nullptr;
    // The static_cast needs no check, because indexInParent gives an index only after its
    // dynamic_cast of the same parent succeeded.
    return static_cast<DOMNodeVirtual*>(m_parent)->m_children.item(static_cast<std::uint32_t>(index - 1));
}

DOMNode* DOMNodeVirtual::getNextSibling() const
{
    const std::size_t index = indexInParent();
    if (index == DOMNodeList::kNotFound)
        return nullptr;
    const DOMNodeList& siblings = static_cast<DOMNodeVirtual*>(m_parent)->m_children;
    // For the last of three children the index is 2, and 3 < 3 fails, so the answer is null and a
    // sibling loop ends.
    return index + 1 < siblings.getLength() ? siblings.item(static_cast<std::uint32_t>(index + 1)) : nullptr;
}

const char16_t* DOMNodeVirtual::getNamespaceURI() const
{
    return m_namespaceURI.c_str();
}

void DOMNodeVirtual::setNamespaceURI(std::u16string_view uri)
{
    m_namespaceURI = uri;
}

const char16_t* DOMNodeVirtual::getPrefix() const
{
    return m_prefix.c_str();
}

const char16_t* DOMNodeVirtual::getLocalName() const
{
    // The node name already is the local name; the prefix is kept apart and never joined to it.
    return m_name.c_str();
}

DOMNode* DOMNodeVirtual::cloneNode(bool)
{
    // Node types without a cloneNode of their own answer null, so a caller must test the result
    // before appending it.
    return nullptr;
}

DOMNode* DOMNodeVirtual::insertBefore(DOMNode*, DOMNode*)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNodeVirtual::insertBefore()");
}

DOMNode* DOMNodeVirtual::replaceChild(DOMNode*, DOMNode*)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNodeVirtual::replaceChild()");
}

DOMNode* DOMNodeVirtual::removeChild(DOMNode* oldChild)
{
    // Only takes the child out of the list; it is not deleted, and this node's destructor no
    // longer reaches it. As the answer is null, the caller must keep its own pointer to delete it
    // later.
    m_children.remove(oldChild);
    return nullptr;
}

DOMNode* DOMNodeVirtual::appendChild(DOMNode* newChild)
{
    // From here on this node deletes the child. It is not taken out of an earlier parent's list,
    // so it must not still be in one, or both would delete it.
    m_children.append(newChild);
    if (auto* child = dynamic_cast<DOMNodeVirtual*>(newChild)) {
        child->m_parent = this;
        // The third child gets hint 2. Removing an earlier sibling makes the hint stale, which
        // costs indexOf a scan but does not change its result.
        child->m_indexHint = m_children.getLength() - 1;
    }
    return newChild;
}

bool DOMNodeVirtual::hasChildNodes() const
{
    return m_children.getLength() > 0;
}

void DOMNodeVirtual::normalize()
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNodeVirtual::normalize()");
}

bool DOMNodeVirtual::isSupported(std::u16string_view, std::u16string_view) const
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNodeVirtual::isSupported()");
}

void DOMNodeVirtual::setPrefix(std::u16string_view prefix)
{
    m_prefix = prefix;
}

bool DOMNodeVirtual::hasAttributes() const
{
    return m_attributes.getLength() > 0;
}

void DOMNodeVirtual::release()
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNodeVirtual::release()");
}

DOMNamedNodeMap* DOMNodeVirtual::getAttributes() const
{
    return &m_attributes;
}

DOMNodeList* DOMNodeVirtual::getChildNodes()
{
    return &m_children;
}

DOMNamedNodeMap* DOMNodeVirtual::getNamespaceDeclarations() const
{
    return &m_namespaceDeclarations;
}

void DOMNodeVirtual::setParent(DOMNode* parent)
{
    // Sets the link alone and leaves the parent's child list as it is. Prefix lookup then climbs
    // through the new parent, but the sibling getters answer null unless the node is in that list.
    m_parent = parent;
}

const char16_t* DOMNodeVirtual::lookupNamespaceURI(std::u16string_view prefix) const
{
    // Iterative: the chain of enclosing elements may be long.
    for (const DOMNodeVirtual* node = this; node;) {
        // The innermost declaration wins: if both an element and its parent declare "p", the
        // element's own URI is returned. The text belongs to the declaration node.
        if (const DOMNode* declaration = node->m_namespaceDeclarations.getNamedItem(prefix))
            return declaration->getNodeValue();
        const auto* parent = dynamic_cast<const DOMNodeVirtual*>(node->m_parent);
        // The climb goes on only through elements, so it ends at the document and declarations
        // stored there are not consulted for nodes below.
        node = parent && parent->getNodeType() == ELEMENT_NODE ? parent : nullptr;
    }
    // Null means the prefix is not declared; a prefix declared with an empty URI gives an empty
    // text instead.
    return nullptr;
}
