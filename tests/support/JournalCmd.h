#pragma once

#include "core/threads/LiveCmd.h"

#include <atomic>
#include <string>

namespace tulk::test {

class Journal;

// Writes its name to the journal when run and counts its deletion.
class JournalCmd : public CLiveCmd {
public:
    JournalCmd(Journal* journal, std::string name, std::atomic<int>* deleted = nullptr,
               std::string key = kNoCullKey);
    ~JournalCmd() override;
    int Execute() override;

private:
    Journal* m_journal;
    std::string m_name;
    std::atomic<int>* m_deleted;
};

} // namespace tulk::test
