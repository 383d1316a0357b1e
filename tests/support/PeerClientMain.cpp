// The headless client program of the peer tests (PeerClient): started as
//     tulk_peer_client <directory URL> <CA file> <user name> <password>
// with PROJECTTULK_HOME set to a folder of its own. It prints "READY" once
// its core runs, then answers one command line at a time until its input
// ends or says "quit".
#include "tests/support/PeerClient.h"
#include "netcore/VadroNetCore.h"
#include "tests/support/PeerAlbums.h"
#include "tests/support/PeerChatModule.h"
#include "tests/support/PeerTransfers.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> <CA file> <user name> <password>\n", argv[0]);
        return 2;
    }
    tulk::test::PeerClient client({argv[1], argv[2], argv[3], argv[4]});
    if (!client.Start()) {
        client.Emit("FAILED");
        return 1;
    }
    const char* home = std::getenv("PROJECTTULK_HOME");
    const auto transfers = MakeRefCounted<tulk::test::PeerTransfers>(client, home ? home : ".");
    transfers->Attach();
    // Outlives the core, whose request pool may still answer from its profile.
    tulk::test::PeerAlbums albums(client, home ? home : ".");
    albums.Attach();
    const std::shared_ptr<void> chat = tulk::test::AttachPeerChat(client, argv[3]);
    client.Emit("READY");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit")
        client.Emit(client.Run(line));
    // The transfers' threads end first, then the core, which may call the
    // transfers until it is gone.
    transfers->Stop();
    (void)VadroNetCore::Shutdown();
    return 0;
}
