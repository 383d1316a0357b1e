#pragma once

#include <cstddef>
#include <map>
#include <string>

// A text-keyed map of untyped pointers. It never owns its values: the holder
// knows what they are and frees them. Iterators stay valid while other keys
// are added or removed, so a walk can outlive changes elsewhere in the map.
class CMapStringToPtr {
public:
    using Storage = std::map<std::string, void*>;
    using const_iterator = Storage::const_iterator;

    // Stores or replaces the value under the key; a replaced value is not freed.
    void SetAt(const std::string& key, void* value) { m_entries[key] = value; }
    [[nodiscard]] bool Lookup(const std::string& key, void*& value) const;
    // The value under the key, or null.
    [[nodiscard]] void* Lookup(const std::string& key) const;
    bool RemoveKey(const std::string& key) { return m_entries.erase(key) != 0; }
    void RemoveAll() { m_entries.clear(); }

    std::size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    Storage m_entries;
};
