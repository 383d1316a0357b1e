#pragma once

#include "netcore/directory/IServerExchange.h"

// The application's blocking exchange through the core
// (Sync_SendServerMessage), for the code that needs an IServerExchange.
class SyncServerExchange : public IServerExchange {
public:
    VNCResult Exchange(const csm::message& request, csm::message& reply) override;
};
