/*
 * Checks how a package file is read, loaded, recorded in the registry and asked for its icon.
 * Reading validates the header and notes where each part lies, and the bytes of a part come into
 * memory only when it is loaded. Most packages are built from one complete set of JSON members, to
 * which a test appends the member that introduces its fault. Failures are told apart by negative
 * codes, and each refused size or missing terminator is expected to give the same one.
 */
#include "app/packages/PackageFile.h"
#include "fuzz/bodies/PackageFuzzBody.h"
#include "platform/Registry.h"
#include "platform/image/Bitmap32.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

using namespace platform;
using tulk::test::JsonString;
using tulk::test::WritePackage;

namespace package_file_test {

constexpr const char* kUuid = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kOtherUuid = "FEDCBA9876543210FEDCBA9876543210";
constexpr const char* kScript = "[Action.Hello]\\nhost=$\\nfunction=BVAction_GoURL\\nParameter0=\\\"\\\"http://a/\\\"\\\"\\n";

class PackageFileTest : public ::testing::Test {
protected:
    // The registry is shared by the whole process, so it is emptied before and after each test to
    // keep records from passing between them.
    void SetUp() override { RegistryReset(); }
    void TearDown() override { RegistryReset(); }

    std::filesystem::path Write(const std::string& name, const std::string& members)
    {
        const auto path = home.path() / name;
        EXPECT_TRUE(WritePackage(path, members)) << members;
        return path;
    }
    // The extra text is pasted behind the last member as it is, so it must be empty or begin with
    // a comma.
    std::string Valid(const std::string& extra = "")
    {
        return std::string("\"uuid\": \"") + kUuid + "\", \"major\": 2, \"minor\": 7, \"name\": \"Sample\", "
            "\"payload\": \"hello\", \"payload_type\": 3, \"package_type\": 9, \"display_order\": 4, "
            "\"placements\": [\"activities\\\\Games:5\", \"albums\"], "
            "\"prerequisites\": [[\"" + kOtherUuid + "\", 1, 2]], "
            "\"icon\": {\"bmp\": [4, 3]}, \"script\": \"" + kScript + "\"" + extra;
    }

