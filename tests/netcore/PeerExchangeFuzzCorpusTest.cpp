#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/PeerExchangeFuzzBodies.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// The seeds of the fuzzers of peers' and the server's messages pass their
// checks in the normal test run; each target in a process of its own, as
// each starts a network core of its own once, and stops it again before the
// process ends.
TEST(PeerExchangeFuzzCorpus, PeerSignaturesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "peer_signature", &FuzzPeerSignature);
    EndPeerExchangeChecks();
}

TEST(PeerExchangeFuzzCorpus, PeerRequestsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "peer_request", &FuzzPeerRequest);
    EndPeerExchangeChecks();
}

TEST(PeerExchangeFuzzCorpus, ClientResponsesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "client_response", &FuzzClientResponse);
    EndPeerExchangeChecks();
}

TEST(PeerExchangeFuzzCorpus, ServerResponsesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "server_response", &FuzzServerResponse);
    EndPeerExchangeChecks();
}
