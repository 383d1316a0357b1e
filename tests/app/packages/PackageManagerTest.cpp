/*
 * Writes small packages to a temporary home and drives CPackageManager through installing,
 * reloading, placing and running them. Spec() composes a package whose payload and link differ by
 * version and file name, so that a test can tell from the extracted file or the opened link which
 * package acted. Installed packages outlive a manager, so the fixture resets the registry around
 * each test. Within a test the steps build on one another, and their order matters.
 */
#include "app/packages/LivePackage.h"
#include "app/packages/PackageFile.h"
#include "app/packages/PackageFolder.h"
#include "app/packages/PackageManager.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/threads/PPL_Event.h"
#include "platform/Registry.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

using namespace TrevantaScriptedPackage;
using tulk::test::JsonString;

namespace {

// Three distinct ids of 32 digits. kClient also serves as the uuid of a prerequisite that is never
// installed.
constexpr const char* kApp = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr const char* kBase = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr const char* kClient = "0123456789ABCDEF0123456789ABCDEF";

class PackageManagerTest : public ::testing::Test {
protected:
    // Reset on both sides, so that a test neither finds settings left by earlier ones nor leaves
    // its own behind.
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    // The path and members of a package whose script extracts its payload
    // and opens a link on a click.
    std::pair<std::filesystem::path, std::string> Spec(const std::string& file, const std::string& uuid, int major,
                                                       int minor, const std::string& extra = "")
    {
        // The script extracts to the file "data" in a folder named by the uuid, so versions of one
        // package write over the same file. The link ends in the package's file name, which tells
        // two packages with the same uuid apart.
        const std::string ini = "[Action.extract]\nParameter0=\"\"$HOSTDIR$\\" + uuid + "\"\"\nParameter1=\"\"data\"\"\n"
                                "[Action.Click]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"https://click/" + file + "\"\"\n";
        // The payload spells the version, "v1.3" for 1 and 3. extra is appended as it stands, so
        // it must begin with a comma.
        return {home.path() / file, "\"uuid\": \"" + uuid + "\", \"major\": " + std::to_string(major)
                                        + ", \"minor\": " + std::to_string(minor) + ", \"payload\": \"v"
                                        + std::to_string(major) + "." + std::to_string(minor)
                                        + "\", \"script\": " + JsonString(ini) + extra};
    }
    std::string Package(const std::string& file, const std::string& uuid, int major, int minor,
                        const std::string& extra = "")
    {
        const auto [path, members] = Spec(file, uuid, major, minor, extra);
        // A failed write is reported, but the path is returned all the same, and the caller's
        // install then fails too.
        EXPECT_TRUE(tulk::test::WritePackage(path, members));
        return path.string();
    }
    // Answers a default PackageId when the uuid is not installed.
    static PackageId InstalledId(CPackageManager& manager, const char* uuid)
    {
        CLiveObject* object = nullptr;
        if (!manager.GetObjectByKey(uuid, &object))
            return {};
        // The id is copied before Release(), because the object may not outlive the reference
        // given up there.
        const PackageId id = static_cast<CLivePackage*>(object)->Package().Header().Id();
        object->Release();
        return id;
    }

