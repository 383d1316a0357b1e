/*
 * Puts a yes-or-no question that names the contact or group about to be deleted; a null record is
 * refused before any question, so a caller can pass a failed lookup straight in.
 */
#include "ui/people/ContactConfirmations.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/tables/Tables.h"

bool ConfirmContactDelete(const CT_ContactBaseInfo* contact)
{
    if (!contact)
        return false;
    return AskYes({IDS_DELETE_CONTACT_CONFIRM, {contact->Alias.GetValue()}, "ContactDeleteConfirm",
                   PromptKind::Question});
}

bool ConfirmGroupDelete(const CT_DistributionGroupList* group)
{
    if (!group)
        return false;
    return AskYes({IDS_DELETE_GROUP_CONFIRM, {group->GroupName.GetValue()}, "GroupDeleteConfirm",
                   PromptKind::Question});
}
