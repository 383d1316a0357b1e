/*
 * Checks that a contact is deleted only on a yes, and that a confirmation turned off in the
 * settings counts as one. A scripted view answers in place of the user, and the prompter is made
 * current for the test's scope, so the confirm functions reach it without being given it.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "database/tables/Tables.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/people/ContactConfirmations.h"

#include <gtest/gtest.h>

using namespace tulk::test;

namespace {

TEST(ContactConfirmationsTest, OnlyYesDeletesAndAClosedBoxKeepsTheContact)
{
    CLiveOption settings;
    settings.RegisterDWORD("ContactDeleteConfirm", "Application", 1, false);
    settings.RegisterDWORD("GroupDeleteConfirm", "Application", 0, false);
    ScriptedPromptView view;
    CPrompter prompter(view, &settings);
    const CurrentInstance<CPrompter>::Scope current(prompter);
    CT_ContactBaseInfo contact;
    contact.Alias.SetValue("bob");

    // Three answers serve four calls: the null contact is refused without a prompt, so three boxes
    // are shown.
    view.Script({kPromptYes, kPromptNo, 2 /* closed */});
    EXPECT_TRUE(ConfirmContactDelete(&contact));
    EXPECT_FALSE(ConfirmContactDelete(&contact));
    EXPECT_FALSE(ConfirmContactDelete(&contact)) << "a closed box keeps the contact";
    EXPECT_FALSE(ConfirmContactDelete(nullptr));
    ASSERT_EQ(view.shown.size(), 3U);
    EXPECT_EQ(view.shown[0].Text(), "Are you sure you want to remove bob from your contact list?");
    EXPECT_EQ(view.shown[0].key, "ContactDeleteConfirm");

    CT_DistributionGroupList group;
    EXPECT_TRUE(ConfirmGroupDelete(&group)) << "turned off: no question";
    EXPECT_EQ(view.shown.size(), 3U);
}

} // namespace
