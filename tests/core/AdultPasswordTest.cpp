/*
 * Checks the text form of salted password digests and how a password is kept in the settings. The
 * first tests make, recognise and check digests directly; the fixture's tests go through the
 * settings functions and read the raw value back. An empty value means no password, and a value
 * that is no digest is compared as plain text.
 */
#include "core/crypto/Crypto.h"
#include "core/settings/AdultPassword.h"
#include "core/settings/LiveOption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordHashTest, ADigestIsSaltedAndChecksOnlyItsPassword)
{
    // The same password gives two different texts, so a password has to be checked with the salt
    // inside the stored digest, not by comparing two digests.
    const std::string first = MakePasswordHash("sesame");
    const std::string second = MakePasswordHash("sesame");
    ASSERT_TRUE(IsPasswordHash(first)) << first;
    EXPECT_NE(first, second) << "each digest has its own salt";
    EXPECT_EQ(first.find("sesame"), std::string::npos);
    EXPECT_TRUE(CheckPasswordHash(first, "sesame"));
    EXPECT_TRUE(CheckPasswordHash(second, "sesame"));
    EXPECT_FALSE(CheckPasswordHash(first, "Sesame"));
    EXPECT_FALSE(CheckPasswordHash(first, ""));
}

TEST(PasswordHashTest, TextsOfAnotherFormAreNoDigests)
{
    const std::string good = MakePasswordHash("x");
    const std::string salt(32, 'a');
    const std::string digest(64, 'b');
    // A digest has four parts split by dollar signs: scheme, round count, 32 characters of salt
    // and 64 of digest. Apart from the first two, each text breaks one rule, such as a count of 0,
    // a salt of 31 characters or a G among the hex digits.
    for (const std::string& text :
         {std::string(), std::string("sesame"), "pbkdf2-sha256$0$" + salt + "$" + digest,
          "pbkdf2-sha256$99999999999$" + salt + "$" + digest, "pbkdf2-sha256$1$" + salt + "$" + digest + "$",
          "pbkdf2-sha256$1x$" + salt + "$" + digest, "pbkdf2-sha256$1$" + salt.substr(1) + "$" + digest,
          "pbkdf2-sha256$1$" + salt + "$" + std::string(64, 'G'), "pbkdf2-sha1$1$" + salt + "$" + digest,
          good.substr(0, good.size() - 1)}) {
        EXPECT_FALSE(IsPasswordHash(text)) << text;
        EXPECT_FALSE(CheckPasswordHash(text, "x")) << text;
    }
    // Only the form is judged: this salt and digest are made up and still pass.
    EXPECT_TRUE(IsPasswordHash("pbkdf2-sha256$1$" + salt + "$" + digest));
}

class AdultPasswordTest : public ::testing::Test {
protected:
    AdultPasswordTest() { settings.RegisterString("ShowAdultPassword", "Images", "", false); }

    // Reads the setting past the password functions, to see the form in which it is kept.
    std::string Stored()
    {
        std::string value;
        EXPECT_TRUE(settings.GetStdString("ShowAdultPassword", value));
        return value;
    }

    CLiveOption settings;
};

TEST_F(AdultPasswordTest, NoPasswordMatchesOnlyAnEmptyText)
{
    EXPECT_FALSE(HasAdultPassword(settings));
    EXPECT_TRUE(CheckAdultPassword(settings, ""));
    EXPECT_FALSE(CheckAdultPassword(settings, "anything"));
}

TEST_F(AdultPasswordTest, APasswordIsKeptAsADigestAndClearedByAnEmptyOne)
{
    StoreAdultPassword(settings, "Kids0ut");
    EXPECT_TRUE(HasAdultPassword(settings));
    EXPECT_TRUE(IsPasswordHash(Stored()));
    EXPECT_EQ(Stored().find("Kids0ut"), std::string::npos);
    EXPECT_TRUE(CheckAdultPassword(settings, "Kids0ut"));
    EXPECT_FALSE(CheckAdultPassword(settings, "kids0ut"));
    EXPECT_FALSE(CheckAdultPassword(settings, ""));

    StoreAdultPassword(settings, "");
    // An empty password is kept as an empty string, not as a digest of one, which brings back the
    // state without a password.
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(CheckAdultPassword(settings, ""));
}

// An older version kept the password as typed: it is accepted as it is and
// then replaced by its digest; a wrong guess leaves it alone.
TEST_F(AdultPasswordTest, AClearValueOfAnOlderProfileIsAcceptedOnceAndReplaced)
{
    settings.SetString("ShowAdultPassword", "letmein", true);
    // The wrong guess has to come first, since the right one turns the stored text into a digest.
    EXPECT_FALSE(CheckAdultPassword(settings, "LETMEIN"));
    EXPECT_EQ(Stored(), "letmein");
    EXPECT_TRUE(CheckAdultPassword(settings, "letmein"));
    EXPECT_TRUE(IsPasswordHash(Stored()));
    EXPECT_TRUE(CheckAdultPassword(settings, "letmein"));
    EXPECT_FALSE(CheckAdultPassword(settings, Stored())) << "the digest itself is no password";
}

} // namespace
