#pragma once

#include "netcore/shared/IVadroNetEventHandler.h"

#include <string>

namespace ccm {
class message;
}

// Answers a peer's request or message: the core hands it every one that
// arrives, on the request pool, without the core lock; the relayed requests
// of the server's pending actions come here too. Fills `reply`, which goes
// back when the peer waits for one.
class IPeerRequestAnswerer {
public:
    virtual ~IPeerRequestAnswerer() = default;
    virtual void Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                        ccm::message& reply) = 0;
};
