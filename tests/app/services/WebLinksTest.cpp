/*
 * Checks how web link addresses are put together from two settings stores, how they reach the URL
 * opener, and which user names are accepted. The fixture opens a global and a user store, and a
 * test hands them to the services through SetServiceSettings before it asks for an address. The
 * product code comes from the global store, the redirect base and client id from the user store.
 */
#include "app/services/ServiceSettings.h"
#include "app/services/WebLinks.h"
#include "core/settings/LiveOption.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kDefault = "https://www.projecttulk.net/clientaction";

class WebLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegistryReset();
        ASSERT_TRUE(global.Open("Software\\Test\\Global", nullptr));
        ASSERT_TRUE(user.Open("Software\\Test\\User", nullptr));
        // The options start out empty, and an empty one adds nothing to the address: a test sees
        // only the parts it has set.
        global.RegisterString("ProductCode", "Application", "", true);
        user.RegisterString("RedirectURL", "Network", "", true);
        user.RegisterString("ClientGUID", "Application", "", true);
    }
    void TearDown() override
    {
        // The services are given pointers to the fixture's members, so they are detached before
        // the stores close and go away.
        SetServiceSettings(nullptr, nullptr);
        global.Close();
        user.Close();
        platform::RegistryReset();
    }

    // Declared before the stores, so it is created first and outlives them.
    tulk::test::TempHome home;
    CLiveOption global;
    CLiveOption user;
};

TEST_F(WebLinksTest, AddressesCarryTheirPartsInOrder)
{
    SetServiceSettings(nullptr, nullptr);
    // Without any stores the default base and the id are still enough for an address.
    EXPECT_EQ(GetWebLinkUrl(0), std::string(kDefault) + "?id=home");
    SetServiceSettings(&global, &user);
    EXPECT_EQ(GetWebLinkUrl(1), std::string(kDefault) + "?id=support");
    global.SetString("ProductCode", "PT-20", true);
    // 9 has no id of its own; the id parameter stays, with an empty value.
    EXPECT_EQ(GetWebLinkUrl(9), std::string(kDefault) + "?id=&pid=PT-20");
    user.SetString("ClientGUID", "0123456789ABCDEF0123456789ABCDEF", true);
    user.SetString("RedirectURL", "https://redirect.example/go", true);
    EXPECT_EQ(GetWebLinkUrl(6), "https://redirect.example/go?id=update&pid=PT-20&cid=0123456789ABCDEF0123456789ABCDEF");
    // A closed profile store gives neither its address nor its client id.
    user.Close();
    // The product code remains because the global store is still open.
    EXPECT_EQ(GetWebLinkUrl(5), std::string(kDefault) + "?id=lostpassword&pid=PT-20");
}

// The directory's redirect address and the values are outside input.
TEST_F(WebLinksTest, RedirectBaseIsAWebAddressAndValuesAreEncoded)
{
    SetServiceSettings(&global, &user);
    // Other schemes, a bare path, a web scheme without a host and an empty value all fall back to
    // the default base.
    for (const char* base : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://x/", "http://", ""}) {
        user.SetString("RedirectURL", base, true);
        EXPECT_EQ(BuildRedirectUrl("home"), std::string(kDefault) + "?id=home") << base;
    }
    // The scheme is matched whatever its case, and the base is used as written.
    user.SetString("RedirectURL", "HTTP://Site.example/r", true);
    global.SetString("ProductCode", "a&b=c", true);
    user.SetString("ClientGUID", "x y#", true);
    // Encoding keeps a value inside its parameter: the "&" and "=" of "a&b=c" become %26 and %3D,
    // so no extra parameter appears.
    EXPECT_EQ(BuildRedirectUrl("a b&c"), "HTTP://Site.example/r?id=a%20b%26c&pid=a%26b%3Dc&cid=x%20y%23");
}

TEST_F(WebLinksTest, OpensThroughTheOpener)
{
    std::vector<std::string> opened;
    // Records each address, so the test can compare what would have been opened.
    const UrlOpener previous = SetUrlOpener([&](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    SetServiceSettings(&global, &user);
    // A link number and a redirect id must both end at the same opener, with addresses of the same
    // form.
    OpenWebLink(0);
    OpenRedirectUrl("support");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::string(kDefault) + "?id=home");
    EXPECT_EQ(opened[1], std::string(kDefault) + "?id=support");
    SetUrlOpener(previous);
}

TEST(UserNameTest, AcceptsThreeOrMoreOfTheAllowedCharacters)
{
    // Besides the length, the cases cover a space, a letter outside ASCII and a trailing newline,
    // which a pattern ending in "$" could let through.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"ab", false}, {"abc", true}, {"a.b-c_9", true}, {"Z_9", true}, {"two words", false},
                 {"n\u00e4me", false}, {"abc\n", false}, {"ab@c", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUserName(c.name), c.valid) << c.name;
}

} // namespace
