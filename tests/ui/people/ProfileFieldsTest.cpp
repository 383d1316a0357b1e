#include "core/settings/LiveOption.h"
#include "database/tables/Tables.h"
#include "netcore/directory/MemoryDataSource.h"
#include "protocol/ProfileMessages.h"
#include "ui/people/ProfileFields.h"

#include <gtest/gtest.h>

namespace {

class ProfileFieldsTest : public ::testing::Test {
protected:
    ProfileFieldsTest()
    {
        settings.RegisterString("UserBio", "Profile", "old bio", false);
        settings.RegisterString("City", "Profile", "", false);
        settings.RegisterString("AvatarFileGUID", "Profile", "", false);
    }

    CLiveOption settings;
};

TEST_F(ProfileFieldsTest, AFieldMissingFromTheProfileEmptiesItsOptionAndColumn)
{
    const ProfileMap profile{{"Bio", "new bio"}};
    SetOptionFromProfileMap(profile, "Bio", settings, "UserBio");
    std::string text;
    ASSERT_EQ(settings.GetStdString("UserBio", text), 1);
    EXPECT_EQ(text, "new bio");
    SetOptionFromProfileMap(profile, "Missing", settings, "UserBio");
    ASSERT_EQ(settings.GetStdString("UserBio", text), 1);
    EXPECT_EQ(text, "");

    CT_ContactBaseInfo contact;
    bool changed = false;
    UpdateFieldFromProfileMap(profile, "Missing", contact.City, changed);
    EXPECT_FALSE(changed) << "an empty column stays as it was";
    contact.City.SetValue("Oslo");
    UpdateFieldFromProfileMap(profile, "Missing", contact.City, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(contact.City.GetValue(), "");
    UpdateFieldFromProfileMap(profile, "Missing", contact.City, changed);
    EXPECT_TRUE(changed) << "a change seen is never reset";
}

TEST_F(ProfileFieldsTest, AnEmptyOptionSendsNoValueAtAll)
{
    const auto empty = NewProfileValueFromOption(settings, "City", "City");
    EXPECT_EQ(empty->Field, "City");
    EXPECT_FALSE(empty->Value.has_value());
    const auto bio = NewProfileValueFromOption(settings, "UserBio", "Bio");
    ASSERT_TRUE(bio->Value.has_value());
    EXPECT_EQ(*bio->Value, "old bio");
    EXPECT_EQ(NewProfileValue("Bio", std::string())->Value, std::optional<std::string>("")) << "empty is not absent";

    EXPECT_EQ(CreateOwnAvatarSource(settings), nullptr) << "no avatar set";
}

} // namespace
