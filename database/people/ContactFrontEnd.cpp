/*
 * Wraps each contact command in a plain function whose answer tells whether it ran or was posted,
 * not what it achieved. Immediate commands can live on the stack because they have run by the time
 * the call returns; the queued update is heap-allocated and handed over, since it may outlive the
 * call.
 */
#include "database/people/ContactFrontEnd.h"

#include "database/people/ContactCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"

#include <memory>

bool DB_AddContactInfoNow(const CT_ContactBaseInfo* record)
{
    if (!record)
        return false;
    CAddContactInfoCmd command(record);
    return RunDbCommandNow(command);
}

bool DB_UpdateContactInfo(const CT_ContactBaseInfo* record)
{
    return record && DB_PostCommand(std::make_unique<CUpdateContactInfoCmd>(record));
}

bool DB_UpdateContactInfoNow(const CT_ContactBaseInfo* record)
{
    if (!record)
        return false;
    CUpdateContactInfoCmd command(record);
    return RunDbCommandNow(command);
}

bool DB_StoreContactInfoNow(const CT_ContactBaseInfo* record)
{
    if (!record)
        return false;
    CStoreContactInfoCmd command(record);
    return RunDbCommandNow(command);
}

bool DB_GetContactInfo(const std::string& userGuid, CT_ContactBaseInfo* record)
{
    if (!record)
        return false;
    // The empty second text fills a parameter that Execute does not read.
    CGetContactInfoCmd command(userGuid, {}, record);
    return RunDbCommandNow(command);
}

bool DB_FetchContactsNow(CBaseCollection* collection)
{
    if (!collection)
        return false;
    CFetchContactsCmd command(collection);
    return RunDbCommandNow(command);
}

bool DB_DeleteContact(const std::string& userGuid)
{
    // A malformed GUID still gives true here, since the command runs and refuses it itself.
    CDeleteContactCmd command(userGuid);
    return RunDbCommandNow(command);
}

