#pragma once

#include "core/runtime/PPL_Socket.h"

#include <cstdint>

namespace tulk::test {

// 127.0.0.1 at the port: where every test's sockets meet.
inline PPL_SockAddr LoopbackAddress(std::uint16_t port)
{
    PPL_SockAddr address;
    address.SetAddress(0x7F000001);
    address.SetPort(port);
    return address;
}

} // namespace tulk::test
