/*
 * Carries out the work on invitation batches and their invitees against CLiveDB. A batch and its
 * invitee rows are tied by BatchGUID, which is the key in one table and the filter in the other.
 * Single rows are read into or written from the caller's record, lists go into the caller's map,
 * and the personal message travels separately as a blob. Null arguments end a command with 0
 * before the database is touched.
 */
#include "database/inbox/InvitationCmds.h"

#include "core/live/CacheStringToPtr.h"
#include "database/sqlite/BlobText.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <climits>
#include <cstring>

CUpdateBatchCmd::CUpdateBatchCmd(const CT_InviteBatch* record) : m_record(record)
{
}

int CUpdateBatchCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    return database.Update(*m_record, &m_record->BatchGUID, m_record->BatchGUID.GetValue()) ? 1 : 0;
}

CUpdateInviteCmd::CUpdateInviteCmd(const CT_InviteRecord* record) : m_record(record)
{
}

int CUpdateInviteCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    return database.Update(*m_record, &m_record->InviteGUID, m_record->InviteGUID.GetValue()) ? 1 : 0;
}

CGetInviteCmd::CGetInviteCmd(std::string inviteGuid, CT_InviteRecord* record)
    : m_inviteGuid(std::move(inviteGuid)), m_record(record)
{
}

int CGetInviteCmd::Execute(CLiveDB& database)
{
    // The reads refuse an empty key, whereas the updates above pass on whatever key the record
    // holds.
    if (!m_record || m_inviteGuid.empty())
        return 0;
    return database.SelectOne(*m_record, &m_record->InviteGUID, m_inviteGuid) ? 1 : 0;
}

CUpdateBatchMsgCmd::CUpdateBatchMsgCmd(const CT_InviteBatch* record, const char* message)
    : m_record(record), m_message(message)
{
}

int CUpdateBatchMsgCmd::Execute(CLiveDB& database)
{
    if (!m_record || !m_message)
        return 0;
    const size_t length = std::strlen(m_message);
    // Counts as success although nothing is written, so a stored message cannot be cleared this
    // way.
    if (length == 0)
        return 1;
    // The blob's length, with its zero byte, must fit the length the query takes.
    if (length >= static_cast<size_t>(INT_MAX))
        return 0;
    // The added 1 takes in the terminating zero: "Hello" has length 5 and is stored as 6 bytes.
    return database.SetBlob(m_message, static_cast<int>(length) + 1, *m_record, &m_record->PersonalMsg,
                             &m_record->BatchGUID, m_record->BatchGUID.GetValue())
               ? 1
               : 0;
}

CGetBatchInviteCmd::CGetBatchInviteCmd(std::string batchGuid, CT_InviteBatch* record)
    : m_batchGuid(std::move(batchGuid)), m_record(record)
{
}

int CGetBatchInviteCmd::Execute(CLiveDB& database)
{
    if (!m_record || m_batchGuid.empty())
        return 0;
    return database.SelectOne(*m_record, &m_record->BatchGUID, m_batchGuid) ? 1 : 0;
}

CFetchContainedInvitesCmd::CFetchContainedInvitesCmd(std::string batchGuid, CCacheStringToPtr* invites)
    : m_batchGuid(std::move(batchGuid)), m_invites(invites)
{
}

int CFetchContainedInvitesCmd::Execute(CLiveDB& database)
{
    if (!m_invites)
        return 0;
    const CT_InviteRecord columns;
    // Rows are filtered by BatchGUID but keyed by InviteGUID. Refreshing in place keeps the record
    // objects already in the map, so pointers to them held elsewhere stay valid.
    return FetchRowsIntoMap(database, &m_invites->Map(), columns, columns.InviteGUID, &columns.BatchGUID, m_batchGuid,
                            MapFetchRule::RefreshInPlace);
}

CFetchAllBatchesCmd::CFetchAllBatchesCmd(CCacheStringToPtr* batches) : m_batches(batches)
{
}

int CFetchAllBatchesCmd::Execute(CLiveDB& database)
{
    if (!m_batches)
        return 0;
    const CT_InviteBatch columns;
    // No filter column, so all batches are read, under the same in-place rule.
    return FetchRowsIntoMap(database, &m_batches->Map(), columns, columns.BatchGUID, nullptr, {},
                            MapFetchRule::RefreshInPlace);
}

CGetInviteMsgCmd::CGetInviteMsgCmd(const CT_InviteBatch* record, std::string* message)
    : m_record(record), m_message(message)
{
}

int CGetInviteMsgCmd::Execute(CLiveDB& database)
{
    if (!m_record || !m_message)
        return 0;
    // Emptied before the read, so that a batch without a message does not leave the caller with
    // the text of an earlier one.
    m_message->clear();
    return ReadBlobText(database, *m_record, &m_record->PersonalMsg, &m_record->BatchGUID,
                        m_record->BatchGUID.GetValue(), m_message)
               ? 1
               : 0;
}
