/*
 * Checks that a package can neither bring in code of its own nor write files outside its folder.
 * Packages are written into a temporary home and run through PackageFile, while the extraction
 * rules are also tested directly through ExtractPayload. Two kinds of evidence are used: a marker
 * file, which a test module creates when it is loaded and whose path travels in an environment
 * variable, and listings of the files found below a folder afterwards.
 */
#include "app/packages/BrisvaneScript.h"
#include "app/packages/PackageExtract.h"
#include "app/packages/PackageFile.h"
#include "app/packages/PackageFolder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

using namespace TrevantaScriptedPackage;
using tulk::test::JsonString;

namespace {

constexpr const char* kUuid = "00112233445566778899AABBCCDDEEFF";

// Every file below the folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // A missing folder gives the end iterator through the error code, so the list is empty and
    // nothing is thrown. Links to folders are neither entered nor listed, which is why the tests
    // look at a link's target separately.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory())
            files.push_back(std::filesystem::relative(it->path(), folder).string());
    return files;
}

class ContainmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary home is a member and so already exists when the package folder is asked
        // for here.
        root = PackageFolder("").string();
        marker = home.path() / "marker";
        ::setenv("TULK_MARKER_FILE", marker.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TULK_MARKER_FILE"); }

    tulk::test::TempHome home;
    std::string root;
    std::filesystem::path marker;
};

// A module named as dispatcher or as host is never loaded: its constructor
// would leave the marker.
TEST_F(ContainmentTest, ModulesNamedByAPackageAreNeverLoaded)
{
    const std::string module = tulk::test::BuildPath("MARKER_MODULE");
    const std::string ini = "[Action.Run]\nhost=" + module + "\nfunction=BVAction_Run\nParameter0=\"\"x\"\"\n";
    const auto asHost = home.path() / "host.zrp";
    ASSERT_TRUE(tulk::test::WritePackage(asHost, std::string("\"uuid\": \"") + kUuid + "\", \"script\": " + JsonString(ini)));
    PackageFile hosted;
    ASSERT_EQ(hosted.Read(asHost.c_str()), 0);
    // The action is found in the script, but its host is not "$", so it fails with -1.
    EXPECT_EQ(hosted.RunAction("", "Run", 0, 0), -1);

    const auto asDispatcher = home.path() / "dispatcher.zrp";
    ASSERT_TRUE(tulk::test::WritePackage(asDispatcher, std::string("\"uuid\": \"") + kUuid + "\", \"dispatcher\": "
                                                           + JsonString(module) + ", \"script\": " + JsonString(ini)));
    PackageFile dispatched;
    ASSERT_EQ(dispatched.Read(asDispatcher.c_str()), 0);
    // Reading accepts a named dispatcher; the refusal comes only when the script part is loaded.
    // No script is then present, so running an action gives 0 and does nothing.
    EXPECT_EQ(dispatched.LoadParts(kPackagePartScript), -5);
    EXPECT_EQ(dispatched.RunAction("", "Run", 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // The marker does appear when the module is loaded: the check above can fail.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(std::filesystem::exists(marker));
    ::dlclose(handle);
}

TEST_F(ContainmentTest, ExtractWritesOnlyInsideThePackageFolder)
{
    const std::filesystem::path outside = home.path() / "outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(root);
    // A path through this link begins with the package folder's name but ends up outside it, so
    // comparing path texts would not be enough.
    std::filesystem::create_directory_symlink(outside, std::filesystem::path(root) / "link");
    const std::string bytes = "payload";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Backslashes count as separators and a relative folder is taken below the package folder. A
    // ".." is refused even where the result would stay inside, as in made/sub/../d.txt. The
    // "-sibling" folder begins with the same characters as the package folder without lying in it.
    const struct {
        std::string folder;
        std::string name;
        bool ok;
        const char* written; // relative to the package folder
    } cases[] = {
        {root, "a.txt", true, "a.txt"},
        {root + "\\made", "b.txt", true, "made/b.txt"},
        {"relative", "c.txt", true, "relative/c.txt"},
        {root + "/made/", "sub\\..\\d.txt", false, ""},
        {root + "\\..\\escape", "e.txt", false, ""},
        {"..", "f.txt", false, ""},
        {outside.string(), "g.txt", false, ""},
        {root + "-sibling", "h.txt", false, ""},
        {root + "\\link", "i.txt", false, ""},
        {root + "\\link\\deeper", "j.txt", false, ""},
        {root, "link\\k.txt", false, ""},
        {root, "/etc/l.txt", false, ""},
        {root + "\\one\\two", "m.txt", false, ""}, // only the last level is made
        {root, std::string(300, 'n'), false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractPayload(root, c.folder, c.name, data, static_cast<std::uint32_t>(bytes.size())), c.ok)
            << c.folder << " + " << c.name;
        if (c.ok) {
            EXPECT_EQ(tulk::test::ReadFileBytes(std::filesystem::path(root) / c.written), bytes) << c.written;
        }
    }
    EXPECT_TRUE(FilesBelow(outside).empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root).parent_path() / "escape"));
    // An existing file is replaced whole.
    EXPECT_TRUE(ExtractPayload(root, root, "a.txt", data, 3));
    // Three of the seven bytes were written, so "payload" must become "pay" with no old tail left
    // behind.
    EXPECT_EQ(tulk::test::ReadFileBytes(std::filesystem::path(root) / "a.txt"), "pay");
    for (const std::string& file : FilesBelow(root))
        EXPECT_EQ(file.find(".part"), std::string::npos) << file;
}

TEST_F(ContainmentTest, ExtractActionWritesThePayloadIntoThePackageFolder)
{
    // $HOSTDIR$ stands for the package folder, so docs is one level below it and is made during
    // extraction. The action needs no host or function.
    const std::string ini = "[Action.extract]\nParameter0=\"\"$HOSTDIR$\\docs\"\"\nParameter1=\"\"readme.txt\"\"\n";
    const auto path = home.path() / "extract.zrp";
    ASSERT_TRUE(tulk::test::WritePackage(path, std::string("\"uuid\": \"") + kUuid
                                                   + "\", \"payload\": \"the payload\", \"script\": " + JsonString(ini)));
    PackageFile package;
    ASSERT_EQ(package.Read(path.c_str()), 0);
    EXPECT_EQ(package.RunAction("", "EXTRACT", 0, 0), 0);
    EXPECT_EQ(tulk::test::ReadFileBytes(std::filesystem::path(root) / "docs" / "readme.txt"), "the payload");
}

// A write that stops short (here at the file size limit) leaves no file,
// neither the target nor the temporary one.
TEST_F(ContainmentTest, ShortWriteLeavesNoFile)
{
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Passing the limit raises this signal, which ends the process by default. When it is ignored,
    // the write fails with an error that the code under test can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    std::filesystem::create_directories(root);
    const std::string bytes(64 * 1024, 'x');
    rlimit small = previous;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again. The 64 KB payload then stops after 1 KB.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ExtractPayload(root, root, "big.bin", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        static_cast<std::uint32_t>(bytes.size()));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler are restored before the checks, so that the test's own output is not held
    // to 1 KB.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(FilesBelow(root).empty());
}

} // namespace
