#pragma once

#include "netcore/directory/IServerExchange.h"

class IRequestSender;

namespace tulk::test {

// The blocking exchange through the core, as the application makes it: queue
// the request and wait (bounded) for its outcome.
class CoreServerExchange : public IServerExchange {
public:
    // `core` is the running core, which outlives this.
    explicit CoreServerExchange(IRequestSender& core) : m_core(core) {}

    VNCResult Exchange(const csm::message& request, csm::message& reply) override;

private:
    IRequestSender& m_core;
};

} // namespace tulk::test
