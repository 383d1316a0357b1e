#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "platform/Registry.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/SettingsFileText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kProfileKey = "Software\\Project Tulk\\NetworkPasswordTest";

// A profile in a settings file of its own, its password in a store in memory.
class NetworkPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegistryReset();
        ASSERT_TRUE(m_user.Open(kProfileKey, nullptr));
        m_user.RegisterString("Username", "Profile", "", true);
        m_user.RegisterString("Password", "Profile", "", true);
        m_user.SetString("Username", "alice", true);
    }
    void TearDown() override
    {
        m_user.Close();
        platform::RegistryReset();
    }

    static std::string InFile() { return tulk::test::ReadSettingsFileText(kProfileKey, "Profile", "Password"); }
    std::string Kept(const char* account) { return m_credentials.Kept(account); }

    tulk::test::TempHome m_home;
    tulk::test::ScopedCredentials m_credentials;
    CLiveOption m_user;
};

TEST_F(NetworkPasswordTest, ThePasswordIsKeptUnderTheUserNameAndNeverInTheFile)
{
    EXPECT_EQ(LoadNetworkPassword(m_user), "");
    EXPECT_TRUE(StoreNetworkPassword(m_user, "wonderland"));
    (void)m_user.Flush();
    EXPECT_EQ(Kept("alice"), "wonderland");
    EXPECT_EQ(InFile(), "");
    EXPECT_EQ(LoadNetworkPassword(m_user), "wonderland");

    m_user.SetString("Username", "bob", true);
    EXPECT_EQ(LoadNetworkPassword(m_user), "") << "another member's password stays theirs";
    m_user.SetString("Username", "alice", true);

    EXPECT_TRUE(StoreNetworkPassword(m_user, ""));
    EXPECT_EQ(Kept("alice"), "<none>") << "an empty password forgets it";
    EXPECT_TRUE(StoreNetworkPassword(m_user, "again"));
    ForgetNetworkPassword(m_user);
    EXPECT_EQ(Kept("alice"), "<none>");
    EXPECT_EQ(LoadNetworkPassword(m_user), "");
}

// An older version kept the password in the settings file: the first read
// moves it into the store and erases it from the file.
TEST_F(NetworkPasswordTest, AnOlderProfilesPasswordMovesIntoTheStore)
{
    m_user.SetString("Password", "from before", true);
    (void)m_user.Flush();
    ASSERT_EQ(InFile(), "from before");

    EXPECT_EQ(LoadNetworkPassword(m_user), "from before");
    EXPECT_EQ(Kept("alice"), "from before");
    EXPECT_EQ(InFile(), "");
    EXPECT_EQ(LoadNetworkPassword(m_user), "from before") << "now from the store";

    // A value still in the file when a new one is typed goes too.
    m_user.SetString("Password", "stale", true);
    (void)m_user.Flush();
    EXPECT_TRUE(StoreNetworkPassword(m_user, "typed"));
    EXPECT_EQ(InFile(), "");
    EXPECT_EQ(LoadNetworkPassword(m_user), "typed");
}

// A keyring that refuses the write (locked, a dismissed prompt): the
// password lasts for this process only, and the caller hears of it.
TEST_F(NetworkPasswordTest, AWriteTheKeyringRefusesIsReportedNotKept)
{
    m_credentials.RefuseWrites(true);
    EXPECT_FALSE(StoreNetworkPassword(m_user, "wonderland"));
    EXPECT_EQ(LoadNetworkPassword(m_user), "wonderland") << "this run still signs in";
    EXPECT_EQ(InFile(), "") << "and the file never holds it";
    EXPECT_TRUE(StoreNetworkPassword(m_user, "")) << "forgetting needs no write";
    m_credentials.RefuseWrites(false);
    EXPECT_TRUE(StoreNetworkPassword(m_user, "again"));
}

} // namespace
