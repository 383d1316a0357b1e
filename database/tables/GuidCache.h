#pragma once

#include "core/threads/RankedMutex.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A text-to-text map that exists only after Init; the main database keeps
// the folder path of each PathGUID in one. Used from several threads, so it
// guards itself.
class CGuidCache {
public:
    CGuidCache() = default;
    virtual ~CGuidCache() = default;
    CGuidCache(const CGuidCache&) = delete;
    CGuidCache& operator=(const CGuidCache&) = delete;

    bool Init();
    bool Lookup(const std::string& key, std::string& value) const;
    bool Set(const std::string& key, const std::string& value);
    void Remove(const std::string& key);
    void Clear();
    void Free();
    int GetCount() const;
    // A snapshot of the keys, in no order; empty before Init.
    std::vector<std::string> GetKeys() const;

private:
    mutable RankedMutex m_mutex {LockRanks::kGuidCache};
    std::unique_ptr<std::unordered_map<std::string, std::string>> m_map;
};
