#pragma once

#include "netcore/directory/IServerExchange.h"

namespace tulk::test {

// The blocking exchange through the core, as the application makes it: queue
// the request and wait (bounded) for its outcome.
class CoreServerExchange : public IServerExchange {
public:
    VNCResult Exchange(const csm::message& request, csm::message& reply) override;
};

} // namespace tulk::test
