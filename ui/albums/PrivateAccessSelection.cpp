/*
 * Keeps picked contacts and groups as a list with one entry per GUID and words it as a summary
 * line. Add and Contains both compare through SameGuidKey, and copying goes through Add, so a
 * merged selection keeps the same rule.
 */
#include "ui/albums/PrivateAccessSelection.h"

#include "app/services/StringResource.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"

#include <algorithm>

void CPrivateAccessSelection::Add(PrivateAccessEntry entry)
{
    if (entry.name.size() > kNameLength)
        entry.name.resize(kNameLength);
    // Cut before the search, so the GUID compared is the one stored; the 32 characters that count
    // all lie within the 34 kept.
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
    // An entry the target already holds takes the source's name and isGroup.
    for (const PrivateAccessEntry& entry : source.Entries())
        target.Add(entry);
}

std::string AccessSummaryLine(const CPrivateAccessSelection& selection, bool groups)
{
    int count = 0;
    std::string first;
    // Only entries of the asked kind raise the count, and the name is taken while it is still 0:
    // three groups give 3 and the first one's name, which only the single case uses.
    for (const PrivateAccessEntry& entry : selection.Entries())
        if (entry.isGroup == groups && count++ == 0)
            first = entry.name;
    std::string text;
    if (count == 1)
        (void)LoadFormatString(text, groups ? IDS_SHARED_WITH_GROUP : IDS_SHARED_WITH_CONTACT, first.c_str());
    else if (count > 1)
        (void)LoadFormatString(text, groups ? IDS_SHARED_WITH_GROUPS : IDS_SHARED_WITH_CONTACTS,
                               static_cast<unsigned>(count));
    else
        text = StringFromResource(groups ? IDS_NO_GROUPS_SELECTED_SUMMARY : IDS_NO_CONTACTS_SELECTED_SUMMARY);
    return text;
}
