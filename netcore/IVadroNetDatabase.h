#pragma once

#include "core/RefCounted.h"

#include <string>

// What the network core reads of the application's records; the
// application implements it and hands it to VadroNetCore::Startup. The peer
// identities join it with the peer routes that use them.
class IVadroNetDatabase : public IRefCounted {
public:
    // This user's screen name.
    virtual void GetScreenName(std::string& name) = 0;
};
