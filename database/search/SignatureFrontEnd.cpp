/*
 * Each function builds its command on its own stack and hands it to RunDbCommandNow, whose answer
 * it returns unchanged. Results do not travel through that answer: the out pointers go into the
 * command's constructor, and the caller reads them after the call. The command lives until the
 * function returns, so it outlasts the run.
 */
#include "database/search/SignatureFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/search/SignatureCmds.h"

bool DB_AddVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag,
                              const std::string& signature, const std::string& lastUpdateDate)
{
    CAddVuvuRarevSignatureCmd command(fileGuid, typeFlag, signature, lastUpdateDate);
    return RunDbCommandNow(command);
}

bool DB_UpdateVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag,
                                 const std::string& signature, const std::string& lastUpdateDate)
{
    CUpdateVuvuRarevSignatureCmd command(fileGuid, typeFlag, signature, lastUpdateDate);
    return RunDbCommandNow(command);
}

bool DB_GetVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag, std::string* signature,
                              std::string* lastUpdateDate, bool* found)
{
    // found may be null here, as the header's default allows; signature and lastUpdateDate have no
    // such default.
    CGetVuvuRarevSignatureCmd command(fileGuid, typeFlag, signature, lastUpdateDate, found);
    return RunDbCommandNow(command);
}

bool DB_AddProcessedAction(const std::string& actionId)
{
    CAddProcessedActionCmd command(actionId);
    return RunDbCommandNow(command);
}

bool DB_IsProcessedActionInDB(const std::string& actionId, int* found)
{
    CIsProcessedActionInDBCmd command(actionId, found);
    return RunDbCommandNow(command);
}

bool DB_DeleteProcessedAction(const std::string& actionId)
{
    CDeleteProcessedActionCmd command(actionId);
    return RunDbCommandNow(command);
}

bool DB_GetProcessedActions(std::vector<std::string>* ids)
{
    CGetProcessedActionsCmd command(ids);
    return RunDbCommandNow(command);
}
