/*
 * Checks how a file name sent by a contact becomes a name in the download folder, first the
 * cleaning of the name alone, then the move that uses it. The move test works on real files in a
 * temporary home, where each finished move leaves a file that the next one clashes with. Its steps
 * therefore depend on their order.
 */
#include "tests/support/TempHome.h"
#include "transfers/DownloadFolderFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tulk::test;

namespace {

// Binary mode keeps the bytes exact. A file that cannot be opened reads as empty.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller goes on.
void Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(DownloadFolderFile, ContactNamesLoseEverythingButTheirLastComponent)
{
    struct Case {
        std::string given;
        std::string safe;
    };
    const std::string longStem(300, 'a');
    // 253 + 4 = 257 bytes, two over the limit of 255. Dropping the last two-byte character gives
    // exactly 255 and leaves no half character.
    const std::string longUtf8 = std::string(253, 'b') + "\xC3\xA9\xC3\xA9";
    // Names with a NUL byte are built with an explicit length, as the constructor would otherwise
    // stop at the NUL. Backslashes separate components as slashes do, and control bytes are
    // dropped. A long name loses bytes from its stem, not its extension: 250 + ".jpeg" is 255. An
    // empty result means that nothing usable is left.
    const Case cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a\nb\tc\x7F.jpg", "abc.jpg"},
        {std::string("ev\0il.jpg", 9), "evil.jpg"},
        {std::string("a\0/..", 5), ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"dir/..", ""},
        {"dir/", ""},
        {"\x01\x02", ""},
        {longStem + ".jpeg", std::string(250, 'a') + ".jpeg"},
        {longUtf8, std::string(253, 'b') + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(SafeDownloadName(c.given), c.safe);
        EXPECT_LE(SafeDownloadName(c.given).size(), 255u);
    }
}

TEST(DownloadFolderFile, MovesIntoTheFolderNumberingClashesAndNeverLeavingIt)
{
    TempHome home(false);
    const std::filesystem::path folder = home.path() / "Downloads";
    std::filesystem::create_directories(folder);
    // Takes the plain name beforehand, so the first move already has to number its file.
    Write(folder / "photo.jpg", "older");
    // All three reduce to "photo.jpg", so the numbers run on from (2) to (4) as each move adds a
    // file.
    const std::string names[] = {"photo.jpg", "../photo.jpg", "/tmp/photo.jpg"};
    const char* expected[] = {"photo (2).jpg", "photo (3).jpg", "photo (4).jpg"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::filesystem::path temp = home.path() / ("tmp" + std::to_string(i));
        Write(temp, "bytes " + std::to_string(i));
        std::string final;
        ASSERT_TRUE(MoveIntoDownloadFolder(temp.string(), folder.string(), names[i], final));
        EXPECT_EQ(std::filesystem::path(final), folder / expected[i]);
        // The content differs per round, which shows that this round's file arrived under the name
        // returned.
        EXPECT_EQ(Read(final), "bytes " + std::to_string(i));
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
    EXPECT_EQ(Read(folder / "photo.jpg"), "older") << "a clash is never replaced";
    // This is where "../photo.jpg" would have landed had its path been followed.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "photo.jpg"));

    const std::filesystem::path temp = home.path() / "tmpx";
    Write(temp, "x");
    std::string final;
    // ".." cleans to an empty name, so there is nothing to move to. The next call has a good name
    // but a folder that does not exist, which is refused, not created. Both use the same temporary
    // file, so the first refusal must leave it in place.
    EXPECT_FALSE(MoveIntoDownloadFolder(temp.string(), folder.string(), "..", final));
    EXPECT_FALSE(MoveIntoDownloadFolder(temp.string(), (home.path() / "missing").string(), "a.jpg", final));
    EXPECT_TRUE(std::filesystem::exists(temp)) << "a failed move leaves the temporary file to the caller";
}
