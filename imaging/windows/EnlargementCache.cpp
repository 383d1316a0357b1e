/*
 * A list in order of use owns the images and a map finds their nodes by key; changes go to both,
 * together with the byte total.
 */
#include "imaging/windows/EnlargementCache.h"

namespace {

std::size_t BytesOf(const QImage& image)
{
    return static_cast<std::size_t>(image.sizeInBytes());
}

} // namespace

const QImage* EnlargementCache::Find(const Key& key)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterator held in the map stays valid.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return &found->second->second;
}

void EnlargementCache::Keep(const Key& key, const QImage& enlargement)
{
    const std::size_t bytes = BytesOf(enlargement);
    if (bytes > m_budget)
        return;
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_bytes -= BytesOf(found->second->second);
        m_entries.erase(found->second);
        m_index.erase(found);
    }
    // With a budget of 100, 90 held and 20 coming, entries leave from the back until at most 80
    // remain.
    while (!m_entries.empty() && m_bytes + bytes > m_budget) {
        m_bytes -= BytesOf(m_entries.back().second);
        m_index.erase(m_entries.back().first);
        m_entries.pop_back();
    }
    m_entries.emplace_front(key, enlargement);
    m_index[key] = m_entries.begin();
    m_bytes += bytes;
}
