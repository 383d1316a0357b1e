// Two members' clients in processes of their own, the loopback server's
// public directory and the rig's router: alice announces her public files
// after signing in, bob finds them by text and by likeness.
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/account/search/SearchProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kHarbour = "ABB00000000000000000000000000001";
const std::string kSecret = "ABB00000000000000000000000000002";
const std::string kMine = "BBB00000000000000000000000000003";
const std::string kBoat = "F1000000000000000000000000000001";      // pattern 1
const std::string kBoatSmall = "F1000000000000000000000000000002"; // pattern 1, half the size
const std::string kNight = "F1000000000000000000000000000003";     // pattern 2
const std::string kHidden = "F1000000000000000000000000000004";    // pattern 3, private album

// A file's name as the clients' pictures folder names it.
std::string NameOf(const std::string& file)
{
    return file.substr(24) + ".jpg";
}

class PublicDirectoryDemoTest : public SignInClientPair {
protected:
    PublicDirectoryDemoTest() : SignInClientPair(false, "SEARCH_CLIENT") {}

    // A pattern picture written for the client and added to its album as
    // a file of its own computer.
    static std::string AddPicture(PeerProgram& client, const std::filesystem::path& folder, const std::string& album,
                                  const std::string& file, int pattern, int width, int height)
    {
        const std::filesystem::path path = folder / (file + ".jpg");
        WritePatternJpeg(path, pattern, width, height);
        return client.Command("addfile " + album + " " + file + " from " + path.string() + " local");
    }

    // Alice's public album of three pictures and a private one; after her
    // next sign-in the server holds her public files.
    void AliceAnnounces()
    {
        // The run of her first sign-in found nothing to announce; it has
        // ended (clearing the status bar) before her albums fill.
        ASSERT_TRUE(m_alice->WaitForEvents("status", 1));
        ASSERT_EQ(m_alice->Command("mkalbum " + kHarbour + " public root Harbour"), "ok");
        ASSERT_EQ(m_alice->Command("mkalbum " + kSecret + " private root Secret"), "ok");
        const std::filesystem::path folder = m_homeA.path();
        ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kBoat, 1, 480, 360), "ok");
        ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kBoatSmall, 1, 240, 180), "ok");
        ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kNight, 2, 480, 360), "ok");
        ASSERT_EQ(AddPicture(*m_alice, folder, kSecret, kHidden, 3, 480, 360), "ok");
        m_statusBefore = m_alice->Events("status").size();
        ASSERT_EQ(m_alice->Command("signout"), "ok");
        ASSERT_EQ(m_alice->Command("signin"), "ok 3");
        // The three files, in one list or, when an announcement of the new
        // files was still under way at the sign-in, in two.
        ASSERT_TRUE(WaitFor([&] {
            const std::string held = m_server.Command("public_files " + kAlice);
            return held == "3 1 0001" || held == "3 2 0001";
        })) << m_server.Command("public_files " + kAlice);
        // The last run cleared the status bar when it ended.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::string> status = m_alice->Events("status");
            return status.size() >= m_statusBefore + 2 && status.back() == "status";
        }));
    }

    // The hits of bob's newest search album of that name, once it has `count`.
    std::vector<std::string> Hits(const std::string& album, std::size_t count)
    {
        std::vector<std::string> hits;
        const bool came = WaitFor([&] {
            hits = OkWords(m_bob->Command("found " + album));
            return hits.size() == count + 1;
        });
        EXPECT_TRUE(came) << m_bob->Command("found " + album);
        if (!came)
            return {};
        hits.erase(hits.begin());
        return hits;
    }

    std::size_t m_statusBefore = 0;
};

