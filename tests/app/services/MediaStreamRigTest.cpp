#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tulk::test {
namespace media_stream_rig_test {

const std::string kAlice = "A11CE000000000000000000000000001";
const std::string kFilms = "A1B00000000000000000000000000020"; // alice's public album
const std::string kFilm = "F11E0000000000000000000000000021";  // 30 s, in kFilms

// What alice's "writer" answers of the graph serving bob.
struct WriterGraph {
    int state = -1; // 0 stopped, 1 paused, 2 running; -1 when she runs none
    double position = 0;
    double duration = 0;
};

// Alice's client and bob's in processes of their own, contacts of each
// other, signed in through the loopback server and the rig's router; alice
// has a video in a public album, and bob's player streams it from her.
class MediaStreamRigTest : public SignInClientPair {
protected:
    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        Befriend();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_alice->Command("mkalbum " + kFilms + " public root Films"), "ok");
    }

    WriterGraph AliceWriter()
    {
        WriterGraph graph;
        if (std::sscanf(m_alice->Command("writer").c_str(), "ok %d %lf %lf", &graph.state, &graph.position,
                        &graph.duration) != 3)
            graph.state = -1;
        return graph;
    }

    // Bob asks alice for the film and his player plays it; her writer's
    // graph runs and holds her one slot.
    void BobPlaysTheFilm()
    {
        ASSERT_EQ(m_bob->Command("play " + kAlice + " " + kFilm), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("player") == "ok " + kFilm + " "; }))
            << m_bob->Command("player");
        ASSERT_TRUE(WaitFor([&] { return AliceWriter().state == 2; })) << m_alice->Command("writer");
        EXPECT_EQ(m_alice->Command("streams"), "ok 0 1 0 0");
        EXPECT_EQ(m_bob->Command("streams"), "ok 1 0 0 0");
        EXPECT_EQ(m_alice->Command("setting ActiveSlots"), "ok 1");
    }
};

// The film itself (DecodeState 3) plays at bob in real time. His Stop and
// Play stop and run alice's graph, his seek moves hers, and his close ends
// her writer, gives her slot back and leaves a line of history on each side.
TEST_F(MediaStreamRigTest, BobPlaysTheFileItselfAndControlsAlicesGraphUntilHeClosesIt)
{
    ASSERT_EQ(m_alice->Command("addvideo " + kFilms + " " + kFilm + " asis"), "ok");
    BobPlaysTheFilm();
    if (HasFatalFailure())
        return;
    EXPECT_NEAR(AliceWriter().duration, 30, 0.2) << "the file itself is served";

    ASSERT_EQ(m_bob->Command("press stop"), "ok");
    EXPECT_TRUE(WaitFor([&] { return AliceWriter().state == 0; })) << m_alice->Command("writer");
    ASSERT_EQ(m_bob->Command("press play"), "ok");
    EXPECT_TRUE(WaitFor([&] { return AliceWriter().state == 2; })) << m_alice->Command("writer");

    // Played on, then sent back: only the seek takes her graph back, and at
    // its pace it needs seconds to come where it was again.
    ASSERT_TRUE(WaitFor([&] { return AliceWriter().position >= 10; })) << m_alice->Command("writer");
    ASSERT_EQ(m_bob->Command("seek 0"), "ok");
    EXPECT_TRUE(WaitFor([&] {
        const WriterGraph graph = AliceWriter();
        return graph.state == 2 && graph.position < 10;
    })) << m_alice->Command("writer");
    EXPECT_EQ(m_bob->Command("player"), "ok " + kFilm + " ") << "bob still plays";

    ASSERT_EQ(m_bob->Command("press close"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("streams") == "ok 0 0 0 1"; }))
        << m_alice->Command("streams");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("setting ActiveSlots") == "ok 0"; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("streams") == "ok 0 0 1 0"; })) << m_bob->Command("streams");
    EXPECT_EQ(m_bob->Command("player"), "ok none ");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// A film alice has a copy of in her media file cache (DecodeState 2) is
// served as that copy. Bob dies while it plays: her writer ends, by the
// stream's close or by the writers' time-out, and gives its slot back.
TEST_F(MediaStreamRigTest, TheCachedCopyIsServedAndAKilledViewerEndsTheWriter)
{
    ASSERT_EQ(m_alice->Command("addvideo " + kFilms + " " + kFilm + " cached"), "ok");
    BobPlaysTheFilm();
    if (HasFatalFailure())
        return;
    EXPECT_NEAR(AliceWriter().duration, 6, 0.2) << "the copy is served";

    m_bob->Kill();
    // Her writer waits for room in the stream, or ends at its close; a
    // short time-out keeps the wait for the former short.
    ASSERT_EQ(m_alice->Command("writertimeout 2"), "ok");
    EXPECT_TRUE(WaitFor([&] {
        return m_alice->Command("expire") == "ok" && m_alice->Command("streams") == "ok 0 0 0 1";
    })) << m_alice->Command("streams");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("setting ActiveSlots") == "ok 0"; }));

    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace media_stream_rig_test
} // namespace tulk::test
