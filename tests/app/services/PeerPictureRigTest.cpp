#include "database/tables/AlbumFlags.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tulk::test {
namespace peer_picture_rig_test {

const std::string kBeach = "A1B00000000000000000000000000021";  // public, watermarked "Beach"
const std::string kGarden = "A1B00000000000000000000000000022"; // public, watermarked "Garden"
const std::string kShore = "A1B00000000000000000000000000023";  // public, its files downloadable
const std::string kFamily = "A1B00000000000000000000000000024"; // private, granted to bob, downloadable
const std::string kSurf = "F11E0000000000000000000000000021";   // 1280 x 960, in kBeach and kGarden
const std::string kShell = "F11E0000000000000000000000000022";  // in kShore
const std::string kBaby = "F11E0000000000000000000000000023";   // in kFamily

// Alice's and bob's clients in processes of their own, signed in through
// the loopback server and the rig's router. Alice shows one picture in two
// albums of different watermarks and lets bob download the files of two
// others, one private; bob has listed and opened all four.
class PeerPictureRigTest : public SignInClientPair {
protected:
    PeerPictureRigTest() : SignInClientPair(true) {}

    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        for (const std::string& line :
             {"mkalbum " + kBeach + " public root Beach", "mkalbum " + kGarden + " public root Garden",
              "mkalbum " + kShore + " public+downloads root Shore",
              "mkalbum " + kFamily + " private+downloads root Family", "permit " + kFamily + " " + kBob,
              "watermark " + kBeach + " Beach", "watermark " + kGarden + " Garden", "addfile " + kBeach + " " + kSurf + " 1280 960",
              "link " + kGarden + " " + kSurf, "addfile " + kShore + " " + kShell, "addfile " + kFamily + " " + kBaby})
            ASSERT_EQ(m_alice->Command(line), "ok") << line;
        ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "ok " + kAlice + " 0009 Family"; }));
        for (const auto& [album, file] : {std::pair{kBeach, kSurf}, std::pair{kGarden, kSurf},
                                          std::pair{kShore, kShell}, std::pair{kFamily, kBaby}}) {
            ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + album), "ok");
            ASSERT_TRUE(WaitFor([&] { return m_bob->Command("files " + album) == "ok " + file; })) << album;
        }
    }

    // Bob's picture of the request, decoded from the pipe as it came.
    std::string Decoded(const std::string& request)
    {
        const std::vector<std::string> id = OkWords(request);
        if (id.size() != 1)
            return "no request: " + request;
        std::string answer;
        (void)WaitFor([&] {
            answer = m_bob->Command("decoded " + id[0]);
            return answer != "error waiting";
        });
        return answer;
    }

    // Bob's whole-file download of alice's file, once it ended.
    std::string Fetched(const std::string& fetch)
    {
        const std::vector<std::string> id = OkWords(fetch);
        if (id.size() != 1)
            return "no download: " + fetch;
        std::string answer;
        (void)WaitFor([&] {
            answer = m_bob->Command("fetched " + id[0]);
            return answer.rfind("error waiting", 0) != 0;
        });
        return answer;
    }

    std::string BobsLog() const
    {
        std::string lines;
        for (const std::string& line : m_bob->Events("log "))
            lines += line + "\n";
        return lines;
    }

    // The one file of bob's album and its bytes.
    std::string OnlyFileBytes(const std::string& album)
    {
        const std::vector<std::string> files = OkWords(m_bob->Command("files " + album));
        if (files.size() != 1)
            return "files: " + std::to_string(files.size());
        const std::vector<std::string> path = OkWords(m_bob->Command("path " + files[0]));
        return path.size() == 1 ? FileBytes(path[0]) : "no path";
    }

    std::string AlicesFileBytes(const std::string& file)
    {
        const std::vector<std::string> path = OkWords(m_alice->Command("path " + file));
        return path.size() == 1 ? FileBytes(path[0]) : "no path";
    }
};

