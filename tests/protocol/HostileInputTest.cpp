/*
 * Feeds randomly damaged copies of good fixture messages to three document types. Each round picks
 * a seed text, applies a few byte edits and reads the result as a server message, a peer message
 * and an action in turn. An exception of another type is not caught here and so fails the test.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <random>

// Whatever a peer or server sends, reading either succeeds or throws
// XMLBindingException; nothing else escapes and nothing crashes.
TEST(HostileInput, DamagedMessagesFailCleanly)
{
    const std::string seeds[] = {ReadFixture("GeneralErrorResponse.xml"), ReadFixture("PeerRefusal.xml"),
                                 ReadFixture("ClientLogoff.xml"), ReadFixture("PeerAlbumList.xml"),
                                 ReadFixture("PeerAlbumFiles.xml"), ReadFixture("PeerChatRequests.xml"),
                                 ReadFixture("ActionPeerInvite.xml"), ReadFixture("ActionServerMessage.xml")};
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        // Takes the 8 seeds in turn, so 3000 rounds damage each of them 375 times.
        std::string text = seeds[static_cast<std::size_t>(round) % std::size(seeds)];
        const int edits = 1 + static_cast<int>(random() % 4);
        // An erase may empty the text, and the modulo by its size below would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            // Removes 1 to 8 bytes; near the end erase stops at the last byte.
            case 1: text.erase(at, 1 + random() % 8); break;
            // Copies 1 to 16 bytes of the text to another place, which can duplicate pieces of
            // markup.
            default: text.insert(at, text.substr(random() % text.size(), 1 + random() % 16)); break;
            }
        }
        csm::message server;
        ccm::message peer;
        scm::Action action;
        // The first throw ends the round, so parsed counts texts that all three types accepted.
        try {
            LoadXmlFromString(text, server);
            LoadXmlFromString(text, peer);
            LoadXmlFromString(text, action);
            ++parsed;
        } catch (const XMLBindingException&) {
        }
    }
    // Shows that some damaged texts still read, so the loop did not merely exercise the refusals.
    EXPECT_GT(parsed, 0);
}
