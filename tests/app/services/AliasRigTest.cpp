// Alice and bob in processes of their own, contacts of each other: the
// alias alice chooses is the one the network gives for her from then on,
// to bob and to her own next sign-in.
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace tulk::test {
namespace {

class AliasRigTest : public SignInClientPair {
protected:
    AliasRigTest() : SignInClientPair(true) {}
};

TEST_F(AliasRigTest, AChosenAliasOutlivesTheNextSignIns)
{
    ASSERT_EQ(m_bob->Command("aliasof " + kAlice), "ok alice");
    ASSERT_EQ(m_alice->Command("alias Alicia"), "ok");
    // Alice signs in again, then bob: he asks for her identity anew.
    ASSERT_EQ(m_alice->Command("signout"), "ok");
    ASSERT_EQ(m_alice->Command("signin"), "ok 3");
    ASSERT_EQ(m_bob->Command("signout"), "ok");
    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("aliasof " + kAlice) == "ok Alicia"; }))
        << m_bob->Command("aliasof " + kAlice);
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("setting ScreenName") == "ok Alicia"; }))
        << m_alice->Command("setting ScreenName");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