    // As a member it is made before SetUp() and removed after TearDown(), so the folder exists
    // throughout the test.
    tulk::test::TempHome home;
};

// Walks through the answers in one sequence: 0 for installed, 100 for the same version again, 101
// for an older one, -100 for unmet prerequisites, -101 for a payload that would leave its folder,
// -4 for a file that is no package and -2 for one that does not exist.
TEST_F(PackageManagerTest, InstallAnswersEachOutcome)
{
    CPackageManager manager;
    std::vector<PackageId> missing;
    // Every package of the test, written in one run of the package script.
    const std::vector<std::pair<std::filesystem::path, std::string>> packages = {
        Spec("base12.zrp", kBase, 1, 2),
        Spec("app.zrp", kApp, 1, 0, ", \"prerequisites\": [[\"" + std::string(kBase) + "\", 1, 3], [\"" + std::string(kClient)
                                        + "\", 0, 1]]"),
        Spec("base13.zrp", kBase, 1, 3),
        {home.path() / "escape.zrp", "\"uuid\": \"" + std::string(kApp) + "\", \"script\": "
                                         + JsonString("[Action.extract]\nParameter0=\"\"..\"\"\nParameter1=\"\"x\"\"\n")},
    };
    ASSERT_TRUE(tulk::test::WritePackages(packages));
    const std::string base12 = packages[0].first.string();
    const std::string needsBase13 = packages[1].first.string();
    // Nothing is installed yet, so both prerequisites are reported, in the order the package lists
    // them.
    EXPECT_EQ(manager.Install(kClient, needsBase13.c_str(), missing), -100);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].uuid, kBase);
    EXPECT_EQ(missing[0].minor, 3);
    EXPECT_EQ(missing[1].uuid, kClient);

    EXPECT_EQ(manager.Install(kClient, base12.c_str(), missing), 0);
    EXPECT_EQ(manager.Install(kClient, base12.c_str(), missing), 100);
    // An installed version with a lower minor does not meet the prerequisite.
    EXPECT_EQ(manager.Install(kClient, needsBase13.c_str(), missing), -100);
    // The vector is reused between the calls. A size of 2 and not 4 shows that entries from the
    // first refusal do not pile up.
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].uuid, kBase);

    const std::string base13 = packages[2].first.string();
    EXPECT_EQ(manager.Install(kClient, base13.c_str(), missing), 0);
    EXPECT_EQ(manager.GetCount(), 1); // the newer version replaced the older
    EXPECT_EQ(InstalledId(manager, kBase).minor, 3);
    EXPECT_EQ(manager.Install(kClient, base12.c_str(), missing), 101);
    EXPECT_EQ(InstalledId(manager, kBase).minor, 3);
    // The file must hold the payload of 1.3: the upgrade wrote over that of 1.2, and the refused
    // 1.2 afterwards did not write it back.
    std::ifstream extracted(PackageFolder(kClient) / kBase / "data");
    std::string payload;
    extracted >> payload;
    EXPECT_EQ(payload, "v1.3");

    const std::string escaping = packages[3].first.string();
    EXPECT_EQ(manager.Install(kClient, escaping.c_str(), missing), -101);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Install() reads it.
    std::ofstream(home.path() / "junk.zrp") << "not a package";
    EXPECT_EQ(manager.Install(kClient, (home.path() / "junk.zrp").c_str(), missing), -4);
    EXPECT_EQ(manager.Install(kClient, (home.path() / "none.zrp").c_str(), missing), -2);
    // The refused packages left no entry: only the base package is installed.
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(PackageManagerTest, RecordsBringTheInstalledPackagesBack)
{
    std::vector<PackageId> missing;
    {
        CPackageManager manager;
        ASSERT_EQ(manager.Install(kClient, Package("base.zrp", kBase, 1, 0, ", \"placements\": [\"activities\\\\Get started\"]").c_str(), missing), 0);
        ASSERT_EQ(manager.Install(kClient, Package("base2.zrp", kBase, 2, 0, ", \"placements\": [\"activities\\\\Tools\"]").c_str(), missing), 0);
        ASSERT_EQ(manager.Install(kClient, Package("app.zrp", kApp, 1, 0).c_str(), missing), 0);
    }
    CPackageManager again;
    // Three installs but two uuids: version 2.0 of the base took the place of 1.0.
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_EQ(InstalledId(again, kBase).major, 2);
    PlacementNode root;
    // -1 stands for the root, which holds the top-level placements as its children.
    ASSERT_TRUE(again.GetPlacement(-1, root));
    ASSERT_EQ(root.children.size(), 1u);
    PlacementNode activities;
    ASSERT_TRUE(again.GetPlacement(root.children[0], activities));
    ASSERT_EQ(activities.children.size(), 1u); // the replaced version's placement is gone
    PlacementNode tools;
    ASSERT_TRUE(again.GetPlacement(activities.children[0], tools));
    EXPECT_EQ(tools.name, "Tools");
    EXPECT_EQ(tools.packages.size(), 1u);
}

