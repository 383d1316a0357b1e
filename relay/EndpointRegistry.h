#pragma once

#include "core/live/RefCounted.h"
#include "relay/SwitchboardTypes.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>

class SwitchboardConnection;

enum class EndpointKind : int {
    // The client announced itself on the connection.
    EndpointAnnounced = 0,
    // The client was seen sending on the connection, or the core registered it.
    EndpointLearned = 1,
};

// Which connections reach which client id. Every entry holds a reference to
// its connection. No lock: callers hold the Switchboard's lock.
class EndpointRegistry {
public:
    EndpointRegistry() = default;
    EndpointRegistry(const EndpointRegistry&) = delete;
    EndpointRegistry& operator=(const EndpointRegistry&) = delete;

    // An existing pair keeps its first kind.
    void Register(SwitchboardConnection* connection, const std::string& client, EndpointKind kind);
    void Unregister(SwitchboardConnection* connection, const std::string& client);
    void UnregisterClient(const std::string& client);
    void UnregisterKind(const std::string& client, EndpointKind kind);
    void UnregisterConnection(SwitchboardConnection* connection);

    // The connection of the highest route priority; NotFound when none.
    SwitchboardResult FindEndpoint(const std::string& client, RefPtr<SwitchboardConnection>& connection) const;
    // The first entry of the kind; `connection` may be null.
    SwitchboardResult FindEndpointOfKind(const std::string& client, RefPtr<SwitchboardConnection>* connection,
                                         EndpointKind kind) const;
    bool IsRegistered(SwitchboardConnection* connection, const std::string& client) const;
    void GetClientsOfConnection(SwitchboardConnection* connection, std::set<std::string>& clients) const;
    void Clear();

private:
    struct Endpoint {
        RefPtr<SwitchboardConnection> connection;
        EndpointKind kind;
    };
    struct Served {
        RefPtr<SwitchboardConnection> connection;
        std::string client;
    };

    void RemoveClientEntries(const std::string& client, SwitchboardConnection* connection);

    std::unordered_multimap<std::string, Endpoint> m_byClient;
    std::multimap<SwitchboardConnection*, Served> m_byConnection;
};
