/*
 * Wraps each group command in a plain function that builds it on the stack and runs it at once
 * through RunNow. The stack object and the caller's pointers suffice because the call returns only
 * after the command is done with them.
 */
#include "database/people/GroupFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/people/GroupCmds.h"

namespace {

int RunNow(CLiveCmd& command)
{
    // Only tells whether the command ran; the number its Execute returned is dropped here.
    return RunDbCommandNow(command) ? 1 : 0;
}

} // namespace

int DB_FetchGroups(CCacheStringToPtr* groups)
{
    CFetchGroupsCmd command(groups);
    return RunNow(command);
}

int DB_UpdateGroup(const CT_DistributionGroupList* group)
{
    CUpdateGroupCmd command(group);
    return RunNow(command);
}

int DB_DeleteGroup(const CT_DistributionGroupList* group)
{
    CDeleteGroupCmd command(group);
    return RunNow(command);
}

int DB_FetchContainedContacts(const std::string& groupGuid, CCacheStringToPtr* members)
{
    CFetchContainedContactsCmd command(groupGuid, members);
    return RunNow(command);
}

int DB_DeleteContainedContact(const CGroupMemberEntry* entry)
{
    CDeleteContainedContactsCmd command(entry);
    return RunNow(command);
}
