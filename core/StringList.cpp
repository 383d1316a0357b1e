/*
 * Appends texts to storage that grows in fixed steps, and copies a GUID list into a vector of
 * strings.
 */
#include "core/StringList.h"

#include <new>
#include <stdexcept>

CFStringList::CFStringList() : m_storage(kInitialSize)
{
}

int CFStringList::Add(const std::string& text)
{
    try {
        if (m_count >= static_cast<int>(m_storage.size()))
            m_storage.resize(m_storage.size() + kGrowBy);
        m_storage[static_cast<std::size_t>(m_count)] = text;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Raised only after the copy succeeds, so running out of memory leaves the count as it was.
    ++m_count;
    return 1;
}

std::string CFStringList::GetAt(int index) const
{
    // The limit is the allocated size, not m_count, so unfilled slots are readable too.
    if (index < 0 || index >= static_cast<int>(m_storage.size()))
        throw std::invalid_argument("CFStringList::GetAt: index outside the list's storage");
    return m_storage[static_cast<std::size_t>(index)];
}

int CopyGuidListToStrings(const CGuidList& list, std::vector<std::string>& out)
{
    const int count = list.GetCount();
    out.reserve(out.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(list.GetAt(i));
    return count;
}
