// The relay node of the peer tests, in a process of its own: our Switchboard
// forwarding for others (option bits 3), as the servers' relay nodes do. It
// listens on the port its argument names, or on one the system picks when
// none is named or that one is taken, prints "READY <port>" and runs until
// its standard input ends; the line "close" closes every connection cleanly.
#include "relay/Switchboard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <netinet/in.h>

int main(int argc, char** argv)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    const unsigned long wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    const auto listen = [&router](unsigned long on) {
        return router.StartListener(INADDR_LOOPBACK, static_cast<std::uint16_t>(on)) == SwitchboardResult::NoError;
    };
    const bool listening = (wanted > 0 && wanted <= 65535 && listen(wanted)) || listen(0);
    std::uint16_t port = 0;
    if (!listening || !router.GetListenPort(port)) {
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
