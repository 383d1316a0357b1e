#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace tulk::test {
namespace {

const std::string kHoliday = "A1B00000000000000000000000000041"; // alice's, public, top level
const std::string kFamily = "A1B00000000000000000000000000042";  // alice's, private, top level
const std::string kBeach = "A1B00000000000000000000000000043";   // alice's, private, inside kFamily
const std::string kSurf = "F11E0000000000000000000000000041";    // in kHoliday
const std::string kBatch = "BA7C0000000000000000000000000001";   // private, invites bob and carol
const std::string kUpload = "BA7C0000000000000000000000000002";  // public, its hosted upload failed
const std::string kOld = "BA7C0000000000000000000000000003";     // public, about to expire
const std::string kToBob = "C0C00000000000000000000000000001";
const std::string kToCarol = "C0C00000000000000000000000000002";
const std::string kUploadToBob = "C0C00000000000000000000000000003";
const std::string kOldToBob = "C0C00000000000000000000000000004";
const std::string kCarol = "CA401000000000000000000000000003";

// Alice and bob in processes of their own over the comment client, whose
// server actions and peer requests reach the session's inbox and
// invitation handlers; contacts of each other, signed in through the
// loopback server and the router.
class InvitationDemoTest : public SignInClientPair {
protected:
    InvitationDemoTest() : SignInClientPair(true, "COMMENT_CLIENT") {}

    // Queues the action for the member alone.
    void Queue(const std::string& member, const std::string& id, const std::string& action)
    {
        ASSERT_EQ(m_server.Command("member_action " + member + " " + id + " " + action), "ok") << action;
    }

    // Polls the member's pending actions, as the frame's timer does, until
    // every one of the ids is processed.
    static void PollUntilProcessed(PeerProgram& client, const std::vector<std::string>& ids)
    {
        ASSERT_EQ(client.Command("poll"), "ok");
        ASSERT_TRUE(WaitFor([&] {
            const std::string processed = client.Command("processed");
            for (const std::string& id : ids) {
                if (processed.find(" " + id) == std::string::npos)
                    return false;
            }
            return true;
        })) << client.Command("processed");
    }

    // After bob signed in again each learns again where the other is.
    void Reacquaint()
    {
        for (auto [client, peer, name] :
             {std::tuple{m_alice.get(), kBob, "bob"}, std::tuple{m_bob.get(), kAlice, "alice"}}) {
            ASSERT_EQ(client->Command("identify " + peer), "ok");
            const std::string known = "ok " + std::string(name) + " 0002 0001";
            ASSERT_TRUE(WaitFor([&] { return client->Command("contact " + peer) == known; }))
                << client->Command("contact " + peer);
        }
    }

    // The coupons of the ClaimCoupon requests the server was sent, in order.
    std::vector<std::string> ServerClaims()
    {
        std::vector<std::string> coupons;
        const int count = std::stoi(m_server.Command("count"));
        for (int index = 0; index < count; ++index) {
            if (m_server.Command("get " + std::to_string(index) + " element") == "ClaimCoupon")
                coupons.push_back(m_server.Command("get " + std::to_string(index) + " coupon"));
        }
        return coupons;
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_bob->Stop());
        EXPECT_TRUE(m_alice->Stop());
        EXPECT_TRUE(m_router->Stop());
    }
};

