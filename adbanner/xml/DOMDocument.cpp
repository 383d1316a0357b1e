/*
 * Makes the nodes from which a tree is put together. A create call that works allocates one node,
 * fills in its name or its text and returns it unattached; the document keeps no record of it, so
 * the caller must place it with appendChild or in an element's maps. Operations without support
 * throw through throwNotSupported, which never returns, so those bodies need no return value.
 */
#include "adbanner/xml/DOMDocument.h"

#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMCDATASection.h"
#include "adbanner/xml/DOMComment.h"
#include "adbanner/xml/DOMElement.h"
#include "adbanner/xml/DOMException.h"

#include <string>

DOMDocument::DOMDocument()
    : DOMNodeVirtual(DOCUMENT_NODE)
{
}

DOMElement* DOMDocument::createElement(std::u16string_view name)
{
    auto* element = new DOMElement;
    // The name is stored whole: "p:x" stays "p:x" with no prefix set, unlike in createElementNS.
    element->setNodeName(name);
    return element;
}

DOMNode* DOMDocument::createDocumentFragment()
{
    throwNotSupported(u"DOMDocument::createDocumentFragment");
}

DOMText* DOMDocument::createTextNode(std::u16string_view)
{
    throwNotSupported(u"DOMDocument::createTextNode");
}

DOMComment* DOMDocument::createComment(std::u16string_view data)
{
    auto* comment = new DOMComment;
    // The value of a new comment is empty, so appending sets it. The name is left empty.
    comment->appendData(data);
    return comment;
}

DOMCDATASection* DOMDocument::createCDATASection(std::u16string_view data)
{
    auto* section = new DOMCDATASection;
    section->setNodeValue(data);
    return section;
}

DOMNode* DOMDocument::createProcessingInstruction(std::u16string_view, std::u16string_view)
{
    throwNotSupported(u"DOMDocument::createProcessingInstruction");
}

DOMAttr* DOMDocument::createAttribute(std::u16string_view name)
{
    auto* attribute = new DOMAttr;
    // Only the name is set here; the specified flag stays false until setSpecified is called.
    attribute->setName(name);
    return attribute;
}

DOMNode* DOMDocument::createEntityReference(std::u16string_view)
{
    throwNotSupported(u"DOMDocument::createEntityReference");
}

DOMNode* DOMDocument::getDoctype() const
{
    return nullptr; // no document type is ever read
}

DOMElement* DOMDocument::getDocumentElement() const
{
    return nullptr; // readers take the first child
}

DOMNodeList* DOMDocument::getElementsByTagName(std::u16string_view) const
{
    throwNotSupported(u"DOMDocument::getElementsByTagName");
}

DOMNode* DOMDocument::importNode(DOMNode*, bool)
{
    throwNotSupported(u"DOMDocument::importNode");
}

DOMElement* DOMDocument::createElementNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName)
{
    // Only the first colon splits: "a:b:c" gives prefix "a" and name "b:c". A colon at the start
    // passes too and gives an empty prefix.
    const std::size_t colon = qualifiedName.find(u':');
    if (colon == qualifiedName.npos)
        throwDOMException(DOMException::NAMESPACE_ERR, u"Improper qualifiedName: " + std::u16string(qualifiedName));
    // Allocated only after the name has passed the check, so the throw above leaves no element
    // behind.
    auto* element = new DOMElement;
    element->setNamespaceURI(namespaceURI);
    element->setPrefix(qualifiedName.substr(0, colon));
    element->setNodeName(qualifiedName.substr(colon + 1));
    return element;
}

DOMAttr* DOMDocument::createAttributeNS(std::u16string_view, std::u16string_view)
{
    throwNotSupported(u"DOMDocument::createAttributeNS");
}

DOMNodeList* DOMDocument::getElementsByTagNameNS(std::u16string_view, std::u16string_view) const
{
    throwNotSupported(u"DOMDocument::getElementsByTagNameNS");
}

DOMElement* DOMDocument::getElementById(std::u16string_view) const
{
    throwNotSupported(u"DOMDocument::getElementById");
}
