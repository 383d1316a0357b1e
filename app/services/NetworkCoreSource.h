#pragma once

class VadroNetCore;

// Where the windows and the application's parts find the network core the
// application runs: it comes and goes with the network services, so it is
// asked for each time it is needed.
class INetworkCoreSource {
public:
    virtual ~INetworkCoreSource() = default;
    // The running core; null before its start and after its stop.
    virtual VadroNetCore* Core() const = 0;
};
