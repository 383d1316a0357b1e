/*
 * Finds attributes and children by exact name through the DOM getters; a run of like-named
 * elements is walked with findChildElement once, then findNextElement from each hit until it
 * answers null.
 */
#include "adbanner/xml/FeedElements.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMNamedNodeMap.h"
#include "adbanner/xml/DOMNode.h"

namespace {

bool HasName(const DOMNode* node, std::u16string_view name)
{
    const char16_t* nodeName = node->getNodeName();
    return nodeName && name == nodeName;
}

} // namespace

std::u16string readAttribute(const DOMNode* element, std::u16string_view name, std::u16string_view defaultValue)
{
    const DOMNamedNodeMap* attributes = element ? element->getAttributes() : nullptr;
    const DOMNode* attribute = attributes ? attributes->getNamedItem(name) : nullptr;
    if (!attribute)
        return std::u16string(defaultValue);
    // The default stands in for a missing attribute only: one that is there without a value
    // answers the empty string.
    const char16_t* value = attribute->getNodeValue();
    return value ? std::u16string(value) : std::u16string();
}

std::string readAttributeText(const DOMNode* element, std::u16string_view name, std::string_view defaultValue)
{
    return toNarrow(readAttribute(element, name, toWide(defaultValue)));
}

DOMNode* findChildElement(const DOMNode* element, std::u16string_view name)
{
    if (!element)
        return nullptr;
    DOMNode* child = element->getFirstChild();
    // The first child is tested here because findNextElement starts at the sibling after the node
    // it gets.
    return child && HasName(child, name) ? child : findNextElement(child, name);
}

DOMNode* findNextElement(const DOMNode* node, std::u16string_view name)
{
    for (DOMNode* sibling = node ? node->getNextSibling() : nullptr; sibling; sibling = sibling->getNextSibling()) {
        if (HasName(sibling, name))
            return sibling;
    }
    return nullptr;
}
