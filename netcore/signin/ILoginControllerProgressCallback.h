#pragma once

#include "core/live/RefCounted.h"

#include <string>

// What a sign-in run reports, on the run's own thread (an implementation
// that touches windows posts to the UI thread).
class ILoginControllerProgressCallback : public IRefCounted {
public:
    // 0 offline, 1 fetching the network directory, 2 signing in, 3 online.
    virtual void OnLoginStateChanged(int state) = 0;
    // Kind 1 a newer version exists, 2 this one is below the required one;
    // true when an update was started.
    virtual bool OnUpdateOffered(const std::string& updateUrl, int kind) = 0;
    virtual void OnLoginRejected(int errorCode, bool show) = 0;
    virtual void OnLoginError(const std::string& message, bool show) = 0;
    // The run has ended.
    virtual void OnLoginFinished() = 0;
    // The directory carries a message for the user; with continueFlag false
    // the program closes.
    virtual void OnFatalError(const std::string& message, bool continueFlag) = 0;
};
