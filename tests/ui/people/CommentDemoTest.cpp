#include "tests/app/services/SignInClientPair.h"

#include <gtest/gtest.h>

#include <string>

namespace tulk::test {
namespace {

const std::string kFile = "F1E00000000000000000000000000001";

// Alice and bob in processes of their own over the comment client, contacts
// of each other; bob comments on alice's file.
class CommentDemoTest : public SignInClientPair {
protected:
    CommentDemoTest() : SignInClientPair(true, "COMMENT_CLIENT") {}
};

// A 6000-character comment crosses the router whole and lands in alice's
// inbox as a comment from bob on the file, its text cut to the inbox's
// 4999 characters.
TEST_F(CommentDemoTest, ACommentOfBobsReachesAlicesInbox)
{
    ASSERT_EQ(m_alice->Command("comment?"), "error none");
    ASSERT_EQ(m_bob->Command("comment " + kAlice + " " + kFile + " 6000"), "ok");
    std::string arrived;
    ASSERT_TRUE(WaitFor([&] { return (arrived = m_alice->Command("comment?")) != "error none"; }))
        << m_alice->Command("calls");
    EXPECT_EQ(arrived, "ok " + kBob + " " + kFile + " Beach.jpg 4999");
    EXPECT_EQ(m_bob->Command("comment?"), "error none");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