// Alice's invitation notices wait at the server as her pending actions and
// change her main database when she polls: the private batch is published
// (its web address, "0002", one private album counted, none public), bob's
// invitation is delivered three times and viewed on the web, carol's is
// sent again and then fails; a failure leaves a batch whose upload failed
// ("1004") as it is, and an expiry closes its batch. Bob is never told.
TEST_F(InvitationDemoTest, AlicesNoticesComeAsHerPendingActions)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");
    ASSERT_EQ(m_alice->Command("batch " + kBatch + " " + kFamily + " 0001 0001 " + kToBob + ":" + kBob + " " + kToCarol
                               + ":" + kCarol),
              "ok");
    ASSERT_EQ(m_alice->Command("batch " + kUpload + " " + kFamily + " 0002 1004 " + kUploadToBob + ":" + kBob), "ok");
    ASSERT_EQ(m_alice->Command("batch " + kOld + " " + kFamily + " 0002 0002 " + kOldToBob + ":" + kBob), "ok");

    Queue(kAlice, "notice-1", "publish " + kBatch + " https://web.example/family");
    Queue(kAlice, "notice-2", "delivery " + kToBob + " 0000 " + kToBob + " 0000 " + kToCarol + " 0000");
    Queue(kAlice, "notice-3", "delivery " + kToBob + " 0000 " + kToCarol + " 0001");
    Queue(kAlice, "notice-4", "view " + kToBob);
    Queue(kAlice, "notice-5", "delivery " + kToCarol + " 0002");
    Queue(kAlice, "notice-6", "failure " + kUpload);
    Queue(kAlice, "notice-7", "expiry " + kOld);
    PollUntilProcessed(*m_alice, {"notice-1", "notice-2", "notice-3", "notice-4", "notice-5", "notice-6", "notice-7"});

    EXPECT_EQ(m_alice->Command("batch? " + kBatch), "ok 0002 https://web.example/family");
    EXPECT_EQ(m_alice->Command("setting PrivateAlbumsUsed"), "ok 1");
    EXPECT_EQ(m_alice->Command("setting PrivateAlbumsRemaining"), "ok 9");
    EXPECT_EQ(m_alice->Command("setting PublicAlbumsUsed"), "ok 0");
    EXPECT_EQ(m_alice->Command("setting PublicAlbumsRemaining"), "ok 10");
    EXPECT_EQ(m_alice->Command("invite? " + kToBob), "ok 3 1 0 -");
    EXPECT_EQ(m_alice->Command("invite? " + kToCarol), "ok -99 0 0 -");
    EXPECT_EQ(m_alice->Command("batch? " + kUpload), "ok 1004 -");
    EXPECT_EQ(m_alice->Command("batch? " + kOld), "ok 0003 -");

    ASSERT_EQ(m_bob->Command("poll"), "ok");
    EXPECT_EQ(m_bob->Command("processed"), "ok") << "none of them was bob's";
}

// An invitation to alice's private sub-album waits at the server while bob
// is signed out and reaches his inbox after he signs in. Bob accepts it
// online: his claim reaches alice through the router, which counts one
// client view and grants him the top-level album, which he then lists; a
// second acceptance counts again and grants nothing more.
TEST_F(InvitationDemoTest, AnInvitationWaitingForBobIsAcceptedAndOpensAlicesAlbum)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kHoliday + " public root Holiday"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kBeach + " private " + kFamily + " Beach"), "ok");
    ASSERT_EQ(m_alice->Command("batch " + kBatch + " " + kBeach + " 0001 0002 " + kToBob + ":" + kBob), "ok");

    ASSERT_EQ(m_bob->Command("signout"), "ok");
    Queue(kBob, "invite-1", "invite " + kAlice + " " + kToBob + " " + kBeach + " Beach 0001");
    EXPECT_EQ(m_bob->Command("invitation? " + kToBob), "error none");
    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    Reacquaint();
    PollUntilProcessed(*m_bob, {"invite-1"});
    EXPECT_EQ(m_bob->Command("invitation? " + kToBob), "ok 0001 " + kAlice + " " + kBeach + " Beach - 12");
    EXPECT_EQ(m_alice->Command("invitation? " + kToBob), "error none");

    // Before the acceptance bob is shown only her public album.
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kHoliday) == "ok " + kAlice + " 0010 Holiday"; }));
    EXPECT_EQ(m_bob->Command("album " + kFamily), "error none");

    EXPECT_EQ(m_bob->Command("accept " + kToBob), "ok sent");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("invite? " + kToBob) == "ok 0 0 1 " + kBob; }))
        << m_alice->Command("invite? " + kToBob);
    EXPECT_EQ(PeerRequestsFrom(*m_alice, "ClaimCoupon", kBob), 1U);

    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "ok " + kAlice + " 0009 Family"; }))
        << m_bob->Command("album " + kFamily);

    EXPECT_EQ(m_bob->Command("accept " + kToBob), "ok sent");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("invite? " + kToBob) == "ok 0 0 2 " + kBob; }))
        << m_alice->Command("invite? " + kToBob);
}