TEST_F(PublicDirectoryDemoTest, BobFindsAlicesPublicFilesByTextAndLikeness)
{
    ASSERT_NO_FATAL_FAILURE(AliceAnnounces());
    const std::vector<std::string> all = m_alice->Events("status");
    const std::vector<std::string> status(all.begin() + static_cast<std::ptrdiff_t>(m_statusBefore), all.end());
    // The sign-in's run takes all three files (a run of new files may come
    // before it).
    EXPECT_NE(std::find(status.begin(), status.end(), "status Preparing files for public search... (1 of 3)"),
              status.end());
    EXPECT_EQ(status.back(), "status");

    // By text: the album's name finds its three files; the private album's
    // file, whose name matches too, is not there.
    ASSERT_EQ(m_bob->Command("search net harbour"), "ok");
    std::vector<std::string> hits = Hits("harbour - Project Tulk Network", 3);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{kBoat + ":0", kBoatSmall + ":0", kNight + ":0"}));
    // Alice is entered once, in memory, reached through the rig's router.
    const std::vector<std::string> alice = OkWords(m_bob->Command("peer " + kAlice));
    ASSERT_EQ(alice.size(), 3U);
    EXPECT_EQ(alice[0], "alice");
    EXPECT_EQ(alice[1], "0001");
    EXPECT_NE(alice[2], "0");

    // Bob's main window: the workspace's search pane opened, the text
    // typed and started, the new album selected and alice's three public
    // files in the thumbnail view with the thumbnails his client pulled
    // from hers.
    const std::string grab = std::string(BuildPath("BINARY_DIR")) + "/search-window.png";
    EXPECT_EQ(m_bob->Command("grab " + grab + " harbour"), "ok 3 3");
    EXPECT_TRUE(std::filesystem::exists(grab));
    EXPECT_EQ(m_bob->Events("message"), std::vector<std::string>{}) << "the window showed no message";

    // Bob double-clicks alice's picture among the hits: his window's image
    // viewer shows it as it came from her, and its "&Twinspot" command
    // shows her smaller copy of it beside it.
    const std::string viewed = std::string(BuildPath("BINARY_DIR")) + "/search-viewer.png";
    const std::size_t asked = PeerRequestsFrom(*m_alice, "RequestImage", kBob);
    EXPECT_EQ(m_bob->Command("open " + viewed + " " + kBoat + " harbour"), "ok 480 360 2");
    EXPECT_GT(PeerRequestsFrom(*m_alice, "RequestImage", kBob), asked) << "the picture came from alice";
    std::vector<std::string> alike = Hits(NameOf(kBoat) + " - Twinspot", 2);
    ASSERT_EQ(alike.size(), 2U);
    EXPECT_EQ(alike[0], kBoat + ":-1000");
    EXPECT_EQ(alike[1].substr(0, 33), kBoatSmall + ":");

    // By likeness: bob's own copy of alice's picture (same file) is the
    // source; her smaller copy follows, her picture itself not again, the
    // other picture not at all.
    ASSERT_EQ(m_bob->Command("mkalbum " + kMine + " private root Mine"), "ok");
    ASSERT_EQ(AddPicture(*m_bob, m_homeB.path(), kMine, kBoat, 1, 480, 360), "ok");
    ASSERT_EQ(m_bob->Command("findalike " + kBoat), "ok");
    hits = Hits(NameOf(kBoat) + " - Twinspot", 2);
    ASSERT_EQ(hits.size(), 2U);
    EXPECT_EQ(hits[0], kBoat + ":-1000");
    EXPECT_EQ(hits[1].substr(0, 33), kBoatSmall + ":");
}

// While alice stays signed in, a change of her albums announces the public
// files the directory does not have yet, and only those: bob finds an
// album she made public after her sign-in.
TEST_F(PublicDirectoryDemoTest, FilesMadePublicWhileSignedInReachTheDirectory)
{
    ASSERT_TRUE(m_alice->WaitForEvents("status", 1));
    ASSERT_EQ(m_alice->Command("mkalbum " + kHarbour + " public root Harbour"), "ok");
    const std::filesystem::path folder = m_homeA.path();
    ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kBoat, 1, 480, 360), "ok");
    ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kNight, 2, 480, 360), "ok");
    // Her next album changes the collection at the latest: the two files go
    // out (in one list or in two, as the changes come).
    ASSERT_EQ(m_alice->Command("mkalbum " + kSecret + " private root Secret"), "ok");
    int lists = 0;
    ASSERT_TRUE(WaitFor([&] {
        return std::sscanf(m_server.Command("public_files " + kAlice).c_str(), "2 %d 0001", &lists) == 1;
    })) << m_server.Command("public_files " + kAlice);
    ASSERT_EQ(m_bob->Command("search net harbour"), "ok");
    std::vector<std::string> hits = Hits("harbour - Project Tulk Network", 2);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{kBoat + ":0", kNight + ":0"}));

    // One file more: one list more, of that file alone; the private one
    // not at all.
    ASSERT_EQ(AddPicture(*m_alice, folder, kHarbour, kBoatSmall, 1, 240, 180), "ok");
    ASSERT_EQ(AddPicture(*m_alice, folder, kSecret, kHidden, 3, 480, 360), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kMine + " private root Mine"), "ok");
    const std::string expected = "3 " + std::to_string(lists + 1) + " 0001";
    ASSERT_TRUE(WaitFor([&] { return m_server.Command("public_files " + kAlice) == expected; }))
        << m_server.Command("public_files " + kAlice);
}

} // namespace
} // namespace tulk::test
