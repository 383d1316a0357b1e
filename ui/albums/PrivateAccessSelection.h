#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A contact or group picked for an album's private access list.
struct PrivateAccessEntry {
    std::string name;
    std::string memberGuid; // a contact's UserGUID or a group's GroupGUID
    bool isGroup = false;
};

// The picked contacts and groups, one per GUID (compared as GUID keys are:
// the first 32 characters, ignoring case), in the order they were picked.
class CPrivateAccessSelection {
public:
    // The longest name and member GUID an entry keeps: the widths of the
    // picked lists' columns. Longer texts are cut.
    static constexpr std::size_t kNameLength = 260;
    static constexpr std::size_t kGuidLength = 34;

    // A GUID picked again replaces its entry in its place.
    void Add(PrivateAccessEntry entry);
    bool Contains(const std::string& memberGuid) const;
    const std::vector<PrivateAccessEntry>& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    std::vector<PrivateAccessEntry> m_entries;
};

// Every entry of the source added to the target, as Add adds it.
void CopyPrivateAccessSelection(const CPrivateAccessSelection& source, CPrivateAccessSelection& target);

// The line that sums up the contacts (or the groups) of a selection: the
// name of the only one, the number of several, or that none is chosen.
std::string AccessSummaryLine(const CPrivateAccessSelection& selection, bool groups);
