#pragma once

#include <string>

class IVadroNetEventHandler;
class PPL_Lock;
class Switchboard;

// What the stream manager uses of its owner: the network core, or a test's
// or fuzz check's stand-in.
class IPeerStreamHost {
public:
    virtual ~IPeerStreamHost() = default;
    // The lock of every stream operation (the core lock).
    virtual PPL_Lock* GetLock() = 0;
    // Null once the relay is going away. Under the lock.
    virtual Switchboard* GetSwitchboard() = 0;
    // This client's id; false when it has none.
    virtual bool GetOwnId(std::string& id) = 0;
    // Makes sure the relay has a way to the peer before a stream opens.
    virtual void PreparePeerRoute(const std::string& peerId) = 0;
    virtual IVadroNetEventHandler* GetEventHandler() = 0;
};
