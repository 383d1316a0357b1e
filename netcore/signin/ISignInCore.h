#pragma once

#include <memory>

class ICoreProperties;
class SignInRuns;

// What a sign-in run needs of the core it signs in to: the properties that
// the network directory reads and stores, and the online state. A run
// reaches the core only through the core's register of runs, which the
// core's shut-down closes before it waits for them.
class ISignInCore {
public:
    virtual ~ISignInCore() = default;
    virtual ICoreProperties& Properties() = 0;
    virtual bool IsOnline() = 0;
    // 0, VNC_AlreadyRunning when online, VNC_CannotBind (still offline) when
    // the listener cannot open, or VNC_NotRunning once the shut-down began.
    [[nodiscard]] virtual int GoOnline(int port) = 0;
    // 0, or VNC_NotRunning when offline.
    [[nodiscard]] virtual int GoOffline() = 0;
    // Shared with the controllers made for the core, which may outlive it.
    virtual std::shared_ptr<SignInRuns> GetSignInRuns() = 0;
};