// Bob asks 640 x 480 of a picture shown in two albums, signed as each album
// showed it to him: the bytes he decodes from the pipe as they arrive are
// those alice renders with that album's watermark. Signed with no album,
// the first album bob may see decides; at 96 x 96 it is an unwatermarked
// thumbnail, whatever the signature.
TEST_F(PeerPictureRigTest, APictureCarriesTheWatermarkOfTheAlbumItWasAskedIn)
{
    const std::string beach = m_alice->Command("render " + kSurf + " " + kBeach + " 640 480");
    const std::string garden = m_alice->Command("render " + kSurf + " " + kGarden + " 640 480");
    const std::string plain = m_alice->Command("render " + kSurf + " none 640 480");
    ASSERT_EQ(OkWords(garden).size(), 4u) << garden;
    EXPECT_EQ(OkWords(garden)[0] + "x" + OkWords(garden)[1], "640x480");
    EXPECT_NE(beach, garden);
    EXPECT_NE(plain, garden);
    EXPECT_NE(plain, beach);

    EXPECT_EQ(Decoded(m_bob->Command("picture " + kAlice + " " + kGarden + " 640 480 " + kSurf)), garden);
    EXPECT_EQ(Decoded(m_bob->Command("picture " + kAlice + " " + kBeach + " 640 480 " + kSurf)), beach);
    EXPECT_EQ(Decoded(m_bob->Command("picture " + kAlice + " none 640 480 " + kSurf)), beach)
        << "no signature: the owner still decides";
    EXPECT_EQ(Decoded(m_bob->Command("picture " + kAlice + " " + kGarden + " 96 96 " + kSurf)),
              m_alice->Command("render " + kSurf + " none 96 96"));
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("uploads") == "ok 1 3 0 0"; }))
        << m_alice->Command("uploads") << ": one thumbnail, three pictures, none active or in the history";
    EXPECT_EQ(m_bob->Command("transfers"), "ok 0 0");
    EXPECT_TRUE(m_bob->Events("log Transfer fail").empty());

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob downloads whole a file alice does not let him have, then two she
// does: the first fails at once with its refusal (the clock never moves, so
// no time-out ends it) and tells him, which lets the next ask alice; each
// allowed one lands byte for byte in his download folder, filed as a file
// of his own in "Public Files" or, from a private album, "Private Files".
TEST_F(PeerPictureRigTest, AWholeFileIsFiledAndARefusedOneFailsAtOnce)
{
    const std::string refused = m_bob->Command("fetch " + kAlice + " " + kSurf);
    const std::string shell = m_bob->Command("fetch " + kAlice + " " + kShell);
    EXPECT_EQ(Fetched(refused), "error failed");
    EXPECT_TRUE(m_bob->WaitForEvents("event REMOTE_DOWNLOAD_DISALLOW"));
    EXPECT_EQ(Fetched(shell), "ok complete") << BobsLog();
    EXPECT_EQ(Fetched(m_bob->Command("fetch " + kAlice + " " + kBaby)), "ok complete") << BobsLog();

    EXPECT_EQ(m_bob->Command("downloads"), "ok " + kShell.substr(24) + ".jpg " + kBaby.substr(24) + ".jpg");
    EXPECT_TRUE(OnlyFileBytes(kPublicFilesAlbumGuid) == AlicesFileBytes(kShell));
    EXPECT_TRUE(OnlyFileBytes(kPrivateFilesAlbumGuid) == AlicesFileBytes(kBaby));
    EXPECT_EQ(m_bob->Command("transfers"), "ok 0 3");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("uploads") == "ok 0 2 0 2"; }))
        << m_alice->Command("uploads") << ": two whole files sent, in the history, none active";
    EXPECT_EQ(m_bob->Events("event REMOTE_DOWNLOAD_DISALLOW").size(), 1u);

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob may have five whole files asking at once, but all ten he downloads
// are alice's: while she holds the one asking, the other nine wait in the
// queue; let go, they come one after the other.
TEST_F(PeerPictureRigTest, WholeFilesOfOneMemberAskHerOneAtATime)
{
    const std::string dunes = "A1B00000000000000000000000000025";
    ASSERT_EQ(m_alice->Command("mkalbum " + dunes + " public+downloads root Dunes"), "ok");
    std::vector<std::string> files;
    for (int i = 31; i <= 40; ++i) {
        files.push_back("F11E00000000000000000000000000" + std::to_string(i));
        ASSERT_EQ(m_alice->Command("addfile " + dunes + " " + files.back()), "ok");
    }
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + dunes) == "ok " + kAlice + " 0010 Dunes"; }));
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + dunes), "ok");
    ASSERT_TRUE(WaitFor([&] { return OkWords(m_bob->Command("files " + dunes)).size() == files.size(); }));

    ASSERT_EQ(m_bob->Command("maxdownloads 5"), "ok");
    ASSERT_EQ(m_alice->Command("hold"), "ok");
    std::vector<std::string> ids;
    for (const std::string& file : files) {
        const std::vector<std::string> id = OkWords(m_bob->Command("fetch " + kAlice + " " + file));
        ASSERT_EQ(id.size(), 1u);
        ids.push_back(id[0]);
    }
    ASSERT_TRUE(m_alice->WaitForEvents("held "));
    std::vector<std::string> states;
    for (const std::string& id : ids)
        states.push_back(m_bob->Command("fetched " + id));
    EXPECT_EQ(std::count(states.begin(), states.end(), "error waiting 1"), 1) << "one asks alice";
    EXPECT_EQ(std::count(states.begin(), states.end(), "error waiting 2"), 9) << "the rest wait their turn";
    EXPECT_EQ(m_alice->Events("held ").size(), 1u);

    ASSERT_EQ(m_alice->Command("release"), "ok");
    for (const std::string& id : ids)
        EXPECT_EQ(Fetched("ok " + id), "ok complete");
    EXPECT_EQ(OkWords(m_bob->Command("downloads")).size(), files.size());
    EXPECT_EQ(m_bob->Command("transfers"), "ok 0 10");
    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace peer_picture_rig_test
} // namespace tulk::test
