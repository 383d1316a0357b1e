#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tulk::test {
namespace player_rig_test {

const std::string kFilms = "A1B00000000000000000000000000020"; // alice's public album
const std::string kFilm = "F11E0000000000000000000000000021";  // served as its 6 s copy
const std::string kLongFilm = "F11E0000000000000000000000000022"; // served as it is, 30 s

// Alice and bob in client processes of their own, each with the program's
// media player window offscreen; bob plays alice's film in his window.
class PlayerRigTest : public SignInClientPair {
protected:
    PlayerRigTest() : SignInClientPair(true, "PLAYER_CLIENT") {}

    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_alice->Command("mkalbum " + kFilms + " public root Films"), "ok");
        ASSERT_EQ(m_alice->Command("addvideo " + kFilms + " " + kFilm + " cached"), "ok");
        ASSERT_EQ(m_bob->Command("set AdRunningTime 0"), "ok"); // no sponsor comes first
    }

    // Bob's window: "<graph> <stream> <Close File> <local path> | <title>".
    std::string BobsWindow()
    {
        const std::string answer = m_bob->Command("wstate");
        return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
    }

    // The titles bob's window showed since his last play, in order.
    std::vector<std::string> BobsTitles()
    {
        const std::string answer = m_bob->Command("wtitles");
        if (answer.rfind("ok ", 0) != 0)
            return {answer};
        std::vector<std::string> titles;
        std::istringstream lines(answer.substr(3));
        for (std::string title; std::getline(lines, title, '|');)
            titles.push_back(title);
        return titles;
    }
};

// The film comes as a stream that cannot be closed from the menu; the
// owner sends ahead of the playing, so it has arrived whole, and is kept at
// bob, before alice cancels it. Its next play opens bob's copy.
TEST_F(PlayerRigTest, BobPlaysAlicesFilmThroughHisWindowAndThenFromHisCopy)
{
    ASSERT_EQ(m_bob->Command("wplay " + kAlice + " " + kFilm), "ok");
    ASSERT_TRUE(WaitFor([&] { return BobsWindow().rfind("1 1 0 - |", 0) == 0; })) << BobsWindow();
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("wcached " + kFilm) == "ok 1"; }));

    ASSERT_EQ(m_alice->Command("stopwriters"), "ok 1");
    EXPECT_TRUE(WaitFor([&] {
        return BobsWindow() == "0 0 0 - | This media stream has been cancelled by the remote peer.";
    })) << BobsWindow();

    ASSERT_EQ(m_bob->Command("wplay " + kAlice + " " + kFilm), "ok");
    EXPECT_TRUE(WaitFor([&] {
        const std::string window = BobsWindow();
        return window.rfind("1 0 1 ", 0) == 0 && window.find("PCache") != std::string::npos;
    })) << BobsWindow();
    EXPECT_EQ(m_alice->Command("streams"), "ok 0 0 0 1") << "alice served it once";

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// With the servers' longest advertisement time, bob's player asks for the
// sponsor's package first and gets a Flash movie (the loopback's answer),
// which nothing here can show: the film plays without a question standing
// before it, and the sponsor's package was asked for.
TEST_F(PlayerRigTest, TheSponsorsMovieBeforeAlicesFilmAsksBobNothing)
{
    ASSERT_EQ(m_bob->Command("set AdRunningTime 30"), "ok");
    ASSERT_EQ(m_bob->Command("wplay " + kAlice + " " + kFilm), "ok");
    ASSERT_TRUE(WaitFor([&] { return BobsWindow().rfind("1 1 0 - |", 0) == 0; })) << BobsWindow();
    EXPECT_EQ(m_bob->Command("wmodals"), "ok 0");
    bool asked = false;
    const int count = std::stoi(m_server.Command("count"));
    for (int index = 0; index < count && !asked; ++index)
        asked = m_server.Recorded(index, "element") == "GetAdPackage";
    EXPECT_TRUE(asked);

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// An owner with no slot refuses with 1009, which bob's window shows; nothing
// was streamed.
TEST_F(PlayerRigTest, AnOwnerWithoutAFreeSlotRefusesAndBobsWindowSaysSo)
{
    ASSERT_EQ(m_alice->Command("set TotalSlots 0"), "ok");
    ASSERT_EQ(m_bob->Command("wplay " + kAlice + " " + kFilm), "ok");
    EXPECT_TRUE(WaitFor([&] {
        return BobsWindow()
            == "0 0 0 - | This peer does not have any available media connections.  Please try again later.";
    })) << BobsWindow();
    EXPECT_EQ(m_alice->Command("streams"), "ok 0 0 0 0");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Past the owner's lead, the rest of a film comes at its playing pace: bob's
// window shows how much of the buffer is filled before it plays. Then its
// time counts the seconds the picture has played: each frame of the film
// (25 a second) is one grey level, and the time never shows a second
// before the picture reaches it.
TEST_F(PlayerRigTest, BobsWindowShowsTheBufferedShareBeforeThePlayThenThePicturesTime)
{
    // Two slots choose the smallest profile, whose buffer the lead fills
    // mostly, so the count up is short.
    ASSERT_EQ(m_alice->Command("set TotalSlots 2"), "ok");
    ASSERT_EQ(m_alice->Command("addvideo " + kFilms + " " + kLongFilm + " asis"), "ok");
    ASSERT_EQ(m_bob->Command("wplay " + kAlice + " " + kLongFilm), "ok");
    ASSERT_TRUE(WaitFor([&] { return BobsWindow() == "1 1 0 - | film"; })) << BobsWindow();

    std::vector<std::string> titles = BobsTitles();
    if (!titles.empty() && titles.front().empty())
        titles.erase(titles.begin()); // before the stream came
    // Bob's client turns its window's loop only while it answers a line, so
    // on a busy machine the count can pass several steps, or all of them,
    // between two turns. The share is the amount buffered over the reader's
    // target, and the target grows when the reader finds it too small, so
    // the share may fall between two looks: what every run shows is where
    // it starts and ends, and that each step between is a share.
    ASSERT_GE(titles.size(), 2U) << ::testing::PrintToString(titles);
    EXPECT_EQ(titles.front(), "Buffering: 0%");
    EXPECT_EQ(titles.back(), "film");
    for (std::size_t i = 0; i + 1 < titles.size(); ++i) {
        int percent = -1;
        ASSERT_EQ(std::sscanf(titles[i].c_str(), "Buffering: %d%%", &percent), 1) << titles[i];
        EXPECT_GE(percent, 0) << ::testing::PrintToString(titles);
    }

    // Frame n's grey is 16 + n % 220, which the window shows as a red of
    // 298/256 of its excess over 16; the laps of 220 frames are counted on
    // from where the time stands.
    constexpr int kFps = 25;
    constexpr int kLevels = 220;
    int looks = 0;
    for (int look = 0; look < 40; ++look) {
        int seconds = -1;
        int red = -1;
        const std::string answer = m_bob->Command("wpicture");
        ASSERT_EQ(std::sscanf(answer.c_str(), "ok %d %d", &seconds, &red), 2) << answer;
        if (red < 0)
            continue;
        const int level = static_cast<int>(std::lround(red * 256.0 / 298.0));
        int frame = level;
        while (frame + kLevels / 2 < seconds * kFps)
            frame += kLevels;
        // A fifth of a second for a picture late on a busy machine.
        EXPECT_LE(seconds * kFps, frame + kFps / 5) << "the time shows " << seconds << " s at frame " << frame;
        ++looks;
    }
    EXPECT_GT(looks, 30);

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace player_rig_test
} // namespace tulk::test
