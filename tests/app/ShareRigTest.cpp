#include "core/text/StringIds.h"
#include "database/tables/AlbumFlags.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tulk::test {
namespace share_rig_test {

const std::string kFamily = "A1B00000000000000000000000000024"; // private, its files downloadable
const std::string kShore = "A1B00000000000000000000000000023";  // public, its files downloadable
const std::string kBeach = "A1B00000000000000000000000000021";  // public, its files only shown
const std::string kBaby = "F11E0000000000000000000000000023";   // in kFamily
const std::string kShell = "F11E0000000000000000000000000022";  // in kShore
const std::string kSurf = "F11E0000000000000000000000000021";   // in kBeach

// Alice's and bob's share clients in processes of their own, contacts of
// each other, signed in through the loopback server and the rig's router.
class ShareRigTest : public SignInClientPair {
protected:
    ShareRigTest() : SignInClientPair(true, "SHARE_CLIENT") {}

    std::string FileBytesOf(PeerProgram& client, const std::string& file)
    {
        const std::vector<std::string> path = OkWords(client.Command("path " + file));
        return path.size() == 1 ? FileBytes(path[0]) : "no path";
    }

    // The bytes of the one file bob holds in the album.
    std::string OnlyFileBytes(const std::string& album)
    {
        const std::vector<std::string> files = OkWords(m_bob->Command("files " + album));
        return files.size() == 1 ? FileBytesOf(*m_bob, files[0]) : "files: " + std::to_string(files.size());
    }

    // The document of the last hosted invitation the server was sent.
    std::string InviteUploadDocument()
    {
        const int count = std::stoi(m_server.Command("count"));
        for (int i = count - 1; i >= 0; --i) {
            if (m_server.Command("get " + std::to_string(i) + " element") == "InviteUpload")
                return m_server.Command("get " + std::to_string(i) + " document");
        }
        return "none";
    }
};

// Alice shares her private album with bob and an address through "Share!":
// her main database then holds bob's permit and one batch with a record for
// each, the hosted upload reaches the server, which hands bob the
// invitation, and bob finds the album among hers. Bob downloads three of her files of which she lets him have two: the
// refused one is told once and skipped, the others are filed as his own, the
// private one in "Private Files", the public one in "Public Files".
TEST_F(ShareRigTest, AShareReachesTheContactWhoseDownloadsAreFiled)
{
    for (const std::string& line :
         {"mkalbum " + kFamily + " private+downloads root Family", "addfile " + kFamily + " " + kBaby,
          "mkalbum " + kShore + " public+downloads root Shore", "addfile " + kShore + " " + kShell,
          "mkalbum " + kBeach + " public root Beach", "addfile " + kBeach + " " + kSurf})
        ASSERT_EQ(m_alice->Command(line), "ok") << line;

    // Before the share bob is shown only her public albums.
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kBeach) == "ok " + kAlice + " 0010 Beach"; }))
        << m_bob->Command("album " + kBeach);
    EXPECT_EQ(m_bob->Command("album " + kFamily), "error none");

    EXPECT_EQ(m_alice->Command("share " + kFamily + " Hello contact:" + kBob + ":bob email:carol@example.org"),
              "ok shared " + std::to_string(IDS_SHARE_PRIVATE_CONFIRM));
    EXPECT_EQ(m_alice->Command("permits " + kFamily), "ok " + kBob);
    EXPECT_EQ(m_alice->Command("invites " + kFamily), "ok 0001 0001 | 0001 carol@example.org 0002 " + kBob);
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("hosted") == "ok 8"; })) << m_alice->Command("hosted");
    // Her invitations window shows the batch with its two invitations.
    EXPECT_EQ(m_alice->Command("history"), "ok 1 3");
    const std::string invitation = InviteUploadDocument();
    EXPECT_NE(invitation.find(kBob), std::string::npos) << invitation;
    EXPECT_NE(invitation.find("carol@example.org"), std::string::npos) << invitation;
    // The network delivers what it was sent: bob's next poll of his pending
    // actions brings him the invitation, a PeerInvite of his own.
    ASSERT_EQ(m_bob->Command("poll"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("processed").find(" TICKET-") != std::string::npos; }))
        << m_bob->Command("processed");

    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "ok " + kAlice + " 0009 Family"; }))
        << m_bob->Command("album " + kFamily);
    for (const auto& entry : {std::pair{kFamily, kBaby}, std::pair{kShore, kShell}, std::pair{kBeach, kSurf}}) {
        const std::string& album = entry.first;
        const std::string& file = entry.second;
        ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + album), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("files " + album) == "ok " + file; })) << album;
    }

    EXPECT_EQ(m_bob->Command("getfiles " + kBaby + " " + kSurf + " " + kShell),
              "ok 1 " + std::to_string(IDS_DOWNLOADS_REFUSED) + " " + std::to_string(IDS_DOWNLOADS_QUEUED));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("transfers") == "ok 0 2"; })) << m_bob->Command("transfers");
    EXPECT_TRUE(OnlyFileBytes(kPrivateFilesAlbumGuid) == FileBytesOf(*m_alice, kBaby));
    EXPECT_TRUE(OnlyFileBytes(kPublicFilesAlbumGuid) == FileBytesOf(*m_alice, kShell));

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace share_rig_test
} // namespace tulk::test
