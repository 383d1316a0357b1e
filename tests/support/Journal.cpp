/*
 * Keeps a list of strings behind one mutex, so threads can add entries while a test counts or
 * copies them.
 */
#include "tests/support/Journal.h"

namespace tulk::test {

void Journal::Add(std::string entry)
{
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

std::vector<std::string> Journal::Entries() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries;
}

int Journal::Count(const std::string& entry) const
{
    const std::lock_guard lock(m_mutex);
    int count = 0;
    for (const std::string& seen : m_entries)
        count += seen == entry;
    return count;
}

int Journal::CountPrefix(const std::string& prefix) const
{
    const std::lock_guard lock(m_mutex);
    int count = 0;
    // Searching backwards from position 0 can match only at the start, so "run" counts "run:1" but
    // not "rerun".
    for (const std::string& seen : m_entries)
        count += seen.rfind(prefix, 0) == 0;
    return count;
}

void Journal::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace tulk::test
