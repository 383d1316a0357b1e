#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class DOMNode;

// A node's attributes (or namespace declarations): every node stored, in
// the order of storing, the same name possibly more than once. getLength
// counts the distinct names, so with a repeated name the last stored nodes
// lie past getLength() - 1. The node owning the map deletes what it stores.
class DOMNamedNodeMap final {
public:
    // Stores the node (nothing is replaced) and answers it.
    virtual DOMNode* setNamedItem(DOMNode* node);
    // The node stored at that place; throws DOMException code 1 past the
    // end, "DOMNamedNodeMap::item(<index>) out of range: 0 to <stored count>".
    virtual DOMNode* item(std::uint32_t index) const;
    // The first node stored under exactly that name (case counts), or null.
    virtual DOMNode* getNamedItem(std::u16string_view name) const;
    virtual DOMNode* removeNamedItem(std::u16string_view name);  // throws code 9
    virtual DOMNode* getNamedItemNS(std::u16string_view namespaceURI, std::u16string_view localName) const;  // throws code 9
    // Stores nothing and answers null.
    virtual DOMNode* setNamedItemNS(DOMNode* node);
    virtual DOMNode* removeNamedItemNS(std::u16string_view namespaceURI, std::u16string_view localName);  // throws code 9

    std::uint32_t getLength() const;
    // The number of nodes stored, repeated names included.
    std::uint32_t getStoredCount() const;
    // Deletes every node stored, repeated names included; for the owner.
    void deleteStoredNodes();

private:
    std::vector<DOMNode*> m_nodes;
    std::set<std::u16string, std::less<>> m_names;
};
