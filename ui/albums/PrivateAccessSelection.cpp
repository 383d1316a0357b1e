#include "ui/albums/PrivateAccessSelection.h"

#include "core/text/GuidKeyLess.h"

#include <algorithm>

void CPrivateAccessSelection::Add(PrivateAccessEntry entry)
{
    if (entry.name.size() > kNameLength)
        entry.name.resize(kNameLength);
    if (entry.memberGuid.size() > kGuidLength)
        entry.memberGuid.resize(kGuidLength);
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const PrivateAccessEntry& e) { return SameGuidKey(e.memberGuid, entry.memberGuid); });
    if (same != m_entries.end())
        *same = std::move(entry);
    else
        m_entries.push_back(std::move(entry));
}

bool CPrivateAccessSelection::Contains(const std::string& memberGuid) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const PrivateAccessEntry& e) { return SameGuidKey(e.memberGuid, memberGuid); });
}

void CopyPrivateAccessSelection(const CPrivateAccessSelection& source, CPrivateAccessSelection& target)
{
    for (const PrivateAccessEntry& entry : source.Entries())
        target.Add(entry);
}
