/*
 * Holds ad records in a vector of owning pointers and lends them out as plain pointers, which stay
 * good until the record itself is removed or the list goes.
 */
#include "adbanner/banner/BannerAdList.h"

#include <algorithm>

void BannerAdList::append(std::unique_ptr<BannerAdRecord> record)
{
    m_records.push_back(std::move(record));
}

std::vector<BannerAdRecord*> BannerAdList::snapshot() const
{
    std::vector<BannerAdRecord*> records;
    records.reserve(m_records.size());
    for (const auto& record : m_records)
        records.push_back(record.get());
    return records;
}

BannerAdRecord* BannerAdList::at(std::size_t index) const
{
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

std::unique_ptr<BannerAdRecord> BannerAdList::remove(const BannerAdRecord* record)
{
    if (!record)
        return nullptr;
    auto found = std::find_if(m_records.begin(), m_records.end(),
                              [record](const auto& entry) { return entry.get() == record; });
    // Identity goes first because duplicates are allowed: given the second of two equal ads, the
    // second is taken, not the first.
    if (found == m_records.end()) {
        found = std::find_if(m_records.begin(), m_records.end(),
                             [record](const auto& entry) { return entry->isSameAd(*record); });
    }
    if (found == m_records.end())
        return nullptr;
    // Moved out first, since erasing destroys what the slot still holds.
    std::unique_ptr<BannerAdRecord> taken = std::move(*found);
    m_records.erase(found);
    return taken;
}