    tulk::test::TempHome home;
};

TEST_F(PackageFileTest, ReadsHeaderAndRecordsPartsInFileOrder)
{
    const auto path = Write("good.zrp", Valid());
    PackageFile package;
    ASSERT_EQ(package.Read(path.string().c_str()), 0);
    const PackageHeader& header = package.Header();
    // The fixed part takes 440 bytes, each of the two placements 128 and the one prerequisite 36,
    // which makes 732.
    EXPECT_EQ(header.Bytes().size(), 440u + 2 * 128 + 36);
    EXPECT_EQ(header.Id().uuid, kUuid);
    EXPECT_EQ(header.Id().major, 2);
    EXPECT_EQ(header.Id().minor, 7);
    EXPECT_EQ(header.FriendlyName(), "Sample");
    EXPECT_EQ(header.PayloadType(), 3u);
    EXPECT_EQ(header.PackageType(), 9u);
    EXPECT_EQ(header.DisplayOrder(), 4);
    EXPECT_EQ(header.Placement(0), "activities\\Games:5");
    EXPECT_EQ(header.Placement(1), "albums");
    EXPECT_EQ(header.Prerequisite(0).uuid, kOtherUuid);
    EXPECT_EQ(header.Prerequisite(0).minor, 2);

    ASSERT_EQ(package.Parts().size(), 3u);
    EXPECT_EQ(package.Parts()[0].id, kPackagePartPayload);
    // The payload lies at the very start of the file, so its five bytes "hello" have offset 0.
    EXPECT_EQ(package.Parts()[0].offset, 0u);
    EXPECT_EQ(package.Parts()[0].length, 5u);
    EXPECT_EQ(package.Parts()[1].id, kPackagePartIcon);
    EXPECT_EQ(package.Parts()[2].id, kPackagePartScript);
    const std::string bytes = tulk::test::ReadFileBytes(path);
    const PackagePart& script = package.Parts()[2];
    // The script is stored as compiled tokens and not as INI text: the stream begins with its
    // version, 1, and the separator.
    EXPECT_EQ(bytes.substr(script.offset, 3), "1|*");
    EXPECT_TRUE(package.IsFromFile());
    EXPECT_EQ(package.FilePath(), path.string());
}

TEST_F(PackageFileTest, PackageWithoutListsHasTheFixedHeaderOnly)
{
    const auto path = Write("bare.zrp", std::string("\"uuid\": \"") + kUuid + "\"");
    PackageFile package;
    ASSERT_EQ(package.Read(path.string().c_str()), 0);
    // Without placements and prerequisites nothing follows the fixed part.
    EXPECT_EQ(package.Header().Bytes().size(), 440u);
}

// Every header and part must fit the file; nothing a size field says is
// allocated before it is checked.
TEST_F(PackageFileTest, RefusesWhatDoesNotFitTheFile)
{
    // The patches give an offset in the header and the bytes to put there as hexadecimal digits.
    // The uuid's terminator is at 32, so a letter there leaves it open. The 256 digits at 40 are
    // 128 bytes and fill the whole name, and the 520 at 172 are 260 bytes and fill the dispatcher.
    // The prerequisite begins after the two placements at 440 + 256 = 696, so its uuid's
    // terminator is at 728. A header size of 440 is valid by itself but too small for the 732
    // bytes that the lists need.
    const struct {
        const char* name;
        std::string members;
    } cases[] = {
        {"trailer past the end", ", \"trailer\": 100000"},
        {"trailer at no magic", ", \"trailer\": 1"},
        {"wrong magic", ", \"magic\": \"TRSQ\""},
        {"format version 1", ", \"format_version\": 1"},
        {"format version 3", ", \"format_version\": 3"},
        {"header below its fixed part", ", \"header_size\": 439"},
        {"header too small for its lists", ", \"header_size\": 440"},
        {"header size of 4 GB", ", \"header_size\": 4294967295"},
        {"icon past the end", ", \"icon_length\": 4000000000"},
        {"script past the end", ", \"script_length\": 100000"},
        {"cut inside the script", ", \"truncate\": 8"},
        {"uuid not hexadecimal", ", \"header_patch\": [[5, \"5a\"]]"},
        {"uuid not terminated", ", \"header_patch\": [[32, \"41\"]]"},
        {"name not terminated", ", \"header_patch\": [[40, \"" + std::string(256, '4') + "\"]]"},
        {"dispatcher not terminated", ", \"header_patch\": [[172, \"" + std::string(520, '4') + "\"]]"},
        {"placement not terminated", ", \"header_patch\": [[440, \"" + std::string(256, '4') + "\"]]"},
        {"prerequisite uuid not terminated", ", \"header_patch\": [[728, \"41\"]]"},
    };
    // Written in one run of the package script, each to its own file.
    std::vector<std::pair<std::filesystem::path, std::string>> packages;
    for (const auto& c : cases)
        packages.emplace_back(home.path() / ("bad" + std::to_string(packages.size()) + ".zrp"), Valid(c.members));
    ASSERT_TRUE(tulk::test::WritePackages(packages));
    // The packages were added in the order of the cases, so one index serves both lists.
    for (std::size_t i = 0; i < packages.size(); ++i) {
        PackageFile package;
        EXPECT_EQ(package.Read(packages[i].first.string().c_str()), -4) << cases[i].name;
    }
    // These files hold no package at all: one is empty, one has three bytes, and one is eight zero
    // bytes without the magic.
    for (const std::string& bytes : {std::string(), std::string("abc"), std::string(8, '\0')}) {
        std::ofstream(home.path() / "short.zrp", std::ios::binary) << bytes;
        PackageFile package;
        EXPECT_EQ(package.Read((home.path() / "short.zrp").string().c_str()), -4) << bytes.size();
    }
    PackageFile package;
    // A null or empty path gives -3 and a file that cannot be opened -2, which keeps both apart
    // from the -4 of a malformed package.
    EXPECT_EQ(package.Read(nullptr), -3);
    EXPECT_EQ(package.Read(""), -3);
    EXPECT_EQ(package.Read((home.path() / "missing.zrp").string().c_str()), -2);
}

TEST_F(PackageFileTest, LoadsEachPartOnce)
{
    const auto path = Write("good.zrp", Valid());
    PackageFile package;
    ASSERT_EQ(package.Read(path.string().c_str()), 0);
    // The result is the number of requested parts that are now in memory, here payload and script.
    // The icon was not asked for and is not counted.
    EXPECT_EQ(package.LoadParts(kPackagePartPayload | kPackagePartScript), 2);
    ASSERT_NE(package.Script(), nullptr);
    EXPECT_TRUE(package.Script()->HasAction("hello"));
    // A second load takes what is in memory, even when the file changed.
    std::string bytes = tulk::test::ReadFileBytes(path);
    // The payload is at offset 0 and the new text is just as long, so only its bytes change and
    // the recorded offsets still hold.
    bytes.replace(0, 5, "HELLO");
    std::ofstream(path, std::ios::binary) << bytes;
    // A part that is already loaded still counts, so the result is 1 although the file is not read
    // again.
    EXPECT_EQ(package.LoadParts(kPackagePartPayload), 1);
    const PackagePart* payload = package.FindPart(kPackagePartPayload);
    EXPECT_EQ(std::string(payload->data.begin(), payload->data.end()), "hello");
}

TEST_F(PackageFileTest, ScriptFaultsGiveTheirCodes)
{
    const auto foreignPath = home.path() / "foreign.zrp";
    const auto brokenPath = home.path() / "broken.zrp";
    ASSERT_TRUE(tulk::test::WritePackages(
        {{foreignPath, Valid(", \"dispatcher\": \"engine.so\"")},
         {brokenPath, std::string("\"uuid\": \"") + kUuid + "\", \"script\": {\"tokens\": \"2|*0|*\"}"}}));
    PackageFile foreign;
    ASSERT_EQ(foreign.Read(foreignPath.string().c_str()), 0);
    // The script is well formed, but a package that names its own dispatcher gets -5 and no script
    // object. Running an action then gives 0, as with any package whose script did not load.
    EXPECT_EQ(foreign.LoadParts(kPackagePartScript), -5);
    EXPECT_EQ(foreign.Script(), nullptr);
    EXPECT_EQ(foreign.RunAction("", "hello", 0, 0), 0);

    PackageFile broken;
    ASSERT_EQ(broken.Read(brokenPath.string().c_str()), 0);
    // Here the token stream claims version 2, so loading the script fails with -7. Reading had
    // succeeded because it does not look inside the parts.
    EXPECT_EQ(broken.LoadParts(kPackagePartScript), -7);
    EXPECT_EQ(broken.RunAction("", "hello", 0, 0), 0);
}

TEST_F(PackageFileTest, RegistryRecordRoundTrips)
{
    const auto path = Write("good.zrp", Valid());
    PackageFile package;
    ASSERT_EQ(package.Read(path.string().c_str()), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Test\\Record", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stale values of an earlier record go.
    const BYTE stale[4] = {1, 0, 0, 0};
    // The package has placements 0 and 1 only, so a save that merely overwrote its own values
    // would leave this one behind.
    ASSERT_EQ(RegSetValueEx(key, "Placement9.placement", 0, REG_DWORD, stale, 4), ERROR_SUCCESS);
    EXPECT_EQ(package.SaveToRegistry(key), 0);
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Placement9.placement", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    BYTE version[8] = {};
    // The size is both input and output. The query above changed it, so it must state the buffer's
    // length again before this call.
    size = sizeof version;
    ASSERT_EQ(RegQueryValueEx(key, "Prerequisite0.version", nullptr, &type, version, &size), ERROR_SUCCESS);
    // The value has the string type but holds four raw bytes, not digits: the first is the major
    // version 1 and the second the minor version 2 of the prerequisite.
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 2);

    PackageFile loaded;
    ASSERT_EQ(loaded.LoadFromRegistry(key), 0);
    // The display order is not part of the record.
    std::vector<std::uint8_t> expected = package.Header().Bytes();
    // These two bytes of the header hold the display order, which was 4 in the file and comes back
    // as 0.
    expected[438] = expected[439] = 0;
    EXPECT_EQ(loaded.Header().Bytes(), expected);
    EXPECT_EQ(loaded.FilePath(), package.FilePath());
    ASSERT_EQ(loaded.Parts().size(), package.Parts().size());
    for (std::size_t i = 0; i < loaded.Parts().size(); ++i) {
        EXPECT_EQ(loaded.Parts()[i].id, package.Parts()[i].id);
        EXPECT_EQ(loaded.Parts()[i].offset, package.Parts()[i].offset);
        EXPECT_EQ(loaded.Parts()[i].length, package.Parts()[i].length);
    }
    // The record holds the file's path and the parts' positions but no contents, so this load goes
    // to the original file.
    EXPECT_EQ(loaded.LoadParts(kPackagePartPayload), 1);

    ASSERT_EQ(RegDeleteValue(key, "Part1.length"), ERROR_SUCCESS);
    PackageFile incomplete;
    // One missing value of one part, here the icon's length, makes the whole record invalid.
    EXPECT_EQ(incomplete.LoadFromRegistry(key), -8);
    (void)RegCloseKey(key);
}

TEST_F(PackageFileTest, ExtractsTheIconFromMemory)
{
    // A bitmap is returned through the bitmap argument and counts as large even at 4 by 3. An icon
    // goes to the other argument, and it is large at 32 pixels but not at 16.
    const struct {
        const char* icon;
        bool bitmap;
        bool large;
        int width;
    } cases[] = {
        {"{\"bmp\": [4, 3]}", true, true, 4},
        {"{\"ico\": [16, 16]}", false, false, 16},
        {"{\"ico\": [32, 32]}", false, true, 32},
    };
    std::vector<std::pair<std::filesystem::path, std::string>> packages;
    for (const auto& c : cases)
        packages.emplace_back(home.path() / ("icon" + std::to_string(packages.size()) + ".zrp"),
                              std::string("\"uuid\": \"") + kUuid + "\", \"icon\": " + c.icon);
    packages.emplace_back(home.path() / "noicon.zrp", std::string("\"uuid\": \"") + kUuid + "\"");
    ASSERT_TRUE(tulk::test::WritePackages(packages));
    // Runs over the cases and not the packages, because the last package is the one without an
    // icon.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        PackageFile package;
        ASSERT_EQ(package.Read(packages[i].first.string().c_str()), 0);
        bool large = false;
        Bitmap32 icon;
        Bitmap32 bitmap;
        EXPECT_EQ(package.ExtractIcon(large, icon, bitmap), 1) << c.icon;
        EXPECT_EQ(large, c.large) << c.icon;
        EXPECT_EQ((c.bitmap ? bitmap : icon).Width(), c.width) << c.icon;
        // Only one of the two images is filled; the other must stay empty, so that a caller can
        // tell by the width which one to use.
        EXPECT_EQ((c.bitmap ? icon : bitmap).Width(), 0) << c.icon;
    }
    PackageFile empty;
    ASSERT_EQ(empty.Read(packages.back().first.string().c_str()), 0);
    // Starts as true to show that the call resets it. A package without an icon still gives 1, and
    // only the two empty images tell that there was none.
    bool large = true;
    Bitmap32 icon;
    Bitmap32 bitmap;
    EXPECT_EQ(empty.ExtractIcon(large, icon, bitmap), 1);
    EXPECT_FALSE(large);
    EXPECT_EQ(icon.Width() + bitmap.Width(), 0);
}

// The seeds of the package fuzzers pass their checks in the normal test run.
TEST(PackageFuzzCorpus, EveryInputPassesTheCheck)
{
    // Each call pairs a named set of stored inputs with the check that its fuzzer runs, so a
    // failing input can be reproduced here without a fuzzing build.
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "package_file", &FuzzPackageFile);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "package_icon", &FuzzPackageIcon);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "package_extract", &FuzzPackageExtract);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "profile_file", &FuzzProfileFile);
}

} // namespace package_file_test
