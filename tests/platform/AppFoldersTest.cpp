#include "platform/AppFolders.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(AppFolders, HomeVariableMovesBothFolders)
{
    const tulk::test::TempHome home;
    EXPECT_EQ(platform::ConfigFolder(), home.path());
    EXPECT_EQ(platform::DataFolder(), home.path());
}
