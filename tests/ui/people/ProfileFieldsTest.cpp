/*
 * Checks how member profile values move between a field map, the stored options and a contact's
 * columns, and how the member's own avatar thumbnail is hashed and wrapped as an upload source.
 * The plain fixture needs nothing but in-memory options. The avatar fixture first writes a
 * thumbnail row to the database, which the hash and the upload source then find by the avatar's
 * GUID.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "netcore/directory/MemoryDataSource.h"
#include "protocol/ProfileMessages.h"
#include "tests/support/DispatchFixture.h"
#include "ui/people/ProfileFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProfileFieldsTest : public ::testing::Test {
protected:
    ProfileFieldsTest()
    {
        // Starts non-empty so that emptying it shows; the two options below start empty for the
        // cases without a value.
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

    // One flag runs through all three calls. Empty to empty leaves it false, "Oslo" to empty sets
    // it, and the last call, again empty to empty, must leave it true, so a caller can pass one
    // flag over many fields.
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

// An empty option gives a value without content, while an empty string passed directly stays a
// present, empty value.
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

// A stored thumbnail on the profile's real thumbnail database, read through
// the session's image cache.
class AvatarThumbnailTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the row below is written to the database.
        DispatchFixture::SetUp();
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(kAvatar);
        row.XThumbSize.SetValue(96);
        row.YThumbSize.SetValue(64);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, kJpeg.data(), static_cast<int>(kJpeg.size())));
        // Starts empty; the test sets the GUID itself.
        m_settings.RegisterString("AvatarFileGUID", "Profile", "", false);
    }

    // Start of image, a baseline frame of 96 by 64, end of image.
    const std::string kJpeg{"\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x40\x00\x60\x03"
                            "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                            23};
    const std::string kAvatar = "0123456789ABCDEF0123456789ABCDEF";
    CLiveImageCache m_cache;
    // Declared after the cache it refers to, so it is destroyed before it.
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    CLiveOption m_settings;
};

TEST_F(AvatarThumbnailTest, TheStoredThumbnailIsHashedAndUploadedAsItsOwnCopy)
{
    std::string md5;
    ASSERT_TRUE(ComputeThumbnailMD5(kAvatar, md5));
    EXPECT_EQ(md5, "2f6a3b88e745fbfe1c25886f241b6230") << "lower-case hex of the stored bytes";
    EXPECT_FALSE(ComputeThumbnailMD5(std::string(32, '7'), md5)) << "no record, no thumbnail";

    m_settings.SetString("AvatarFileGUID", kAvatar, false);
    const std::unique_ptr<MemoryDataSource> source = CreateOwnAvatarSource(m_settings);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetSize(), static_cast<std::int64_t>(kJpeg.size()));
    // Eight bytes more than the thumbnail, so a result of 23 shows that the read stops at the end
    // of the data.
    std::vector<char> read(kJpeg.size() + 8);
    const int length = source->Read(read.data(), static_cast<int>(read.size()));
    ASSERT_EQ(length, static_cast<int>(kJpeg.size()));
    EXPECT_EQ(std::string(read.data(), static_cast<std::size_t>(length)), kJpeg);

    m_settings.SetString("AvatarFileGUID", std::string(32, '7'), false);
    EXPECT_EQ(CreateOwnAvatarSource(m_settings), nullptr) << "an avatar without a thumbnail";
}

} // namespace
