#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DOMNode;

// The ordered children of a node, held by the node; the node, not the list,
// deletes them.
class DOMNodeList {
public:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // Throws DOMException code 1 past the end:
    // "DOMNodeList::item(<index>) out of range: 0 to <count>", the index
    // written as a signed 32-bit number (4294967295 as -1).
    virtual DOMNode* item(std::uint32_t index) const;
    virtual std::uint32_t getLength() const;

    void append(DOMNode* node);
    // Removes the entry that is this very node, keeping the others' order;
    // throws code 1, "Failed to remove node: <name>", when it is not there.
    void remove(DOMNode* node);
    // Where the node stands, looked for at `hint` first; kNotFound when it is not there.
    std::size_t indexOf(const DOMNode* node, std::size_t hint) const;

private:
    std::vector<DOMNode*> m_nodes;
};
