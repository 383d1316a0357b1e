#pragma once

#include "protocol/VNCResult.h"

namespace csm {
class message;
}

// A blocking exchange with the servers, as the application offers it: sends
// the request (which stays the caller's) and waits for the outcome; 0 with
// the server's answer in the reply, or the core's result code (-1 when no
// result came).
class IServerExchange {
public:
    virtual ~IServerExchange() = default;
    [[nodiscard]] virtual VNCResult Exchange(const csm::message& request, csm::message& reply) = 0;
};
