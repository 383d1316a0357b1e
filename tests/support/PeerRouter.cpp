// The relay node of the peer tests, in a process of its own: our Switchboard
// forwarding for others (option bits 3), as the servers' relay nodes do. It
// listens on a port the system picks, prints "READY <port>" and runs until
// its standard input ends; the line "close" closes every connection cleanly.
#include "relay/Switchboard.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <netinet/in.h>

int main()
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    std::uint16_t port = 0;
    if (router.StartListener(INADDR_LOOPBACK, 0) != SwitchboardResult::NoError || !router.GetListenPort(port)) {
        std::printf("FAILED\n");
        return 1;
    }
    std::printf("READY %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        // A clean shut-down: every connection told before the end.
        if (line == "close") {
            router.CloseAllConnections();
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
