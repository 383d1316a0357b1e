#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/people/EmailAddress.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

TEST(EmailAddressTest, TheRuleAsTheDialogsApplyIt)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"ann.lee@example.org", true},
        {"a@b@c.d", true},   // a second at-sign is not tested
        {"a.b@c.d", true},   // nor a full stop before the at-sign
        {"a@b.c.d", true},
        {"a@b.", false},     // nothing after the last full stop
        {"@b.c", false},     // starts with its at-sign
        {"a@.c", false},     // last full stop right after the at-sign
        {"a.b@c", false},    // last full stop before the at-sign
        {"ab.c", false},     // no at-sign
        {"", false},
        {"a @b.c", false},
        {"a@b.c ", false},
        {"a,b@c.d", false},
        {"a;b@c.d", false},
        {"a:b@c.d", false},
        {"a\tb@c.d", false},
        {"a\nb@c.d", false},
        {"a\rb@c.d", false},
        {"a/b@c.d", false},
        {"a\\b@c.d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << '"' << c.text << '"';
}

TEST(EmailAddressTest, ValidateTellsTheMemberOnlyAboutBadAddresses)
{
    CLiveOption settings;
    ScriptedPromptView view;
    CPrompter prompter(view, &settings);
    const CurrentInstance<CPrompter>::Scope current(prompter);
    EXPECT_TRUE(ValidateEmailAddress("a@b.c"));
    EXPECT_TRUE(view.shown.empty());
    EXPECT_FALSE(ValidateEmailAddress("a@b."));
    ASSERT_EQ(view.shown.size(), 1U);
    EXPECT_EQ(view.shown.front().stringId, IDS_INVALID_EMAIL_ADDRESS);
}

} // namespace
