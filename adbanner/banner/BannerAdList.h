#pragma once

#include "adbanner/banner/BannerAdRecord.h"

#include <cstddef>
#include <memory>
#include <vector>

// The banners a session shows in turn, in the order they were appended (for
// a list from the feed: document order). The list owns its records;
// duplicates are allowed.
class BannerAdList {
public:
    void append(std::unique_ptr<BannerAdRecord> record);
    // The records in order, still owned by the list: walks over a list that
    // may change meanwhile go over a snapshot.
    std::vector<BannerAdRecord*> snapshot() const;
    std::size_t size() const { return m_records.size(); }
    // The record at that place; null past the end.
    BannerAdRecord* at(std::size_t index) const;
    // Takes out the record itself when it is in the list, else the first
    // entry that is the same ad, and hands it to the caller; the entries
    // after it move up one place. Null, and nothing changes, when no entry
    // is the same ad.
    std::unique_ptr<BannerAdRecord> remove(const BannerAdRecord* record);

private:
    std::vector<std::unique_ptr<BannerAdRecord>> m_records;
};
