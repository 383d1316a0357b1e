#include "tests/support/PeerRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tulk::test {
namespace peer_stream_process_test {

const std::string kAlice = PeerRig::kAlice;
const std::string kBob = PeerRig::kBob;

// The hash in an "ok <hash>" answer.
std::string HashOf(const std::string& answer)
{
    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

// Pictures and media streams between two members' clients in processes of
// their own, through the router.
class PeerStreamProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig = std::make_unique<PeerRig>();
        ASSERT_TRUE(m_rig->IsRunning()) << "the peer rig did not start";
        ASSERT_EQ(A().Command("signin").rfind("ok " + kAlice + " ", 0), 0u);
        ASSERT_EQ(B().Command("signin").rfind("ok " + kBob + " ", 0), 0u);
        ASSERT_EQ(A().Command("identify " + kBob), "ok 0001");
        ASSERT_EQ(B().Command("identify " + kAlice), "ok 0001");
    }

    void TearDown() override
    {
        if (m_rig) {
            EXPECT_TRUE(m_rig->Stop()) << "a program of the rig did not end cleanly";
        }
    }

    PeerProgram& A() { return m_rig->A(); }
    PeerProgram& B() { return m_rig->B(); }

    std::unique_ptr<PeerRig> m_rig;
};

TEST_F(PeerStreamProcessTest, PicturesAskedByBArriveWholeFromA)
{
    struct Case {
        int size;
        int shortRead;
    };
    const Case cases[] = {{25000, 0}, {0, 0}, {25000, 3000}};
    std::size_t index = 0;
    for (const Case& c : cases) {
        const std::string file = "FILE" + std::to_string(index);
        const std::string token = "TOKEN" + std::to_string(index);
        SCOPED_TRACE(token);
        const std::string hash =
            HashOf(A().Command("picture " + file + " " + std::to_string(c.size) + " " + std::to_string(index)));
        ASSERT_EQ(A().Command("switch shortread " + std::to_string(c.shortRead)), "ok");
        ASSERT_EQ(B().Command("requestimages " + kAlice + " " + file + ":" + token), "ok");
        ASSERT_TRUE(B().WaitForEvents("download " + token + " "));
        EXPECT_EQ(B().Events("download " + token + " ").front(),
                  "download " + token + " 1 " + std::to_string(c.size) + " " + hash);
        ASSERT_TRUE(A().WaitForEvents("imagesent " + kBob, index + 1));
        EXPECT_EQ(A().Events("imagesent " + kBob).back(), "imagesent " + kBob + " 0");
        ++index;
    }
}

TEST_F(PeerStreamProcessTest, RefusedDownloadStopsTheSender)
{
    ASSERT_EQ(B().Command("switch refusesink 1"), "ok");
    // Large enough that the refusal comes back long before the last window.
    (void)HashOf(A().Command("picture BIG 5000000 9"));
    ASSERT_EQ(B().Command("requestimages " + kAlice + " BIG:REFUSED"), "ok");
    ASSERT_TRUE(A().WaitForEvents("imagesent " + kBob));
    EXPECT_EQ(A().Events("imagesent " + kBob).front(), "imagesent " + kBob + " 35");
    EXPECT_TRUE(B().Events("download REFUSED").empty());
}

TEST_F(PeerStreamProcessTest, MediaStreamArrivesWholeAndItsReceiverTalksBackAndCloses)
{
    ASSERT_EQ(A().Command("sendmedia " + kBob + " M1 100000 3000000 5"), "ok");
    ASSERT_TRUE(A().WaitForEvents("mediasent M1 "));
    const std::string sent = A().Events("mediasent M1 ").front();
    ASSERT_EQ(sent.rfind("mediasent M1 0 ", 0), 0u) << sent;
    const std::string hash = sent.substr(sent.rfind(' ') + 1);
    ASSERT_TRUE(B().WaitForEvents("media M1 "));
    EXPECT_EQ(B().Events("media M1 ").front(), "media M1 3000000 " + hash + " Complete");

    // B talks back while a long stream runs, then closes it: A's writes stop.
    // The stream is far longer than the test however fast the relay is, so
    // it is still running when B talks back and when B closes it.
    ASSERT_EQ(A().Command("sendmedia " + kBob + " M2 16384 100000000000 6"), "ok");
    ASSERT_TRUE(B().WaitForEvents("mediaopen M2"));
    ASSERT_EQ(B().Command("upstream M2 first"), "ok 0");
    ASSERT_EQ(B().Command("upstream M2 second"), "ok 0");
    ASSERT_TRUE(A().WaitForEvents("upstreamtext M2 ", 2));
    EXPECT_EQ(A().Events("upstreamtext M2 ")[0], "upstreamtext M2 first");
    EXPECT_EQ(A().Events("upstreamtext M2 ")[1], "upstreamtext M2 second");
    ASSERT_EQ(B().Command("closemedia M2"), "ok 0");
    ASSERT_TRUE(A().WaitForEvents("mediasent M2 "));
    EXPECT_EQ(A().Events("mediasent M2 ").front().rfind("mediasent M2 35 ", 0), 0u);
}

} // namespace peer_stream_process_test
} // namespace tulk::test
