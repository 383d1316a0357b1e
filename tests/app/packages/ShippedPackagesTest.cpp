/*
 * Installs each package the build ships, runs its double-click action and checks the placements
 * and links that result. Opened links are collected by a replacement opener, so no browser starts.
 * The actions run on a PackageFile read straight from the shipped file, while the manager is used
 * for installing and for the placement tree.
 */
#include "app/packages/PackageFile.h"
#include "app/packages/PackageManager.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

using namespace TrevantaScriptedPackage;

namespace {

// The packages the build makes from the INI sources: a "Get started"
// activity whose items open the home and support pages.
TEST(ShippedPackagesTest, GetStartedOpensHomeAndSupport)
{
    tulk::test::TempHome home;
    platform::RegistryReset();
    std::vector<std::string> opened;
    const UrlOpener previous = SetUrlOpener([&](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    {
        CPackageManager manager;
        int count = 0;
        // Each entry of the folder must be a package; any other file there fails the install
        // check.
        for (const auto& entry : std::filesystem::directory_iterator(tulk::test::BuildPath("SHIPPED_PACKAGES"))) {
            std::vector<PackageId> missing;
            ASSERT_EQ(manager.Install("", entry.path().c_str(), missing), 0) << entry.path();
            PackageFile package;
            ASSERT_EQ(package.Read(entry.path().c_str()), 0);
            EXPECT_EQ(package.RunAction("", "DoubleClick", 0, 0), 0);
            ++count;
        }
        // Without this an empty folder would skip the loop's checks unnoticed.
        EXPECT_EQ(count, 2);
        PlacementNode root;
        ASSERT_TRUE(manager.GetPlacement(-1, root));
        ASSERT_EQ(root.children.size(), 1u);
        PlacementNode activities;
        ASSERT_TRUE(manager.GetPlacement(root.children[0], activities));
        EXPECT_EQ(activities.name, "activities");
        ASSERT_EQ(activities.children.size(), 1u);
        PlacementNode started;
        ASSERT_TRUE(manager.GetPlacement(activities.children[0], started));
        EXPECT_EQ(started.name, "Get started");
        // Both packages share the one "Get started" placement instead of making one each.
        EXPECT_EQ(started.packages.size(), 2u);
    }
    // A directory is listed in no fixed order, so the links are sorted to bring home before
    // support.
    std::sort(opened.begin(), opened.end());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("?id=home"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("?id=support"), std::string::npos) << opened[1];
    SetUrlOpener(previous);
    platform::RegistryReset();
}

} // namespace
