/*
 * Keeps the pairs of client id and connection in two indexes, one searched by client to find a
 * route, the other by connection to find whom it serves. Register adds a pair to both, and each
 * removal has to take it out of both, or one index would go on answering for a pair the other has
 * forgotten. Entries own references, so the removing methods make sure that a connection outlives
 * the erasing of its own entries.
 */
#include "relay/EndpointRegistry.h"

#include "core/runtime/Log.h"
#include "relay/SwitchboardConnection.h"

#include <utility>
#include <vector>

void EndpointRegistry::Register(SwitchboardConnection* connection, const std::string& client, EndpointKind kind)
{
    // Both indexes are multimaps and would accept the same pair twice, so this check alone keeps
    // pairs unique.
    if (IsRegistered(connection, client))
        return;
    PPL_LogPrint(0, "Registering Switchboard (%s) endpoint at: %s", client.c_str(), connection->GetName().c_str());
    m_byClient.emplace(client, Endpoint{RefPtr<SwitchboardConnection>(connection), kind});
    m_byConnection.emplace(connection, Served{RefPtr<SwitchboardConnection>(connection), client});
}

void EndpointRegistry::RemoveClientEntries(const std::string& client, SwitchboardConnection* connection)
{
    auto range = m_byClient.equal_range(client);
    // Other connections of the same client stay. The iterator is taken from erase, since the
    // erased one is no longer valid.
    for (auto it = range.first; it != range.second;) {
        if (it->second.connection.get() == connection)
            it = m_byClient.erase(it);
        else
            ++it;
    }
}

void EndpointRegistry::Unregister(SwitchboardConnection* connection, const std::string& client)
{
    // The entries' references are let go only after both indexes are done,
    // so that the last one never destroys the connection while it is used.
    RefPtr<SwitchboardConnection> keep(connection);
    auto range = m_byConnection.equal_range(connection);
    for (auto it = range.first; it != range.second;) {
        if (it->second.client == client) {
            PPL_LogPrint(0, "Unregistering Switchboard (%s) endpoint at: %s", client.c_str(),
                         connection->GetName().c_str());
            it = m_byConnection.erase(it);
        } else {
            ++it;
        }
    }
    RemoveClientEntries(client, connection);
}

void EndpointRegistry::UnregisterClient(const std::string& client)
{
    // Looked up afresh each round, because Unregister erases the entry just found. That entry is
    // gone after each round, so the loop ends, and a client reached by three connections takes
    // three rounds.
    for (;;) {
        const auto found = m_byClient.find(client);
        if (found == m_byClient.end())
            return;
        const RefPtr<SwitchboardConnection> connection = found->second.connection;
        Unregister(connection.get(), client);
    }
}

void EndpointRegistry::UnregisterKind(const std::string& client, EndpointKind kind)
{
    // Collected first, because Unregister erases from the very range this loop walks. The copied
    // references also keep the connections alive until all are done.
    std::vector<RefPtr<SwitchboardConnection>> matching;
    auto range = m_byClient.equal_range(client);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.kind == kind)
            matching.push_back(it->second.connection);
    }
    for (const auto& connection : matching)
        Unregister(connection.get(), client);
}

void EndpointRegistry::UnregisterConnection(SwitchboardConnection* connection)
{
    RefPtr<SwitchboardConnection> keep(connection);
    auto range = m_byConnection.equal_range(connection);
    for (auto it = range.first; it != range.second; ++it) {
        PPL_LogPrint(0, "Unregistering Switchboard (%s) endpoint at: %s", it->second.client.c_str(),
                     connection->GetName().c_str());
        // The client string passed here lives in the m_byConnection entry. RemoveClientEntries
        // touches only m_byClient, so the string stays valid, and the entries themselves go in one
        // erase after the loop.
        RemoveClientEntries(it->second.client, connection);
    }
    m_byConnection.erase(connection);
}

SwitchboardResult EndpointRegistry::FindEndpoint(const std::string& client,
                                                 RefPtr<SwitchboardConnection>& connection) const
{
    const SwitchboardConnection* best = nullptr;
    auto range = m_byClient.equal_range(client);
    for (auto it = range.first; it != range.second; ++it) {
        // Strictly greater, so among equal priorities the first one met stays: 1, 3, 3 gives the
        // first 3. With no entry for the client the caller's connection is left as it was.
        if (!best || it->second.connection->GetRoutePriority() > best->GetRoutePriority()) {
            best = it->second.connection.get();
            connection = it->second.connection;
        }
    }
    return best ? SwitchboardResult::NoError : SwitchboardResult::NotFound;
}

SwitchboardResult EndpointRegistry::FindEndpointOfKind(const std::string& client,
                                                       RefPtr<SwitchboardConnection>* connection,
                                                       EndpointKind kind) const
{
    auto range = m_byClient.equal_range(client);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.kind == kind) {
            // With a null pointer the call only tells whether such an entry exists.
            if (connection)
                *connection = it->second.connection;
            return SwitchboardResult::NoError;
        }
    }
    return SwitchboardResult::NotFound;
}

bool EndpointRegistry::IsRegistered(SwitchboardConnection* connection, const std::string& client) const
{
    auto range = m_byClient.equal_range(client);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.connection.get() == connection)
            return true;
    }
    return false;
}

void EndpointRegistry::GetClientsOfConnection(SwitchboardConnection* connection,
                                              std::set<std::string>& clients) const
{
    auto range = m_byConnection.equal_range(connection);
    for (auto it = range.first; it != range.second; ++it)
        clients.insert(it->second.client);
}

void EndpointRegistry::Clear()
{
    // Moved out first: releasing a connection may run code that looks here.
    auto byClient = std::move(m_byClient);
    auto byConnection = std::move(m_byConnection);
    // A moved-from map need not be empty, so both are cleared before the locals release their
    // references at the end of the scope.
    m_byClient.clear();
    m_byConnection.clear();
}
