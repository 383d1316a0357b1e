/*
 * Starts the application object in a temporary home and checks what it leaves in the settings, the
 * registry and a profile's folder. A start goes through LoadRegistryPaths, then
 * InitProcessServices and, where profile data is needed, StartUserSession, each step building on
 * the one before. Registry values that a start should pick up are planted before the application
 * is made. Resetting the registry drops what is held in memory while the files in the temporary
 * home stay, which is how a second program start is imitated inside one process.
 */
#include "app/VadroApp.h"
#include "tests/app/FakeAppPrompt.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "imaging/ImageDispatch.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

// The registry is shared by the whole process, so it is emptied on both sides of a test. The
// temporary home is a member and therefore outlives TearDown, so the last reset still runs with
// that home in place.
class VadroAppTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    // Runs one complete start and lets the application go on return, so two calls are two starts.
    // It checks with EXPECT because the ASSERT macros need a function that returns void; after a
    // failure the caller gets an empty or partial text and its own checks report it.
    static std::string MachineGuidOfNewStart()
    {
        FakeAppPrompt prompt;
        tulk::test::NullAppServices services;
        CVadroApp app(prompt, services);
        app.LoadRegistryPaths();
        EXPECT_TRUE(app.InitProcessServices());
        std::string guid;
        EXPECT_TRUE(app.GlobalSettings().GetString("MachineGUID", guid));
        return guid;
    }

    // Creates the key with its path when it is missing and stores one text value. A failed ASSERT
    // leaves this helper but not the calling test, which then goes on and fails on the value it
    // does not find.
    static void WriteString(platform::HKEY root, const std::string& path, const char* name, const char* text)
    {
        platform::HKEY key = nullptr;
        ASSERT_EQ(platform::RegCreateKeyEx(root, path.c_str(), 0, nullptr, platform::REG_OPTION_NON_VOLATILE,
                                           platform::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  platform::ERROR_SUCCESS);
        // The size counts the closing zero byte, as REG_SZ data does: "PT-2000" has 7 characters
        // and is stored as 8 bytes.
        ASSERT_EQ(platform::RegSetValueEx(key, name, 0, platform::REG_SZ,
                                          reinterpret_cast<const platform::BYTE*>(text),
                                          static_cast<platform::DWORD>(std::strlen(text) + 1)),
                  platform::ERROR_SUCCESS);
        EXPECT_EQ(platform::RegCloseKey(key), platform::ERROR_SUCCESS);
    }

    tulk::test::TempHome m_home;
};

TEST_F(VadroAppTest, MachineGuidIsMadeOnceAndKeptAcrossStarts)
{
    const std::string first = MachineGuidOfNewStart();
    EXPECT_TRUE(IsValidGuidString(first)) << first;
    // Without this reset the second start could find the identity in memory, and the test would
    // not show that it had reached the files.
    platform::RegistryReset();
    EXPECT_EQ(MachineGuidOfNewStart(), first);
}

TEST_F(VadroAppTest, MachineGuidOfTheOlderVersionIsTakenOver)
{
    // The value has to be there before the start, and it lies under the 1.0 path in the section
    // "Network". The start is expected to carry it over unchanged instead of making a new GUID.
    WriteString(platform::HKEY_CURRENT_USER, "Software\\Project Tulk\\Project Tulk\\1.0\\Network", "MachineGUID",
                "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(MachineGuidOfNewStart(), "0123456789ABCDEF0123456789ABCDEF");
}

TEST_F(VadroAppTest, ProductCodeComesFromTheMachineKey)
{
    WriteString(platform::HKEY_LOCAL_MACHINE, "Software\\Project Tulk\\Project Tulk\\2.0\\Application",
                "ProductCode", "PT-2000");
    FakeAppPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    std::string code;
    ASSERT_TRUE(app.GlobalSettings().GetString("ProductCode", code));
    EXPECT_EQ(code, "PT-2000");
}

// A profile's data stays in its own folder: what one session wrote, the
// next session of that profile finds, also after another profile ran.
TEST_F(VadroAppTest, UserSessionsOpenEachProfileInItsOwnFolder)
{
    FakeAppPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue("0123456789ABCDEF0123456789ABCDEF");
    // Counts rows with this GUID in whichever profile's database is open at the moment of the
    // call. The same lambda can therefore give 0 in one session and 1 in another.
    const auto albumCount = [&album] { return DB_CountDBMatches(&album, &album.AlbumGUID, album.AlbumGUID.GetValue()); };

    const std::string first = "aaaaaaaabbbbccccddddeeeeeeeeeeee";
    // The profile is named in small letters and its folder in capitals, so the expected path also
    // fixes the change of case. Appending an empty part adds the closing separator that
    // GetUserDataFolder returns.
    const std::filesystem::path folder =
        platform::DataFolder() / "Project Tulk" / "Project Tulk Database" / "20-1" / "AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE";
    EXPECT_EQ(app.GetUserDataFolder(first), (folder / "").string());

    ASSERT_TRUE(app.StartUserSession(first));
    EXPECT_TRUE(std::filesystem::exists(folder / "QORV_20.DB"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "wmCache"));
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u) << "the samples, made once";
    EXPECT_FALSE(app.StartUserSession(first)) << "one session at a time";
    // This row is the mark looked for later. Adding it right after the refused second start also
    // shows that the refusal left the running session's database usable.
    ASSERT_EQ(DB_AddRecord(&album), 1);
    EXPECT_TRUE(app.StopUserSession());
    EXPECT_FALSE(app.IsSessionStarted());
    EXPECT_EQ(GetDBDispatch(), nullptr);

    {
        // The second home lasts for this block alone, so it is gone before the first profile is
        // opened again.
        const tulk::test::TempHome otherHome;
        ASSERT_TRUE(app.StartUserSession("ffffffffffffffffffffffffffffffff"));
        EXPECT_EQ(albumCount(), 0);
        EXPECT_TRUE(app.StopUserSession());
    }

    ASSERT_TRUE(app.StartUserSession(first));
    EXPECT_EQ(albumCount(), 1);
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u) << "loaded, not made again";
    // The process shut-down closes a session that is still open.
    app.ShutdownApplication();
    EXPECT_FALSE(app.IsSessionStarted());
    EXPECT_EQ(GetLiveDB(), nullptr);
    EXPECT_EQ(GetImageDispatch(), nullptr);
}

