#include "tests/app/services/SignInClientPair.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kShore = "A1B00000000000000000000000000023"; // alice's, its files downloadable
const std::string kFilms = "A1B00000000000000000000000000020"; // alice's videos
const std::string kDunes = "A1B00000000000000000000000000025"; // bob's, its files downloadable
const std::string kShell = "F11E0000000000000000000000000022"; // in kShore
const std::string kFilm = "F11E0000000000000000000000000021";  // in kFilms
const std::string kDune = "F11E0000000000000000000000000031";  // in kDunes
const std::string kRidge = "F11E0000000000000000000000000032"; // in kDunes

// Alice's client, which shows the transfers window, and bob's, in processes
// of their own, contacts of each other, signed in through the loopback
// server and the rig's router; each has listed and opened the other's
// albums.
class ManageTrafficRigTest : public SignInClientPair {
protected:
    ManageTrafficRigTest() : SignInClientPair(true, "TRAFFIC_CLIENT") {}

    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        for (const std::string& line :
             {"mkalbum " + kShore + " public+downloads root Shore", "addfile " + kShore + " " + kShell,
              "mkalbum " + kFilms + " public root Films", "addvideo " + kFilms + " " + kFilm + " asis"})
            ASSERT_EQ(m_alice->Command(line), "ok") << line;
        for (const std::string& line : {"mkalbum " + kDunes + " public+downloads root Dunes",
                                        "addfile " + kDunes + " " + kDune, "addfile " + kDunes + " " + kRidge})
            ASSERT_EQ(m_bob->Command(line), "ok") << line;
        Open(*m_bob, kAlice, kShore, 1);
        Open(*m_alice, kBob, kDunes, 2);
    }

    static void Open(PeerProgram& client, const std::string& owner, const std::string& album, std::size_t files)
    {
        ASSERT_EQ(client.Command("listalbums " + owner + " flat"), "ok");
        ASSERT_TRUE(WaitFor([&] { return client.Command("album " + album).rfind("ok " + owner, 0) == 0; }));
        ASSERT_EQ(client.Command("openalbum " + owner + " " + album), "ok");
        ASSERT_TRUE(WaitFor([&] { return OkWords(client.Command("files " + album)).size() == files; }))
            << client.Command("files " + album);
    }

    // The client's whole-file download, once it ended.
    static std::string Fetched(PeerProgram& client, const std::string& fetch)
    {
        const std::vector<std::string> id = OkWords(fetch);
        if (id.size() != 1)
            return "no download: " + fetch;
        std::string answer;
        (void)WaitFor([&] {
            answer = client.Command("fetched " + id[0]);
            return answer.rfind("error waiting", 0) != 0;
        });
        return answer;
    }
};

// Alice's window shows her side of what moves between the two: a file she
// downloaded from bob and one still asking him, the file bob downloaded from
// her, the film she streams to him and her invite, sent. What a member sees
// is left in the build folder.
TEST_F(ManageTrafficRigTest, TheWindowShowsWhatMovesBetweenTwoMembers)
{
    EXPECT_EQ(Fetched(*m_alice, m_alice->Command("fetch " + kBob + " " + kDune)), "ok complete");
    EXPECT_EQ(Fetched(*m_bob, m_bob->Command("fetch " + kAlice + " " + kShell)), "ok complete");
    ASSERT_TRUE(WaitFor([&] { return OkWords(m_alice->Command("uploads")).at(3) == "1"; }))
        << m_alice->Command("uploads") << ": the file bob downloaded, in her history";
    ASSERT_EQ(m_bob->Command("play " + kAlice + " " + kFilm), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_alice->Command("streams") == "ok 0 1 0 0"; })) << m_alice->Command("streams");
    // Bob holds his answer to her next file: it goes on asking him.
    ASSERT_EQ(m_bob->Command("hold"), "ok");
    const std::vector<std::string> asking = OkWords(m_alice->Command("fetch " + kBob + " " + kRidge));
    ASSERT_EQ(asking.size(), 1u);
    ASSERT_TRUE(m_bob->WaitForEvents("held "));
    // Her invite goes to the loopback server's hosted album and ends there.
    const std::vector<std::string> invite = OkWords(m_alice->Command("invite " + kShell + " Shore"));
    ASSERT_EQ(invite.size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("invited " + invite[0]) == "ok 8"; }))
        << m_alice->Command("invited " + invite[0]);

    const std::string grab = std::string(BuildPath("BUILD_DIR")) + "/manage-transfers.png";
    std::filesystem::remove(grab);
    EXPECT_EQ(m_alice->Command("traffic " + grab), "ok Complete,Contacting||Done|Done|Active");
    EXPECT_TRUE(std::filesystem::exists(grab));

    ASSERT_EQ(m_bob->Command("release"), "ok");
    EXPECT_EQ(Fetched(*m_alice, "ok " + asking[0]), "ok complete");
    ASSERT_EQ(m_bob->Command("press close"), "ok");
    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
