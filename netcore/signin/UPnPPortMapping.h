#pragma once

#include <string>

// Publishes a TCP port on the Internet gateway, forwarding it to this
// computer's local address:
//  0 the mapping was added (the gateway's external address into `external`
//    when given), 1 the gateway refused because the port is in use there
//    (UPnP error 718), 2 no gateway, 4 no local address or another refusal.
// The gateway is found by SSDP, or, when the Global option
// "UPnPGatewayURL" names one (tests: multicast leaves no loopback), read from
// that description URL.
[[nodiscard]] int AddUPnPPortMapping(int externalPort, int internalPort, const char* description,
                                     std::string* external);