// While a profile's session runs, the code below the windows reads the
// member's identities from that profile's settings; before and after it
// there are none to read.
TEST_F(VadroAppTest, TheOpenProfilesIdentitiesAreReadWhileItsSessionRuns)
{
    FakeAppPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    // Filled beforehand so that the checks below can tell a cleared output from one the failed
    // call never touched.
    std::string machine = "stale";
    std::string local = "stale";
    EXPECT_FALSE(GetMachineAndLocalClientGUID(machine, local));
    EXPECT_EQ(machine, "");
    EXPECT_EQ(local, "");

    ASSERT_TRUE(app.StartUserSession("aaaaaaaabbbbccccddddeeeeeeeeeeee"));
    std::string expectedMachine;
    std::string expectedLocal;
    ASSERT_TRUE(app.GlobalSettings().GetString("MachineGUID", expectedMachine));
    ASSERT_TRUE(app.UserSettings().GetString("LocalClientGUID", expectedLocal));
    ASSERT_TRUE(GetMachineAndLocalClientGUID(machine, local));
    EXPECT_TRUE(IsValidGuidString(local)) << local;
    EXPECT_EQ(local, expectedLocal);
    EXPECT_EQ(machine, expectedMachine);
    std::string alone;
    ASSERT_TRUE(GetLocalClientGUID(alone));
    EXPECT_EQ(alone, expectedLocal);
    ASSERT_TRUE(GetMachineGUID(alone));
    EXPECT_EQ(alone, expectedMachine);

    EXPECT_TRUE(app.StopUserSession());
    // At this point the string still holds the machine GUID from the call above, so the empty text
    // afterwards proves that a failed read clears its output.
    EXPECT_FALSE(GetLocalClientGUID(alone));
    EXPECT_EQ(alone, "");
    app.ShutdownApplication();
}

// The transcoding notice's "do not show again" is a kept option of the
// profile: the next session of that profile reads it from the profile's key.
TEST_F(VadroAppTest, HiddenTranscodeNoticeStaysHiddenAfterTheProfileReopens)
{
    const std::string profile = "0123456789abcdef0123456789abcdef";
    {
        FakeAppPrompt prompt;
        tulk::test::NullAppServices services;
        CVadroApp app(prompt, services);
        app.LoadRegistryPaths();
        ASSERT_TRUE(app.InitProcessServices());
        ASSERT_TRUE(app.StartUserSession(profile));
        // Neither 0 nor 1, so the 0 expected below must have come from the setting and not from
        // this variable.
        std::uint32_t hidden = 7;
        ASSERT_TRUE(app.UserSettings().GetDWORD("HideTranscodeHelper", hidden)) << "declared by the program";
        EXPECT_EQ(hidden, 0u);
        // As the notice's OK stores a ticked box.
        app.UserSettings().SetDWORD("HideTranscodeHelper", 1, false);
        EXPECT_TRUE(app.StopUserSession());
    }
    platform::RegistryReset(); // read back from the files, not from memory
    FakeAppPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    ASSERT_TRUE(app.StartUserSession(profile));
    std::uint32_t hidden = 0;
    ASSERT_TRUE(app.UserSettings().GetDWORD("HideTranscodeHelper", hidden));
    EXPECT_EQ(hidden, 1u);
    EXPECT_TRUE(app.StopUserSession());
}

} // namespace

TEST_F(VadroAppTest, AlbumWatermarksAreWrittenToTheAlbumRow)
{
    FakeAppPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    ASSERT_TRUE(app.StartUserSession("aaaaaaaabbbbccccddddeeeeeeeeeeee"));
    const std::string albumGuid = "0123456789ABCDEF0123456789ABCDEF";
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(albumGuid);
    ASSERT_TRUE(tulk::test::AddAlbumRow(&album, ""));
    // The row must be in the database before the manager is asked to change it, so the pending
    // work is waited for first.
    ASSERT_TRUE(WaitForDatabaseIdle());

    CWatermarkManager& manager = GetWatermarkManager();
    const std::string small(32, '1');
    const std::string medium(32, '2');
    manager.SetAlbumWatermarks(albumGuid, small, medium, "");
    CT_AlbumInfo row;
    ASSERT_TRUE(tulk::test::ReadAlbumRow(albumGuid, &row));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(row.AlbumWatermarkGUIDMedium.GetValue(), medium);
    EXPECT_FALSE(row.AlbumLastUpdateDate.GetValue().empty()) << "stamped";

    // The default for the large size is given the small GUID, a value the album itself gets
    // nowhere below. The marker goes in the first slot and the large slot stays empty, yet size 2
    // answers with 32 ones: the marker makes the album take the default there.
    manager.SetDefaultLargeGuid(small);
    manager.SetAlbumWatermarks(albumGuid, CWatermarkManager::kDefaultMarker, medium, "");
    std::string large;
    manager.GetAlbumWatermarkGuid(albumGuid, 2, &large);
    EXPECT_EQ(large, small) << "the album follows the defaults";
    EXPECT_TRUE(app.StopUserSession());
}
