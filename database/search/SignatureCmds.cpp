/*
 * Stores, changes and looks up file signatures, and keeps a list of action ids, one short command
 * per operation. The commands own copies of their input strings but write results through the
 * caller's pointers, which must stay valid until Execute has returned. The answer of a lookup only
 * says that the query could be made; whether something was found is reported apart, through a
 * flag. Blank records name the table and key columns, and the same records receive the rows that
 * are read.
 */
#include "database/search/SignatureCmds.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>

namespace {

// A signature record of the four members; false when a key part is empty.
bool FillSignature(CT_VuvuRarevSignatures& record, const std::string& fileGuid, const std::string& typeFlag,
                   const std::string& signature, const std::string& lastUpdateDate)
{
    // Tested before a field is set, so a refused record stays blank. The date is left out of the
    // test and may be empty.
    if (fileGuid.empty() || typeFlag.empty() || signature.empty())
        return false;
    record.FileGUID.SetValue(fileGuid);
    record.TypeFlag.SetValue(typeFlag);
    record.Signature.SetValue(signature);
    record.LastUpdateDate.SetValue(lastUpdateDate);
    return true;
}

} // namespace

CAddVuvuRarevSignatureCmd::CAddVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag,
                                                     std::string signature, std::string lastUpdateDate)
    : m_fileGuid(std::move(fileGuid)), m_typeFlag(std::move(typeFlag)),
      m_signature(std::move(signature)), m_lastUpdateDate(std::move(lastUpdateDate))
{
}

int CAddVuvuRarevSignatureCmd::Execute(CLiveDB& database)
{
    CT_VuvuRarevSignatures record;
    if (!FillSignature(record, m_fileGuid, m_typeFlag, m_signature, m_lastUpdateDate))
        return 0;
    // No lookup comes first; a duplicate shows up as a failed insert and thus as 0.
    return database.Insert(record) ? 1 : 0;
}

CUpdateVuvuRarevSignatureCmd::CUpdateVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag,
                                                           std::string signature, std::string lastUpdateDate)
    : m_fileGuid(std::move(fileGuid)), m_typeFlag(std::move(typeFlag)),
      m_signature(std::move(signature)), m_lastUpdateDate(std::move(lastUpdateDate))
{
}

int CUpdateVuvuRarevSignatureCmd::Execute(CLiveDB& database)
{
    CT_VuvuRarevSignatures record;
    if (!FillSignature(record, m_fileGuid, m_typeFlag, m_signature, m_lastUpdateDate))
        return 0;
    // The file's GUID is both the key to match and one of the values written, so the update leaves
    // that column as it was.
    return database.Update(record, &record.FileGUID, m_fileGuid) ? 1 : 0;
}

CGetVuvuRarevSignatureCmd::CGetVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag,
                                                     std::string* signature, std::string* lastUpdateDate,
                                                     bool* found)
    : m_fileGuid(std::move(fileGuid)), m_typeFlag(std::move(typeFlag)),
      m_signature(signature), m_lastUpdateDate(lastUpdateDate), m_found(found)
{
}

int CGetVuvuRarevSignatureCmd::Execute(CLiveDB& database)
{
    // Cleared before the checks, so the flag is false on each early return and a caller never
    // reads an old value from it.
    if (m_found)
        *m_found = false;
    if (m_fileGuid.empty() || m_typeFlag.empty() || !m_signature || !m_lastUpdateDate)
        return 0;
    CT_VuvuRarevSignatures record;
    // False here means that the select failed, and both outs keep their former values. A select
    // without a row goes on and copies the blank record's empty texts, so only the found flag
    // separates a missing row from an empty signature.
    if (!database.SelectOne2(record, &record.FileGUID, &record.TypeFlag, m_fileGuid, m_typeFlag))
        return 0;
    *m_signature = record.Signature.GetValue();
    *m_lastUpdateDate = record.LastUpdateDate.GetValue();
    // A row read fills its key; without one the record stays empty.
    if (m_found)
        *m_found = !record.FileGUID.GetValue().empty();
    return 1;
}

CAddProcessedActionCmd::CAddProcessedActionCmd(std::string actionId)
    : m_actionId(std::move(actionId))
{
}

int CAddProcessedActionCmd::Execute(CLiveDB& database)
{
    if (m_actionId.empty())
        return 0;
    CT_ProcessedActionList record;
    record.ProcessedAction.SetValue(m_actionId);
    // Stores the id without asking whether it is listed; a caller that wants one row per id has to
    // run CIsProcessedActionInDBCmd first.
    return database.Insert(record) ? 1 : 0;
}

CIsProcessedActionInDBCmd::CIsProcessedActionInDBCmd(std::string actionId, int* found)
    : m_actionId(std::move(actionId)), m_found(found)
{
}

int CIsProcessedActionInDBCmd::Execute(CLiveDB& database)
{
    if (m_actionId.empty() || !m_found)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_ProcessedActionList record;
    // When the query cannot be made, the flag is not written, so callers must check the answer
    // before they read it.
    if (!query || !query->Select(record, &record.ProcessedAction, m_actionId))
        return 0;
    bool endOfData = false;
    // Reaching the end is not a read error, so endOfData needs its own test. No row and a failed
    // read both set the flag to 0, and the command still answers 1.
    const bool read = query->ReadRecord(record, &endOfData) && !endOfData;
    *m_found = read && !record.ProcessedAction.GetValue().empty() ? 1 : 0;
    return 1;
}

CDeleteProcessedActionCmd::CDeleteProcessedActionCmd(std::string actionId)
    : m_actionId(std::move(actionId))
{
}

int CDeleteProcessedActionCmd::Execute(CLiveDB& database)
{
    if (m_actionId.empty())
        return 0;
    const CT_ProcessedActionList record;
    // Only the column of the blank record is used; the id to match is passed beside it.
    return database.Delete(record, &record.ProcessedAction, m_actionId) ? 1 : 0;
}

CGetProcessedActionsCmd::CGetProcessedActionsCmd(std::vector<std::string>* ids)
    : m_ids(ids)
{
}

int CGetProcessedActionsCmd::Execute(CLiveDB& database)
{
    // Declared before the query, so it is destroyed after it and the cursor is gone by the time
    // the bracket closes.
    const MainNestedTransaction bracket(database);
    if (!m_ids)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_ProcessedActionList record;
    if (!query || !query->SelectAll(record))
        return 0;
    for (;;) {
        bool endOfData = false;
        // The end of the rows and a failed read leave the loop the same way, with 1, so the answer
        // does not tell whether the list is complete.
        if (!query->ReadRecord(record, &endOfData) || endOfData)
            return 1;
        // Adds to what the list already holds; a caller that reuses a vector must empty it first.
        // One record serves all rows because only its text is kept.
        m_ids->push_back(record.ProcessedAction.GetValue());
    }
}
