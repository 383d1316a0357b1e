/*
 * Keeps an element's attributes and its namespace declarations in two separate maps of the base
 * class, both filled with DOMAttr nodes. The set methods put nodes into these maps, and the base
 * destructor deletes them with the element. Copying rebuilds both maps through the same set
 * methods and then, for a deep copy, goes down into the children. Lookup by name is not offered on
 * the element itself: those calls throw, and readers go through getAttributes instead.
 */
#include "adbanner/xml/DOMElement.h"

#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMException.h"

#include <memory>
#include <string>

namespace {

// Deep copies of every node a map stores, repeated names included.
template <typename Store>
void CloneStored(const DOMNamedNodeMap& from, Store&& store)
{
    // Counts with getStoredCount, since getLength would stop short when a name repeats: "a", "b",
    // "a" has length 2 but three nodes to copy.
    for (std::uint32_t i = 0; i < from.getStoredCount(); ++i) {
        // Entries that are not DOMAttr are skipped. The cast of the copy back to DOMAttr holds
        // because DOMAttr::cloneNode makes a DOMAttr.
        if (auto* attribute = dynamic_cast<DOMAttr*>(from.item(i)))
            store(static_cast<DOMAttr*>(attribute->cloneNode(true)));
    }
}

} // namespace

DOMElement::DOMElement()
    : DOMNodeVirtual(ELEMENT_NODE)
{
}

DOMNode* DOMElement::cloneNode(bool deep)
{
    // A new element either way, which the caller owns: a shallow copy has the
    // attributes and declarations but no children.
    auto copy = std::make_unique<DOMElement>();
    // Until release() the unique_ptr owns the copy, so a throw on the way deletes it together with
    // the attributes and children it has already taken over.
    copy->setNamespaceURI(getNamespaceURI());
    copy->setNodeName(nameText());
    copy->setNodeValue(valueText());
    copy->setPrefix(getPrefix());
    // The copies are stored in the original order, so a lookup of a repeated name finds the same
    // first attribute in the copy.
    CloneStored(*getAttributes(), [&](DOMAttr* attribute) { copy->setAttributeNode(attribute); });
    CloneStored(*getNamespaceDeclarations(), [&](DOMAttr* attribute) { copy->setAttributeNodeNS(attribute); });
    // Each child element copies its own children in turn, so the call depth grows with the depth
    // of the tree.
    for (DOMNode* child = deep ? getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        if (DOMNode* clone = child->cloneNode(true)) // documents and plain text copy to nothing
            copy->appendChild(clone);
    }
    return copy.release();
}

const char16_t* DOMElement::getTagName() const
{
    return nullptr;
}

const char16_t* DOMElement::getAttribute(std::u16string_view) const
{
    throwNotSupported(u"* NOT_SUPPORTED_ERR DOMElement::getAttribute");
}

DOMAttr* DOMElement::getAttributeNode(std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getAttributeNode");
}

DOMNodeList* DOMElement::getElementsByTagName(std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagName");
}

DOMNode* DOMElement::setAttribute(std::u16string_view name, std::u16string_view value)
{
    // The name must be set before the attribute is stored, because the map records it at that
    // moment.
    auto* attribute = new DOMAttr;
    attribute->setName(name);
    attribute->setValue(value);
    // A second call with the same name adds and does not replace: after "a" = "1" and "a" = "2"
    // the map holds both, and getNamedItem("a") still finds "1".
    return getAttributes()->setNamedItem(attribute);
}

DOMAttr* DOMElement::setAttributeNode(DOMAttr* attribute)
{
    // The destructor deletes what the map holds, so an attribute may be stored only once and in
    // one element.
    getAttributes()->setNamedItem(attribute);
    return attribute;
}

DOMAttr* DOMElement::removeAttributeNode(DOMAttr*)
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNode");
}

void DOMElement::removeAttribute(std::u16string_view)
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttribute(");
}

const char16_t* DOMElement::getAttributeNS(std::u16string_view, std::u16string_view) const
{
    throwNotSupported(u"* NOT_SUPPORTED_ERR DOMElement::getAttributeNS");
}

void DOMElement::setAttributeNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName,
                                std::u16string_view)
{
    // "p:x" declares "p", and "p:" does so too, as the part after the colon is not looked at. ":x"
    // throws, since it names no prefix.
    const std::size_t colon = qualifiedName.find(u':');
    if (colon == qualifiedName.npos || colon == 0)
        throwDOMException(DOMException::INVALID_CHARACTER_ERR,
                          u"DOMElement::setAttributeNS ':' not found in qualified name: " + std::u16string(qualifiedName));
    auto* declaration = new DOMAttr;
    // Prefix as name and URI as value is the form lookupNamespaceURI searches for.
    declaration->setName(qualifiedName.substr(0, colon));
    declaration->setValue(namespaceURI);
    getNamespaceDeclarations()->setNamedItem(declaration);
}

void DOMElement::removeAttributeNS(std::u16string_view, std::u16string_view)
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNS(");
}

DOMAttr* DOMElement::getAttributeNodeNS(std::u16string_view, std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getAttributeNodeNS");
}

DOMAttr* DOMElement::setAttributeNodeNS(DOMAttr* attribute)
{
    // The attribute's name must already be the bare prefix; nothing is split here.
    getNamespaceDeclarations()->setNamedItem(attribute);
    return attribute;
}

DOMNodeList* DOMElement::getElementsByTagNameNS(std::u16string_view, std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagNameNS");
}

bool DOMElement::hasAttribute(std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::hasAttribute(");
}

bool DOMElement::hasAttributeNS(std::u16string_view, std::u16string_view) const
{
    throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::hasAttributeNS(");
}
