/*
 * Checks the path helpers both on plain strings and against real folders: taking a path apart,
 * looking up the user's folders, picking a free name, probing for write access and reserving temp
 * files. The string tests run a table of cases and print the path that failed. The tests that
 * create files work inside a TempHome, and where a result depends on environment variables they
 * are set through ScopedEnv objects before the helper is called. Many helpers return a result code
 * and fill a string passed in, so the tests check both, also for calls that fail.
 */
#include "core/files/PathHelpers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace path_helpers_test {

void WriteFile(const fs::path& path, const std::string& text)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a test can look at it right after the call.
    std::ofstream(path, std::ios::binary) << text;
}

using tulk::test::ScopedEnv;

TEST(PathHelpers, FileNamePart)
{
    struct Case {
        const char* path;
        const char* name;
        int result;
    };
    // A trailing separator stays part of the name, so /home/u/album/ gives album/ and not an empty
    // name.
    const Case cases[] = {
        {"/home/u/photo.jpg", "photo.jpg", 1},
        {"/home/u/album/", "album/", 1},
        {"photo.jpg", "photo.jpg", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // No case expects this value, so the check fails if the helper leaves name alone. The
        // empty path must clear it even though the call returns 0.
        std::string name = "old";
        EXPECT_EQ(GetFileNameFromPathStd(c.path, name), c.result) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    const char* path = "/a/b/c.txt";
    EXPECT_STREQ(FindFileNamePart(path), "c.txt");
    const char* bare = "c.txt";
    // On two char pointers EXPECT_EQ compares addresses, not text: without a separator the result
    // must be the very pointer that was passed in.
    EXPECT_EQ(FindFileNamePart(bare), bare);
    EXPECT_EQ(FindFileNamePart(nullptr), nullptr);
}

TEST(PathHelpers, ExtensionStaysInsideTheLastComponent)
{
    struct Case {
        const char* path;
        int result;
        const char* extension;
    };
    // The extension is what follows the last dot of the last component, without the dot and with
    // its case kept. A leading dot counts, so .hidden gives hidden, while a dot with nothing after
    // it returns 0 as if there were none.
    const Case cases[] = {
        {"/pics/photo.JPG", 1, "JPG"},
        {"/pics/archive.tar.gz", 1, "gz"},
        {"/pics/.hidden", 1, "hidden"},
        {"/pics.old/photo", 0, ""},  // the only dot is in a folder name
        {"/pics.old/", 0, ""},
        {"/pics/photo.", 0, ""},
        {"/pics/photo", 0, ""},
    };
    for (const Case& c : cases) {
        std::string extension;
        EXPECT_EQ(GetFileExtension(c.path, extension), c.result) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
}

TEST(PathHelpers, TrailingSeparator)
{
    std::string text;
    // The two versions differ on an empty string: this one makes it the root, the Std one below
    // leaves it empty.
    EnsureTrailingBackslash(text);
    EXPECT_EQ(text, "/");
    text.clear();
    EnsureTrailingBackslashStd(text);
    EXPECT_EQ(text, "");
    text = "/a";
    EnsureTrailingBackslashStd(text);
    // The second call must leave /a/ as it is and not make it /a//.
    EnsureTrailingBackslashStd(text);
    EXPECT_EQ(text, "/a/");
}

TEST(PathHelpers, ParentRootAndLastComponent)
{
    struct Case {
        const char* path;
        int result;
        const char* parent;
    };
    // A parent that is found ends in a separator, so a name can be appended to it directly. The
    // root and a bare name have none: both return 0.
    const Case cases[] = {
        {"/a/b/photo.jpg", 1, "/a/b/"},
        {"/photo.jpg", 1, "/"},
        {"/a/b/", 1, "/a/b/"},  // a trailing separator is the removed component
        {"/", 0, ""},
        {"photo.jpg", 0, ""},
    };
    for (const Case& c : cases) {
        std::string parent;
        EXPECT_EQ(GetParentFolder(c.path, parent), c.result) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }

    std::string component;
    // Several trailing separators are skipped together, so /a/bc// gives bc. The root returns 1 as
    // well, with an empty component, so the return value alone does not tell that a component was
    // found. The string is reused between cases, so the root must also clear the b left by the
    // case before it.
    for (const auto& [path, last] : {std::pair{"/a/bc//", "bc"}, {"/a/b", "b"}, {"b", "b"}, {"/", ""}}) {
        EXPECT_EQ(GetLastPathComponent(path, component), 1);
        EXPECT_EQ(component, last) << path;
    }
}

TEST(PathHelpers, ModuleAndSpecialFolders)
{
    std::string folder;
    ASSERT_EQ(GetModuleFolder(folder), 1);
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::is_directory(folder));

    // A home whose last component is one character still gets exactly one
    // trailing separator. The program's own home moves the user's folders,
    // never the settings home that every program shares.
    const tulk::test::TempHome temp(false);
    const fs::path home = temp.path() / "h";
    {
        // Both values end in a separator already, and the results must not double it: h/ plus
        // Documents gives h/Documents/, and c/ stays c/.
        const ScopedEnv moved("PROJECTTULK_HOME", (home.string() + "/").c_str());
        const ScopedEnv config("XDG_CONFIG_HOME", (temp.path() / "c/").c_str());
        ASSERT_TRUE(GetSpecialFolder(CSIDL_APPDATA, folder));
        EXPECT_EQ(folder, (temp.path() / "c").string() + "/");
        ASSERT_TRUE(GetPersonalFolder(folder));
        EXPECT_EQ(folder, (home / "Documents").string() + "/");
    }
    EXPECT_TRUE(GetProgramFilesFolder(folder));
    // An id the lookup does not know is refused rather than mapped to some default folder.
    EXPECT_FALSE(GetSpecialFolder(0x7fff, folder));
}

TEST(PathHelpers, DocumentsFolderFollowsUserDirs)
{
    const tulk::test::TempHome temp(false);
    fs::create_directories(temp.path() / "config");
    WriteFile(temp.path() / "config" / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // A PROJECTTULK_HOME left in the environment of the test run could move the folders away from
    // HOME and from the file written above.
    const ScopedEnv noProgramHome("PROJECTTULK_HOME", nullptr);
    const ScopedEnv home("HOME", temp.path().c_str());
    const ScopedEnv config("XDG_CONFIG_HOME", (temp.path() / "config").c_str());

    std::string documents, pictures;
    EXPECT_TRUE(GetPersonalFolder(documents));
    EXPECT_TRUE(GetSpecialFolder(CSIDL_MYPICTURES, pictures));
    // The file sets only the documents folder, so that one follows it, with $HOME expanded, while
    // pictures falls back to Pictures under HOME.
    EXPECT_EQ(documents, (temp.path() / "Dokumente").string() + "/");
    EXPECT_EQ(pictures, (temp.path() / "Pictures").string() + "/");
}

TEST(PathHelpers, UniquePathName)
{
    const tulk::test::TempHome temp(false);
    // The folder name holds a dot to catch a search for the last dot in the whole path: for album,
    // which has none, that would give x (2).y/album.
    const std::string dottedFolder = (temp.path() / "x.y").string();
    fs::create_directories(dottedFolder + "/album");
    WriteFile(dottedFolder + "/photo.jpg", "");

    std::string path = dottedFolder + "/photo.jpg";
    MakeUniquePathName(path);
    EXPECT_EQ(path, dottedFolder + "/photo (2).jpg");
    WriteFile(path, "");
    // Now photo.jpg and photo (2).jpg are both taken, so counting goes on to 3. The number starts
    // at 2 and stands before the extension.
    path = dottedFolder + "/photo.jpg";
    MakeUniquePathName(path);
    EXPECT_EQ(path, dottedFolder + "/photo (3).jpg");

    path = dottedFolder + "/album";
    MakeUniquePathName(path);
    EXPECT_EQ(path, dottedFolder + "/album (2)");

    // A dangling link holds its name.
    fs::create_symlink(dottedFolder + "/nowhere", dottedFolder + "/link");
    // A check that follows the link would find nothing, since nowhere does not exist, and would
    // call the name free.
    path = dottedFolder + "/link";
    MakeUniquePathName(path);
    EXPECT_EQ(path, dottedFolder + "/link (2)");

    path = dottedFolder + "/free.jpg";
    MakeUniquePathName(path);
    EXPECT_EQ(path, dottedFolder + "/free.jpg");
}

TEST(PathHelpers, FolderWritable)
{
    const tulk::test::TempHome temp(false);
    EXPECT_EQ(IsFolderWritable(""), 0);
    EXPECT_EQ(IsFolderWritable((temp.path() / "missing").string()), 0);
    EXPECT_EQ(IsFolderWritable(temp.path().string()), 1);
    EXPECT_TRUE(fs::is_empty(temp.path()));  // the probe is gone again

    if (geteuid() != 0) {  // root writes anywhere
        const fs::path locked = temp.path() / "locked";
        fs::create_directory(locked);
        // Mode 0500 lets the owner list and enter the folder but not create a file in it.
        chmod(locked.c_str(), 0500);
        // EXPECT carries on after a failure, so the mode is put back below either way.
        EXPECT_EQ(IsFolderWritable(locked.string()), 0);
        chmod(locked.c_str(), 0700);
    }
}

TEST(PathHelpers, TempFileNameIsReservedUntilRemoved)
{
    const tulk::test::TempHome temp(false);
    const ScopedEnv tmpdir("TMPDIR", temp.path().c_str());

    std::string first, second;
    const int made = MakeTempFileName(first, "tmpfile", false);
    const int madeAgain = MakeTempFileNameStd(second, "tmp", true);
    std::string untouched = "unchanged";
    // A prefix with a separator in it would name a file in another folder, so the call is refused
    // and the string keeps its old value.
    const int refused = MakeTempFileName(untouched, "a/b", false);

    ASSERT_EQ(made, 1);
    ASSERT_EQ(madeAgain, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(untouched, "unchanged");
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(fs::path(name).parent_path(), temp.path());
        // Only three letters are compared, so the check holds for the prefix tmpfile as well as
        // for tmp.
        EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "tmp");
        // The file exists (empty) without the keep flag too, so nobody else
        // can make a file of that name first.
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(fs::file_size(name), 0u);
    }
    EXPECT_NE(first, second);
}

} // namespace path_helpers_test
