/*
 * Declares a mutex-guarded list of strings, appended by threads and counted or copied by tests.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// What happened, in order, across threads.
class Journal {
public:
    void Add(std::string entry);
    std::vector<std::string> Entries() const;
    int Count(const std::string& entry) const;
    int CountPrefix(const std::string& prefix) const;
    void Clear();

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

} // namespace tulk::test
