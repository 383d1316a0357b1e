#include "fuzz/bodies/FuzzBodies.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// Every fuzz target's check over its seed and regression inputs, so that the
// normal test run keeps the checks compiling and the inputs passing.
TEST(FuzzCorpus, EveryInputPassesItsTargetsCheck)
{
    const struct {
        const char* folder;
        tulk::test::FuzzCheck check;
    } targets[] = {
        {"xml_reader", &FuzzXmlReader},
        {"server_message", &FuzzServerMessage},
        {"peer_message", &FuzzPeerMessage},
        {"base64_decode", &FuzzBase64Decode},
        {"xbase_table", &FuzzXBaseTable},
        {"stream_control", &FuzzStreamControl},
        {"stream_packets", &FuzzStreamPackets},
        {"discovery_datagram", &FuzzDiscoveryDatagram},
        {"peer_body", &FuzzPeerBody},
        {"network_directory", &FuzzNetworkDirectory},
        {"old_database", &FuzzOldDatabase},
        {"download_reply", &FuzzDownloadReply},
        {"upload_reply", &FuzzUploadReply},
    };
    for (const auto& target : targets)
        tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), target.folder, target.check);
}
