/*
 * Runs invitation commands at once for callers that need the work finished on return; the 1 or 0
 * tells whether the command ran, not whether a row changed.
 */
#include "database/inbox/InvitationFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/inbox/InvitationCmds.h"

int DB_UpdateBatch(const CT_InviteBatch* record)
{
    if (!record)
        return 0;
    CUpdateBatchCmd command(record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_UpdateInvite(const CT_InviteRecord* record)
{
    if (!record)
        return 0;
    CUpdateInviteCmd command(record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_FetchContainedInvites(const std::string& batchGuid, CCacheStringToPtr* invites)
{
    // Tested before the command is built, since a refusal inside Execute would not show in the
    // answer.
    if (!invites)
        return 0;
    CFetchContainedInvitesCmd command(batchGuid, invites);
    return RunDbCommandNow(command) ? 1 : 0;
}
