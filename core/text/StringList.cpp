/*
 * Keeps texts in a vector that is larger than the list, with a separate count marking where the
 * list ends, and copies a GUID list out by index.
 */
#include "core/text/StringList.h"

#include <stdexcept>

CFStringList::CFStringList() : m_storage(kInitialSize)
{
}

int CFStringList::Add(const std::string& text)
{
    const auto index = static_cast<std::size_t>(m_count);
    // Only a full storage grows: the 1001st text has index 1000, so 1000 slots become 1100 first.
    if (index >= m_storage.size())
        m_storage.resize(m_storage.size() + kGrowBy);
    m_storage[index] = text;
    ++m_count;
    return 1;
}

std::string CFStringList::GetAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_storage.size())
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
