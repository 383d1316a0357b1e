/*
 * Runs the inbox commands at once and waits for them, answering 1 when the command ran.
 * DB_GetInboxText is stricter and also looks at what came back.
 */
#include "database/inbox/InboxFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/inbox/InboxCmds.h"

#include <climits>

int DB_FetchInbox(CCacheStringToPtr* inbox)
{
    CFetchInboxCmd command(inbox);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteInboxItem(const CT_InBox* record)
{
    if (!record)
        return 0;
    CDeleteInboxItemCmd command(record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_UpdateInboxItem(const CT_InBox* record)
{
    if (!record)
        return 0;
    // Null text and length 0 select the command's column update, which leaves the text block
    // alone.
    CUpdateInboxCmd command(record, nullptr, 0);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_GetInboxText(const CT_InBox* record, char** data, int* length)
{
    if (!record || !data || !length)
        return 0;
    CGetTextBlobCmd command(record, data, length);
    // The order matters: the outs are read only after the command ran and has set them. If it did
    // not run, they may still hold whatever the caller had there.
    return RunDbCommandNow(command) && *data && *length ? 1 : 0;
}

int DB_FetchEmails(CCacheStringToPtr* addresses)
{
    CFetchEmailsCmd command(addresses);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_GetMsg(const std::string& sequence, std::string* text, int* exists)
{
    CGetMsgCmd command(sequence, text, exists);
    return RunDbCommandNow(command) ? 1 : 0;
}
