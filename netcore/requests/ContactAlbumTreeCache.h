#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

// One album of a contact's tree as its last list gave it, with its sub-albums
// in the list's order.
struct AlbumTreeNode {
    std::string albumId;
    std::vector<AlbumTreeNode> children;

    friend bool operator==(const AlbumTreeNode&, const AlbumTreeNode&) = default;
};
using AlbumTree = std::vector<AlbumTreeNode>;

// The album tree last received from each contact (peer id compared exactly),
// for the whole process. The reply handler writes it on its thread and the
// windows' threads while the contact pane reads it, so every access holds
// the lock and readers get copies.
class ContactAlbumTreeCache {
public:
    // The peer's tree; empty when none was received.
    AlbumTree Get(const std::string& peerId) const;
    // Stores the tree when it differs from the peer's entry or when forced;
    // true when it was stored.
    bool Update(const std::string& peerId, AlbumTree tree, bool force);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, AlbumTree> m_trees;
};

ContactAlbumTreeCache& GetContactAlbumTreeCache();