TEST_F(PackageManagerTest, PlacementsMergeByNameIgnoringCaseAndKeepTheFirstOrder)
{
    CPackageManager manager;
    // Each segment may carry an order after a colon, here 2 for activities and 5 for Games. The
    // answer is the id of the last segment.
    const int games = manager.InsertPlacement("activities:2\\Games:5", nullptr);
    // Finds the existing nodes, so the id is the same and the new order 9 is ignored; the checks
    // below still read 5 and "Games".
    EXPECT_EQ(manager.InsertPlacement("ACTIVITIES\\games:9", nullptr), games);
    // The text ends in two backslashes, so an empty segment follows activities and becomes a
    // second child beside Games.
    const int empty = manager.InsertPlacement("activities\\\\", nullptr); // an empty segment is a name
    EXPECT_NE(empty, games);
    // An empty path inserts nothing and answers -1, the id that GetPlacement() takes for the root.
    EXPECT_EQ(manager.InsertPlacement("", nullptr), -1);

    PlacementNode node;
    ASSERT_TRUE(manager.GetPlacement(games, node));
    EXPECT_EQ(node.name, "Games");
    EXPECT_EQ(node.order, 5);
    PlacementNode root;
    ASSERT_TRUE(manager.GetPlacement(-1, root));
    ASSERT_EQ(root.children.size(), 1u);
    ASSERT_TRUE(manager.GetPlacement(root.children[0], node));
    // The later paths name activities without an order, and that must not clear the 2.
    EXPECT_EQ(node.order, 2);
    EXPECT_EQ(node.children.size(), 2u);
    EXPECT_FALSE(manager.GetPlacement(999, node));
}

TEST_F(PackageManagerTest, ChangedPlacementListStopsAt126)
{
    CPackageManager manager;
    CLiveEvent* event = nullptr;
    ASSERT_TRUE(manager.GetEvent(&event));
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(true, false));
    const std::uint32_t cookie = event->SubscribeEvent(signal.get());
    std::string placements;
    // Makes 100 paths of two segments each, 200 segments in all, which takes the list past its
    // stop at 126.
    for (int i = 0; i < 100; ++i)
        placements += std::string(i ? ", " : "") + "\"top\\\\p" + std::to_string(i) + "\"";
    std::vector<PackageId> missing;
    ASSERT_EQ(manager.Install(kClient, Package("many.zrp", kApp, 1, 0, ", \"placements\": [" + placements + "]").c_str(),
                              missing),
              0);
    bool sawPlacements = false;
    // Empties the queue, since the install may send other events too. Each popped list is
    // released, whatever its code.
    while (ArgList* args = event->PopArgs(cookie)) {
        if (args->at(0) == 10) {
            sawPlacements = true;
            // The first two values are the code 10 and the count, so a size of 128 leaves exactly
            // 126 entries.
            EXPECT_EQ(args->at(1), 126u);
            EXPECT_EQ(args->size(), 128u);
        }
        args->Release();
    }
    EXPECT_TRUE(sawPlacements);
    // The subscription ends before the event is released and before signal is destroyed.
    event->Unsubscribe(cookie);
    event->Release();
}

// "Click" on a package file runs only the package the manager installed
// from that very file: a peer's copy with the same uuid runs nothing.
TEST_F(PackageManagerTest, ClickRunsOnlyTheInstalledFile)
{
    std::vector<std::string> opened;
    // The opener records links instead of opening them. It refers to a local vector, so the
    // previous opener must be put back before the test returns.
    const UrlOpener previous = SetUrlOpener([&](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    CPackageManager manager;
    std::vector<PackageId> missing;
    // The upper-case extension also checks that package names are matched without regard to case.
    const std::string installed = Package("mine.ZRP", kApp, 1, 0);
    ASSERT_EQ(manager.Install(kClient, installed.c_str(), missing), 0);
    // Same uuid, version and client as the installed package; only the file differs, so a check by
    // uuid alone would run it.
    const std::string copy = Package("peer.zrp", kApp, 1, 0);
    EXPECT_EQ(manager.RunInstalledPackageAction(copy, kClient, "Click"), -2);
    EXPECT_EQ(manager.RunInstalledPackageAction(installed + ".txt", kClient, "Click"), -2);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(manager.RunInstalledPackageAction(installed, kClient, "Click"), 0);
    ASSERT_EQ(opened.size(), 1u);
    // The link carries the file name, which proves that the installed file's own script ran.
    EXPECT_EQ(opened[0], "https://click/mine.ZRP");
    EXPECT_TRUE(CPackageManager::IsPackageFileName("a.Zrp"));
    EXPECT_FALSE(CPackageManager::IsPackageFileName("a.zrpx"));
    SetUrlOpener(previous);
}

} // namespace
