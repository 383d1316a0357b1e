/*
 * Keeps two collections in step: a vector of the nodes in the order of storing, and a set of the
 * names they had when stored. Access by index and by name reads the vector; only getLength reads
 * the set. A node should have its final name before it is stored, since a later rename changes
 * what getNamedItem finds but not the set.
 */
#include "adbanner/xml/DOMNamedNodeMap.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/DOMNode.h"

DOMNode* DOMNamedNodeMap::setNamedItem(DOMNode* node)
{
    m_nodes.push_back(node);
    // emplace ignores a name already present: storing "a", "b", "a" gives getLength 2 and
    // getStoredCount 3, and item(2) is the second "a".
    m_names.emplace(node->getNodeName());
    return node;
}

DOMNode* DOMNamedNodeMap::item(std::uint32_t index) const
{
    if (index >= m_nodes.size())
        throwDOMException(DOMException::INDEX_SIZE_ERR,
                          u"DOMNamedNodeMap::item(" + toWide(longToString(static_cast<std::int32_t>(index))) +
                              u") out of range: 0 to " +
                              toWide(longToString(static_cast<std::int32_t>(m_nodes.size()))));
    return m_nodes[index];
}

DOMNode* DOMNamedNodeMap::getNamedItem(std::u16string_view name) const
{
    for (DOMNode* node : m_nodes) {
        // Compares with the node's present name and stops at the first match, so a later node of
        // the same name is reached only through item.
        if (name == node->getNodeName())
            return node;
    }
    return nullptr;
}

DOMNode* DOMNamedNodeMap::removeNamedItem(std::u16string_view)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItem()");
}

DOMNode* DOMNamedNodeMap::getNamedItemNS(std::u16string_view, std::u16string_view) const
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::getNamedItemNS()");
}

DOMNode* DOMNamedNodeMap::setNamedItemNS(DOMNode*)
{
    return nullptr;
}

DOMNode* DOMNamedNodeMap::removeNamedItemNS(std::u16string_view, std::u16string_view)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItemNS()");
}

std::uint32_t DOMNamedNodeMap::getLength() const
{
    return static_cast<std::uint32_t>(m_names.size());
}

std::uint32_t DOMNamedNodeMap::getStoredCount() const
{
    return static_cast<std::uint32_t>(m_nodes.size());
}

void DOMNamedNodeMap::deleteStoredNodes()
{
    for (DOMNode* node : m_nodes)
        delete node;
    // Both collections are emptied together, so the counts agree and a second call finds nothing
    // to delete.
    m_nodes.clear();
    m_names.clear();
}