// An invitation file of alice's that bob opens and accepts while signed out
// keeps its server coupon, which goes to the server when he signs in again
// and leaves the list once the server has answered it. His claim is not
// handed to the core signed out: there it reached alice after the next
// sign-in only at times. Accepted again on line, the server coupon goes at
// once and the claim reaches alice, whose first acceptance it is: bob may
// see her album then.
TEST_F(InvitationDemoTest, AnInvitationFileAcceptedSignedOutIsClaimedAtTheNextSignIn)
{
    const std::string serverCoupon = "5E4C0000000000000000000000000001";
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");
    ASSERT_EQ(m_alice->Command("batch " + kBatch + " " + kFamily + " 0001 0002 " + kToBob + ":" + kBob), "ok");
    const std::string file = (m_homeB.path() / "Family.zro").string();
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\"?><VadroPackage><EmailInvite version=\"2.0\"><InviteType>0001</InviteType>"
           "<InviteMessage>Come and see</InviteMessage><Sender><ClientGUID>" + kAlice + "</ClientGUID>"
           "<MachineGUID>" + kAlice + "</MachineGUID><Username>alice</Username><Alias>Alice</Alias><ProfileName/>"
           "</Sender><InviteContentContainer><GUID>" + kFamily + "</GUID><Name>Family</Name><Type>0009</Type>"
           "<Rating>0001</Rating></InviteContentContainer><ServerCoupon>" + serverCoupon + "</ServerCoupon>"
           "<ClientCoupon>" + kToBob + "</ClientCoupon><WebPresenceURL>https://web.example/family</WebPresenceURL>"
           "<DateTime>20260101 10:00:00</DateTime></EmailInvite></VadroPackage>";
    ASSERT_EQ(m_bob->Command("openinvite " + file), "ok 1 0");
    EXPECT_EQ(m_bob->Command("invitation? " + kToBob),
              "ok 0001 " + kAlice + " " + kFamily + " Family " + serverCoupon + " 12");

    ASSERT_EQ(m_bob->Command("signout"), "ok");
    EXPECT_EQ(m_bob->Command("accept " + kToBob), "ok kept");
    EXPECT_EQ(m_bob->Command("setting PendingServerCoupons"), "ok " + serverCoupon + ";");
    EXPECT_TRUE(ServerClaims().empty());

    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    EXPECT_TRUE(WaitFor([&] { return ServerClaims() == std::vector<std::string>{serverCoupon}; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("setting PendingServerCoupons") == "ok "; }))
        << m_bob->Command("setting PendingServerCoupons");
    Reacquaint();
    EXPECT_EQ(m_alice->Command("invite? " + kToBob), "ok 0 0 0 -");

    EXPECT_EQ(m_bob->Command("accept " + kToBob), "ok sent");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("invite? " + kToBob) == "ok 0 0 1 " + kBob; }))
        << m_alice->Command("invite? " + kToBob);
    // The claim to alice and the one to the server go out side by side.
    EXPECT_TRUE(WaitFor([&] { return ServerClaims() == std::vector<std::string>{serverCoupon, serverCoupon}; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("setting PendingServerCoupons") == "ok "; }));
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "ok " + kAlice + " 0009 Family"; }))
        << m_bob->Command("album " + kFamily);
    EXPECT_EQ(PeerRequestsFrom(*m_alice, "ClaimCoupon", kBob), 1U);
}

// A file of alice's that the network relays to bob ("ExternalRelay" among
// his pending actions) is fetched from the server's web address into his
// relay folder and filed in a new shared album of the package's name,
// whole: its bytes are alice's. Alice, his contact, is told of his album's
// new picture but never sent the relay.
TEST_F(InvitationDemoTest, AFileOfAlicesRelayedToBobArrivesWhole)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kHoliday + " public root Holiday"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kHoliday + " " + kSurf + " 640 480"), "ok");
    const std::vector<std::string> source = OkWords(m_alice->Command("path " + kSurf));
    ASSERT_EQ(source.size(), 1U);
    const std::string bytes = FileBytes(source[0]);
    ASSERT_GT(bytes.size(), 10000U);
    ASSERT_EQ(m_server.Command("relay_serve surf.jpg " + source[0]), "ok");

    Queue(kBob, "relay-1", "relay Surf.jpg /relay/surf.jpg Relayed");
    PollUntilProcessed(*m_bob, {"relay-1"});
    const std::vector<std::string> album = OkWords(m_bob->Command("albumnamed Relayed"));
    ASSERT_EQ(album.size(), 2U) << "no album was made";
    EXPECT_EQ(album[1], "0002") << "shared with the public";
    const std::vector<std::string> files = OkWords(m_bob->Command("files " + album[0]));
    ASSERT_EQ(files.size(), 1U);
    const std::vector<std::string> path = OkWords(m_bob->Command("path " + files[0]));
    ASSERT_EQ(path.size(), 1U);
    EXPECT_EQ(path[0].substr(path[0].size() - 9), "/Surf.jpg");
    EXPECT_TRUE(FileBytes(path[0]) == bytes) << "arrived with " << FileBytes(path[0]).size() << " of "
                                             << bytes.size() << " bytes";

    EXPECT_TRUE(WaitFor([&] { return PeerRequestsFrom(*m_alice, "AlbumUpdate", kBob) == 1; }))
        << "bob's contacts are told of his new picture";
    ASSERT_EQ(m_alice->Command("poll"), "ok");
    EXPECT_EQ(m_alice->Command("albumnamed Relayed"), "error none");
}

} // namespace
} // namespace tulk::test
