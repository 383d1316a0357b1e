#include "app/VadroApp.h"
#include "core/Guid.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class VadroAppTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    static std::string MachineGuidOfNewStart()
    {
        CVadroApp app;
        app.LoadRegistryPaths();
        EXPECT_TRUE(app.InitProcessServices());
        std::string guid;
        EXPECT_TRUE(app.GlobalSettings().GetString("MachineGUID", guid));
        return guid;
    }

    static void WriteString(platform::HKEY root, const std::string& path, const char* name, const char* text)
    {
        platform::HKEY key = nullptr;
        ASSERT_EQ(platform::RegCreateKeyEx(root, path.c_str(), 0, nullptr, platform::REG_OPTION_NON_VOLATILE,
                                           platform::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  platform::ERROR_SUCCESS);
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
    platform::RegistryReset();
    EXPECT_EQ(MachineGuidOfNewStart(), first);
}

TEST_F(VadroAppTest, MachineGuidOfTheOlderVersionIsTakenOver)
{
    WriteString(platform::HKEY_CURRENT_USER, "Software\\Project Tulk\\Project Tulk\\1.0\\Network", "MachineGUID",
                "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(MachineGuidOfNewStart(), "0123456789ABCDEF0123456789ABCDEF");
}

TEST_F(VadroAppTest, ProductCodeComesFromTheMachineKey)
{
    WriteString(platform::HKEY_LOCAL_MACHINE, "Software\\Project Tulk\\Project Tulk\\2.0\\Application",
                "ProductCode", "PT-2000");
    CVadroApp app;
    app.LoadRegistryPaths();
    ASSERT_TRUE(app.InitProcessServices());
    std::string code;
    ASSERT_TRUE(app.GlobalSettings().GetString("ProductCode", code));
    EXPECT_EQ(code, "PT-2000");
}

} // namespace
