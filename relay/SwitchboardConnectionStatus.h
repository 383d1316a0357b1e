#pragma once

#include "core/runtime/PPL_Socket.h"

#include <cstdint>
#include <set>
#include <string>

class SwitchboardConnection;

// One row of the connection status: plain values copied under the
// Switchboard's lock, so that readers never touch a live connection.
struct SwitchboardConnectionStatus {
    // Identity of the row only: no reference is held, never dereference it.
    const SwitchboardConnection* connection = nullptr;
    PPL_SockAddr peerAddress;
    // When the connection was accepted or its connect completed; 0 before.
    std::int32_t connectedSince = 0;
    std::int64_t bytesSent = 0;
    std::int64_t bytesReceived = 0;
    // Bytes per second.
    double receiveRate = 0.0;
    double sendRate = 0.0;
    double peakReceiveRate = 0.0;
    double peakSendRate = 0.0;
    bool outgoing = false;
    // SwitchboardConnection::State.
    int state = 0;
    int routePriority = 0;
    std::set<std::string> clientIds;
};
