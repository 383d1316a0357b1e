#pragma once

#include <functional>
#include <string>

// The dotted IPv4 address of this computer that reaches the network
// directory's host (a connected UDP socket's local end), else the address of
// the host name.
[[nodiscard]] bool GetLocalIPAddress(std::string& address);
// True when a TCP socket binds to the port on every local address.
[[nodiscard]] bool IsPortFree(int port);

// "UseUPNPPortForwarding" (1 without the user's settings): the listen port
// is published on the gateway.
[[nodiscard]] bool IsUPnPForwardingOn();

// How the port is published on the Internet gateway: 0 mapped, 1 busy on the
// gateway (try the next port), anything else leaves the port unmapped.
using PortMapper = std::function<int(int port, const std::string& description)>;

// Chooses the relay's listen port from "ListenPort" (default 5272) on: the
// first free one, mapped on the gateway when "UseUPNPPortForwarding" allows;
// a port that the gateway reports busy moves on to the next. At most 1000
// ports are looked at in all. A nonzero `from` starts the search there
// instead. Stores "ListenPort" and "IPAddress".
[[nodiscard]] bool ChooseListenPort(int& port, std::string& address, const PortMapper& mapper, int from = 0);
