#pragma once

#include <optional>
#include <string>

struct UPnPGateway;

// Publishes a TCP port on the Internet gateway, forwarding it to this
// computer's local address:
//  0 the mapping was added (the gateway's external address into `external`
//    when given), 1 the gateway refused because the port is in use there
//    (UPnP error 718), 2 no gateway, 4 no local address or another refusal.
// The gateway is found by SSDP, or, when the Global option
// "UPnPGatewayURL" names one (tests: multicast leaves no loopback), read from
// that description URL. The search runs in the background
// (UPnPGatewaySearch): until it has found the gateway the answer is 2 and
// the mapping is made once it has.
[[nodiscard]] int AddUPnPPortMapping(int externalPort, int internalPort, const char* description,
                                     std::string* external);
// Starts the gateway search ahead of the first mapping.
void StartUPnPGatewaySearch();

// The gateway at the description address, or by SSDP on the local network
// when the address is empty (which waits for answers); empty when none.
[[nodiscard]] std::optional<UPnPGateway> FindUPnPGateway(const std::string& descriptionUrl);
// One mapping on a known gateway, with the results above.
[[nodiscard]] int MapUPnPPort(const UPnPGateway& gateway, int externalPort, int internalPort,
                              const std::string& localAddress, const std::string& description,
                              std::string* external);
