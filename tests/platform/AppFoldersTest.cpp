/*
 * Checks where the platform code puts configuration and data, and the permissions it gives private
 * folders and files. The permission tests set the process's umask to an unhelpful value around the
 * calls, so the modes found must come from the functions under test and not from the default.
 */
#include "platform/AppFolders.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include <sys/stat.h>

TEST(AppFolders, HomeVariableMovesBothFolders)
{
    const tulk::test::TempHome home;
    EXPECT_EQ(platform::ConfigFolder(), home.path());
    EXPECT_EQ(platform::DataFolder(), home.path());
}

TEST(AppFolders, PrivateFoldersAreMadeUserOnlyAndExistingOnesKeepTheirMode)
{
    const tulk::test::TempHome home(false);
    const auto mode = [](const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // Drops the file type bits but keeps setuid, setgid and sticky, so those would fail the
        // comparisons too.
        return st.st_mode & 07777;
    };
    ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
    // Takes the owner's write bit too: a folder made with plain 0700 would end up as 0700 & ~0277
    // = 0500.
    const mode_t previous = umask(0277);
    std::error_code error;
    const bool made = platform::CreatePrivateFolder(home.path() / "a" / "b", error);
    const bool again = platform::CreatePrivateFolder(home.path() / "a" / "b", error);
    // Restored before the assertions, since a failed ASSERT returns at once and umask holds for
    // the whole process.
    umask(previous);
    ASSERT_TRUE(made) << error.message();
    EXPECT_TRUE(again);
    EXPECT_EQ(mode(home.path()), 0755u);
    EXPECT_EQ(mode(home.path() / "a"), 0700u);
    EXPECT_EQ(mode(home.path() / "a" / "b"), 0700u);

    std::ofstream(home.path() / "file") << "in the way";
    EXPECT_FALSE(platform::CreatePrivateFolder(home.path() / "file" / "c", error));
    EXPECT_TRUE(error);
}

TEST(AppFolders, PrivateFilesAreMadeOrTightenedToUserOnly)
{
    const tulk::test::TempHome home(false);
    const auto mode = [](const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    const std::filesystem::path old = home.path() / "old";
    std::ofstream(old) << "kept";
    ASSERT_EQ(chmod(old.c_str(), 0644), 0);
    // With nothing masked, a file created as 0666 would stay 0666 and fail the check for 0600.
    const mode_t previous = umask(0);
    std::error_code error;
    const bool made = platform::CreatePrivateFile(home.path() / "new", error);
    const bool tightened = platform::CreatePrivateFile(old, error);
    umask(previous);
    ASSERT_TRUE(made);
    ASSERT_TRUE(tightened);
    EXPECT_EQ(mode(home.path() / "new"), 0600u);
    EXPECT_EQ(mode(old), 0600u);
    EXPECT_EQ(std::filesystem::file_size(old), 4u); // the content stays

    EXPECT_FALSE(platform::CreatePrivateFile(home.path() / "missing" / "file", error));
    EXPECT_TRUE(error);
}
