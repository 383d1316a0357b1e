/*
 * Sets up a router on loopback, connects two peers to it and opens a media stream from one to the
 * other. The order matters: both peers must be announced at the router before each registers the
 * other there, and the stream is opened over that route. On success, outgoing and incoming hold
 * its two ends.
 */
#include "tests/support/StreamPeerPair.h"

#include "core/xml/XmlDocument.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/PeerStreamManager.h"
#include "protocol/StreamDescriptor.h"
#include "protocol/VNCResult.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

namespace tulk::test {

bool StreamPeerPair::Open()
{
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    // Port 0 lets the system pick a free port, so the real number has to be read back before the
    // peers can connect.
    EXPECT_EQ(router.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t port = 0;
    EXPECT_TRUE(router.GetListenPort(port));
    for (StreamPeer* peer : {&owner, &viewer})
        EXPECT_EQ(peer->Relay().ConnectIfNew(LoopbackAddress(port), 0, 0), SwitchboardResult::NoError);
    if (!WaitFor([&] {
            return router.IsClientAnnounced(kOwner) == SwitchboardResult::NoError &&
                   router.IsClientAnnounced(kViewer) == SwitchboardResult::NoError;
        })) {
        ADD_FAILURE() << "the peers were not announced at the router";
        return false;
    }
    EXPECT_EQ(owner.Relay().RegisterClientAtAddress(LoopbackAddress(port), kViewer), SwitchboardResult::NoError);
    EXPECT_EQ(viewer.Relay().RegisterClientAtAddress(LoopbackAddress(port), kOwner), SwitchboardResult::NoError);

    ccm::StreamDescriptor descriptor;
    descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
    descriptor.MediaStream->FileGUID = "F0000000000000000000000000000001";
    descriptor.MediaStream->Token = "T1";
    std::string text;
    SaveXmlToString(descriptor, text);
    int chunkSize = OutgoingPeerStream::kDefaultChunkSize;
    if (owner.Streams().OpenStream(kViewer, text, "M1", "M1", &chunkSize, &outgoing, true) != VNC_OK) {
        ADD_FAILURE() << "the stream did not open";
        return false;
    }
    // The offer reaches the viewer's event handler separately from OpenStream's return, so it is
    // polled for.
    if (!WaitFor([&] { return viewerEvents->MediaStreams().size() == 1; })) {
        ADD_FAILURE() << "the viewer was not offered the stream";
        return false;
    }
    incoming = viewerEvents->MediaStreams().front();
    // A failed EXPECT does not leave the function; it turns into false here, as does an earlier
    // failure in the same test.
    return !::testing::Test::HasFailure();
}

} // namespace tulk::test
