#include "netcore/directory/EndpointTable.h"

std::string EndpointTable::Lookup(int messageId) const
{
    std::shared_ptr<const Entries> entries;
    {
        const std::lock_guard guard(m_mutex);
        entries = m_entries;
    }
    const auto found = entries->byMessageId.find(messageId);
    return found != entries->byMessageId.end() ? found->second : entries->defaultEndpoint;
}

void EndpointTable::Set(int messageId, const std::string& endpoint)
{
    const std::lock_guard guard(m_mutex);
    auto changed = std::make_shared<Entries>(*m_entries);
    changed->byMessageId[messageId] = endpoint;
    m_entries = std::move(changed);
}

void EndpointTable::Replace(Entries entries)
{
    auto table = std::make_shared<const Entries>(std::move(entries));
    const std::lock_guard guard(m_mutex);
    m_entries = std::move(table);
}

void EndpointTable::Clear()
{
    Replace({});
}

EndpointTable& GetEndpointTable()
{
    // Never destroyed: a thread that runs on while the process exits (a
    // server request, or one of the program's own workers the exit did not
    // wait for) still finds a whole table, not one that static destruction
    // has already taken apart.
    static EndpointTable* const table = new EndpointTable;
    return *table;
}
