/*
 * Keeps one album tree per peer id behind a mutex and tells the writer whether a new tree was
 * stored.
 */
#include "netcore/requests/ContactAlbumTreeCache.h"

#include <utility>

AlbumTree ContactAlbumTreeCache::Get(const std::string& peerId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_trees.find(peerId);
    return found == m_trees.end() ? AlbumTree{} : found->second;
}

bool ContactAlbumTreeCache::Update(const std::string& peerId, AlbumTree tree, bool force)
{
    const std::lock_guard lock(m_mutex);
    // Creates an empty entry for a new peer, so an empty first tree without `force` compares equal
    // and returns false.
    AlbumTree& entry = m_trees[peerId];
    if (!force && entry == tree)
        return false;
    entry = std::move(tree);
    return true;
}

ContactAlbumTreeCache& GetContactAlbumTreeCache()
{
    static ContactAlbumTreeCache cache;
    return cache;
}
