#include "platform/image/JpegDecoder.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {
namespace {

const std::string kHolidays = "A1B00000000000000000000000000001"; // public, top level
const std::string kBeach = "A1B00000000000000000000000000002";    // public, inside kHolidays
const std::string kFamily = "A1B00000000000000000000000000003";   // private, granted to bob
const std::string kShells = "A1B00000000000000000000000000004";   // public, made between the two lists
const std::string kDiary = "A1B00000000000000000000000000005";   // private, granted to nobody
const std::string kSurf = "F11E0000000000000000000000000001";     // in kBeach
const std::string kBaby = "F11E0000000000000000000000000002";     // in kFamily
const std::string kSecret = "F11E0000000000000000000000000003";   // in kDiary

std::string Listing(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    std::string line = "ok";
    for (const std::string& name : names)
        line += " " + name;
    return line;
}

class PeerAlbumDemoTest : public SignInClientPair {
protected:
    PeerAlbumDemoTest() : SignInClientPair(true) {}

    // Waits until bob has the picture of the token, then holds it against
    // what he asked of alice's 320 x 240 file: a JPEG fitted into 160 x 120.
    void ExpectPicture(const std::string& token, const std::string& file)
    {
        std::string answer;
        ASSERT_TRUE(WaitFor([&] {
            answer = m_bob->Command("download " + token);
            return answer.rfind("ok ", 0) == 0;
        })) << answer;
        const std::string bytes = FileBytes(OkWords(answer).at(0));
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadJpegFrameSize(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), width,
                                      height))
            << file << " arrived as no picture";
        EXPECT_EQ(width, 160) << file;
        EXPECT_EQ(height, 120) << file;
    }

    // Every process ends with status 0.
    void StopAll()
    {
        EXPECT_TRUE(m_bob->Stop());
        EXPECT_TRUE(m_alice->Stop());
        EXPECT_TRUE(m_router->Stop());
    }
};

// Bob lists alice's albums flat and nested, opens a public and a private
// one and pulls a picture of each, each answer landing in his database or
// his downloads; alice takes back his access to her private album and tells
// her contacts, and bob's copy of it goes, and so do its pictures.
TEST_F(PeerAlbumDemoTest, AContactListsAlbumsAndLosesARevokedOne)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kHolidays + " public root Holidays"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kBeach + " public " + kHolidays + " Beach"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");
    ASSERT_EQ(m_alice->Command("permit " + kFamily + " " + kBob), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kBeach + " " + kSurf), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kFamily + " " + kBaby), "ok");
    EXPECT_EQ(m_alice->Command("album " + kFamily), "ok " + kAlice + " 0003 Family");
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "error none");

    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kBeach) == "ok " + kAlice + " 0010 Beach"; }));
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "ok " + kAlice + " 0010 Holidays");
    EXPECT_EQ(m_bob->Command("album " + kFamily), "ok " + kAlice + " 0009 Family");

    // A sub-album made since reaches bob through the nested list.
    ASSERT_EQ(m_alice->Command("mkalbum " + kShells + " public " + kBeach + " Shells"), "ok");
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " nested"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kShells) == "ok " + kAlice + " 0010 Shells"; }));
    EXPECT_EQ(m_bob->Command("album " + kBeach), "ok " + kAlice + " 0010 Beach");

    // Opening a public and a private album brings their files.
    EXPECT_EQ(m_bob->Command("files " + kBeach), "ok");
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kBeach), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("files " + kBeach) == "ok " + kSurf; }));
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kFamily), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("files " + kFamily) == "ok " + kBaby; }));

    // Bob pulls a picture of each in one request, signed, with one of an
    // album he may not see first: alice takes the request as his, sends the
    // two in order and refuses the first in an answer of its own, which
    // fails bob's download of it at once.
    ASSERT_EQ(m_alice->Command("mkalbum " + kDiary + " private root Diary"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kDiary + " " + kSecret), "ok");
    EXPECT_EQ(m_bob->Command("downloads"), "ok");
    const std::vector<std::string> tokens =
        OkWords(m_bob->Command("pull " + kAlice + " " + kSecret + " " + kSurf + " " + kBaby));
    ASSERT_EQ(tokens.size(), 3u);
    ExpectPicture(tokens[1], kSurf);
    ExpectPicture(tokens[2], kBaby);
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("download " + tokens[0]) == "error failed"; }))
        << "the refused picture is refused in its own answer";
    EXPECT_EQ(m_bob->Command("downloads"), Listing({tokens[1], tokens[2]}));
    EXPECT_NE(m_alice->Command("calls").find("peer request RequestImage from " + kBob + " at level 0"),
              std::string::npos);
    EXPECT_EQ(m_bob->Command("album " + kDiary), "error none");

    ASSERT_EQ(m_alice->Command("revoke " + kFamily), "ok");
    ASSERT_EQ(m_alice->Command("notify"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "error none"; }));
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "ok " + kAlice + " 0010 Holidays") << "the public ones stay";

    // The revoked album's picture is refused now; the public one still comes.
    const std::vector<std::string> again = OkWords(m_bob->Command("pull " + kAlice + " " + kBaby + " " + kSurf));
    ASSERT_EQ(again.size(), 2u);
    ExpectPicture(again[1], kSurf);
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("download " + again[0]) == "error failed"; }))
        << "the revoked picture is refused";
    EXPECT_EQ(m_bob->Command("downloads"), Listing({tokens[1], tokens[2], again[1]}));
    StopAll();
}

} // namespace
} // namespace tulk::test
