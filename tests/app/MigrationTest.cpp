/*
 * Runs the one-time move of a 1.5 profile into the 2.0 registry keys, credential store and
 * database, and checks what lands where. SetUp writes the old values before each test; Migrate
 * then goes through an application start and shut-down and returns the marker that the migration
 * left in the global settings. The tests read the results straight from the registry, so they see
 * what was stored and not what an application object holds. Two Migrate calls in one test stand
 * for two program starts over the same home.
 */
#include "app/VadroApp.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/OldDatabaseFixture.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NullAppServices.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Ends both profile paths and both database folders, which is what ties the old profile to the new
// one.
constexpr const char* kGuid = "0123456789ABCDEF0123456789ABCDEF";
const std::string kOldProfile = std::string("Software\\Project Tulk\\Project Tulk\\1.5\\") + kGuid;
const std::string kNewProfile = std::string("Software\\Project Tulk\\Project Tulk\\2.0\\") + kGuid;

// Creates the key or opens the one that is there, so several values can go under one path. A
// failed ASSERT leaves only this function: the caller goes on, with the failure recorded.
void Write(const std::string& path, const char* name, platform::DWORD type, const void* data, platform::DWORD size)
{
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                       platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr, &key,
                                       nullptr),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValueEx(key, name, 0, type, static_cast<const platform::BYTE*>(data), size),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(platform::RegCloseKey(key), platform::ERROR_SUCCESS);
}

void WriteNumber(const std::string& path, const char* name, std::uint32_t value)
{
    // The bytes go low byte first whatever the host's own order: 1 is stored as 01 00 00 00.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Write(path, name, platform::REG_DWORD, bytes, 4);
}

void WriteText(const std::string& path, const char* name, const char* text)
{
    // The size counts the closing zero, so "alice" is stored as 6 bytes, and the tests compare
    // with std::string("alice", 6).
    Write(path, name, platform::REG_SZ, text, static_cast<platform::DWORD>(std::strlen(text) + 1));
}

// The stored value's type and bytes, or type 0 when there is none.
std::pair<platform::DWORD, std::string> Read(const std::string& path, const char* name)
{
    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, path.c_str(), 0, platform::KEY_READ, &key)
        != platform::ERROR_SUCCESS)
        return {0, {}};
    char data[512] = {};
    platform::DWORD size = sizeof(data);
    platform::DWORD type = 0;
    // Any failure of the query, not only a missing value, comes back to the caller as type 0.
    const bool found = platform::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<platform::BYTE*>(data),
                                                 &size) == platform::ERROR_SUCCESS;
    EXPECT_EQ(platform::RegCloseKey(key), platform::ERROR_SUCCESS);
    // The length is the one the query wrote to size, so zero bytes are kept: a stored number 0
    // reads as four of them.
    return found ? std::pair {type, std::string(data, size)} : std::pair {platform::DWORD {0}, std::string()};
}

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegistryReset();
        WriteNumber(kOldProfile + "\\Application", "AutoLogin", 0);
        WriteNumber(kOldProfile + "\\Application", "PlaySounds", 1);
        WriteText(kOldProfile + "\\Application", "InboxSignalInvite", "1"); // a number here
        WriteText(kOldProfile + "\\Profile", "Username", "alice");
        WriteText(kOldProfile + "\\Profile", "Password", "wonderland");
        WriteText(kOldProfile + "\\Profile", "UserBirthday", "1970"); // binary here
        // The old global values lie under another root than the old profile; the first test looks
        // for this one under the 2.0 Global key.
        WriteText("Software\\QORV\\Vadro\\1.5\\Global", "DefaultUser", kGuid);
        WriteNumber(kNewProfile + "\\Application", "PlaySounds", 0); // kept
        // The values written above have to outlive this reset, since the tests expect the
        // migration to find them.
        platform::RegistryReset();
    }
    void TearDown() override { platform::RegistryReset(); }

    // The second test first makes this folder empty, to have the conversion fail, and then fills
    // it.
    std::filesystem::path OldFolder() const
    {
        return platform::DataFolder() / "Project Tulk" / "Project Tulk Database" / "02" / kGuid;
    }
    std::filesystem::path NewDatabase() const
    {
        return platform::DataFolder() / "Project Tulk" / "Project Tulk Database" / "20-1" / kGuid / "QORV_20.DB";
    }
    std::uint32_t Migrate()
    {
        FakeAppPrompt prompt;
        tulk::test::NullAppServices services;
        CVadroApp app(prompt, services);
        app.LoadRegistryPaths();
        EXPECT_TRUE(app.InitProcessServices());
        app.MigrateOldUserDataOnce();
        // Starts at a number that neither outcome gives, so a read that leaves it untouched cannot
        // pass for 0 or 1.
        std::uint32_t marker = 7;
        EXPECT_TRUE(app.GlobalSettings().GetDWORD("MigratedOldUserData15_to_20", marker));
        app.ShutdownApplication();
        return marker;
    }

    // Both members are constructed before SetUp and destroyed after TearDown, so the registry
    // writes and resets happen while they are in place.
    tulk::test::TempHome m_home;
    tulk::test::ScopedCredentials m_credentials;
};

