/*
 * Lets a test follow a command from outside; the journal and the counter are borrowed pointers and
 * must outlive the command.
 */
#include "tests/support/JournalCmd.h"

#include "tests/support/Journal.h"

namespace tulk::test {

JournalCmd::JournalCmd(Journal* journal, std::string name, std::atomic<int>* deleted, std::string key)
    : CLiveCmd(std::move(key)), m_journal(journal), m_name(std::move(name)), m_deleted(deleted)
{
}

JournalCmd::~JournalCmd()
{
    if (m_deleted)
        ++*m_deleted;
}

int JournalCmd::Execute()
{
    m_journal->Add(m_name);
    return 1;
}

} // namespace tulk::test
