/*
 * Holds child pointers in order without owning them: removing an entry only takes the pointer out.
 * Nodes are told apart by address, not by name, and a caller's guess at the position can spare the
 * search.
 */
#include "adbanner/xml/DOMNodeList.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/DOMNode.h"

#include <string>

DOMNode* DOMNodeList::item(std::uint32_t index) const
{
    // With three entries, 2 is the last valid index. An empty list throws for every index, so
    // callers check the length first.
    if (index >= m_nodes.size())
        throwDOMException(DOMException::INDEX_SIZE_ERR,
                          u"DOMNodeList::item(" + toWide(longToString(static_cast<std::int32_t>(index))) +
                              u") out of range: 0 to " +
                              toWide(longToString(static_cast<std::int32_t>(m_nodes.size()))));
    return m_nodes[index];
}

std::uint32_t DOMNodeList::getLength() const
{
    return static_cast<std::uint32_t>(m_nodes.size());
}

void DOMNodeList::append(DOMNode* node)
{
    m_nodes.push_back(node);
}

void DOMNodeList::remove(DOMNode* node)
{
    const std::size_t index = indexOf(node, 0);
    // The message reads the node's name, so the node must not be null.
    if (index == kNotFound)
        throwDOMException(DOMException::INDEX_SIZE_ERR, u"Failed to remove node: " + std::u16string(node->getNodeName()));
    m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t DOMNodeList::indexOf(const DOMNode* node, std::size_t hint) const
{
    // The hint counts only if the node really stands there. After A is removed from A, B, C, the
    // hint 2 for C is out of range and the scan finds it at 1.
    if (hint < m_nodes.size() && m_nodes[hint] == node)
        return hint;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i] == node)
            return i;
    }
    return kNotFound;
}