TEST_F(MigrationTest, CopiesOnlyWhatTheNewProfileLacksInThisVersionsTypes)
{
    // QApplication refers to argc and argv for its whole life, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    ASSERT_TRUE(tulk::test::WriteOldDatabase(OldFolder(), {}));

    EXPECT_EQ(Migrate(), 1u);
    EXPECT_TRUE(std::filesystem::exists(NewDatabase()));
    EXPECT_EQ(Read(kNewProfile + "\\Application", "AutoLogin"), (std::pair<platform::DWORD, std::string> {
                                                                    platform::REG_DWORD, std::string(4, '\0')}));
    // The old profile holds 1 here, so four zero bytes show that the new profile's own 0 was not
    // overwritten.
    EXPECT_EQ(Read(kNewProfile + "\\Application", "PlaySounds").second, std::string(4, '\0')) << "present: kept";
    EXPECT_EQ(Read(kNewProfile + "\\Profile", "Username").second, std::string("alice", 6));
    EXPECT_EQ(m_credentials.Kept("alice"), "wonderland");
    // Passes for a missing value as well as for one with other content; only the clear text must
    // not be there.
    EXPECT_EQ(Read(kNewProfile + "\\Profile", "Password").second.find("wonderland"), std::string::npos)
        << "the password goes to the credential store only";
    EXPECT_EQ(Read(kNewProfile + "\\Application", "InboxSignalInvite").first, 0u) << "another type: skipped";
    EXPECT_EQ(Read(kNewProfile + "\\Profile", "UserBirthday").first, 0u) << "another type: skipped";
    EXPECT_EQ(Read("Software\\Project Tulk\\Project Tulk\\2.0\\Global", "DefaultUser").second,
              std::string(kGuid) + '\0');

    // Once only: a later change of the old values is not taken.
    WriteNumber(kOldProfile + "\\Application", "StartWithWindows", 0);
    platform::RegistryReset();
    EXPECT_EQ(Migrate(), 1u);
    // The new profile lacks this value, so a second copying pass would have brought it over. Type
    // 0 shows that none ran, although Migrate returns 1 both times.
    EXPECT_EQ(Read(kNewProfile + "\\Application", "StartWithWindows").first, 0u);
}

// A conversion that fails leaves the marker unset and no new database, so
// the next start tries again.
TEST_F(MigrationTest, AFailedConversionIsTriedAgain)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    std::filesystem::create_directories(OldFolder()); // no tables: the conversion fails
    EXPECT_EQ(Migrate(), 0u);
    EXPECT_FALSE(std::filesystem::exists(NewDatabase()));
    // The registry values are copied even when the conversion fails, so the next start finds them
    // already present.
    EXPECT_EQ(Read(kNewProfile + "\\Profile", "Username").second, std::string("alice", 6));

    // Puts a usable old database in place of the empty folder, so the second start differs from
    // the first in what it can convert.
    std::filesystem::remove_all(OldFolder());
    ASSERT_TRUE(tulk::test::WriteOldDatabase(OldFolder(), {}));
    EXPECT_EQ(Migrate(), 1u);
    EXPECT_TRUE(std::filesystem::exists(NewDatabase()));
}

} // namespace
