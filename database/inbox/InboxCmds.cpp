/*
 * Carries out the work on received items, stored texts and the address book against CLiveDB. An
 * Execute first tests its arguments and returns 0 before any database access if they are unusable,
 * then makes its call and folds the outcome into 1 or 0. Columns are named by pointers to members
 * of a record, which is why blank records appear where only the table's layout is needed. Results
 * leave through the caller's pointers, which must stay valid until the command has run.
 */
#include "database/inbox/InboxCmds.h"

#include "core/live/CacheStringToPtr.h"
#include "core/text/Guid.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/sqlite/BlobText.h"
#include "database/tables/DBTable.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <climits>
#include <cstdlib>
#include <memory>

CFetchInboxCmd::CFetchInboxCmd(CCacheStringToPtr* inbox) : m_inbox(inbox)
{
}

int CFetchInboxCmd::Execute(CLiveDB& database)
{
    if (!m_inbox)
        return 0;
    // Read aside first, so that a row keyed by anything but a GUID text never
    // reaches the caller's map.
    CMapStringToPtr fetched;
    const CT_InBox columns;
    // No filter column and an empty value: every row of the table is read.
    const int result = FetchRowsIntoMap(database, &fetched, columns, columns.UniGuid, nullptr, {});
    CMapStringToPtr& inbox = m_inbox->Map();
    // The merge runs whatever the result was, so rows that arrived before a failure still reach
    // the caller's map. Each value is either freed here or handed to that map, since the local map
    // does not pass on ownership by itself.
    for (const auto& [key, value] : fetched) {
        if (!IsValidGuidString(key)) {
            DeleteObjectValue(value);
            continue;
        }
        // The record a key held before is the map's, and nobody else can reach it.
        DeleteObjectValue(inbox.Lookup(key));
        inbox.SetAt(key, value);
    }
    return result;
}

CDeleteInboxItemCmd::CDeleteInboxItemCmd(const CT_InBox* record) : m_record(record)
{
}

int CDeleteInboxItemCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    return database.Delete(*m_record, &m_record->UniGuid, m_record->UniGuid.GetValue()) ? 1 : 0;
}

CUpdateInboxCmd::CUpdateInboxCmd(const CT_InBox* record, const char* text, int textLength)
    : m_record(record), m_text(text), m_textLength(textLength)
{
}

int CUpdateInboxCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string uniGuid = m_record->UniGuid.GetValue();
    if (!IsValidGuidString(uniGuid))
        return 0;
    // Picks between two separate writes. With "abc" and 3, three bytes go into the text block and
    // nothing else changes; with null and 0, as DB_UpdateInboxItem passes, the other columns are
    // written. A negative length also takes the second path.
    if (m_text && m_textLength > 0)
        return database.SetBlob(m_text, m_textLength, *m_record, &m_record->TextDataBlock, &m_record->UniGuid,
                                 uniGuid)
                   ? 1
                   : 0;
    return database.Update(*m_record, &m_record->UniGuid, uniGuid) ? 1 : 0;
}

CGetTextBlobCmd::CGetTextBlobCmd(const CT_InBox* record, char** data, int* length)
    : m_record(record), m_data(data), m_length(length)
{
}

int CGetTextBlobCmd::Execute(CLiveDB& database)
{
    // Refusal at this point leaves the outs as they were; from the next step on they read null and
    // 0 unless a block is found, so a bad UniGuid or a failed read cannot leave old values behind.
    if (!m_record || !m_data || !m_length)
        return 0;
    *m_data = nullptr;
    *m_length = 0;
    const std::string uniGuid = m_record->UniGuid.GetValue();
    if (!IsValidGuidString(uniGuid))
        return 0;
    void* data = nullptr;
    int length = 0;
    const bool read =
        database.GetBlob(*m_record, &m_record->TextDataBlock, &m_record->UniGuid, uniGuid, &data, &length);
    if (!read || !data || length <= 0) {
        // An empty block still comes as an allocation of its own.
        std::free(data);
        return 0;
    }
    *m_data = static_cast<char*>(data);
    *m_length = length;
    // The block now belongs to the caller, who releases it with free.
    return 1;
}

CGetMatchingUniGuidCmd::CGetMatchingUniGuidCmd(std::string uniGuid, CT_InBox* record)
    : m_uniGuid(std::move(uniGuid)), m_record(record)
{
}

int CGetMatchingUniGuidCmd::Execute(CLiveDB& database)
{
    if (!m_record || !IsValidGuidString(m_uniGuid))
        return 0;
    return database.SelectOne(*m_record, &m_record->UniGuid, m_uniGuid) ? 1 : 0;
}

CFetchEmailsCmd::CFetchEmailsCmd(CCacheStringToPtr* addresses) : m_addresses(addresses)
{
}

int CFetchEmailsCmd::Execute(CLiveDB& database)
{
    if (!m_addresses)
        return 0;
    const CT_Email columns;
    // Rows go straight into the caller's map, with no GUID test on the key as the inbox fetch has.
    return FetchRowsIntoMap(database, &m_addresses->Map(), columns, columns.Guid, nullptr, {});
}

CUpdateEmailCmd::CUpdateEmailCmd(const CT_Email* record) : m_record(record)
{
}

int CUpdateEmailCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string guid = m_record->Guid.GetValue();
    if (guid.empty())
        return 0;
    // Name and Address are the only columns besides the key.
    return database.Update(*m_record, &m_record->Guid, guid) ? 1 : 0;
}

CUpdateMsgCmd::CUpdateMsgCmd(std::string sequence, std::string text)
    : m_sequence(std::move(sequence)), m_text(std::move(text))
{
}

int CUpdateMsgCmd::Execute(CLiveDB& database)
{
    // The blob's length, with its zero byte, must fit the length the query takes.
    if (m_sequence.empty() || m_text.size() >= static_cast<size_t>(INT_MAX))
        return 0;
    CT_Msg record;
    record.Sequence.SetValue(m_sequence);
    // The characters and the string's own terminating zero: one zero byte
    // alone for an empty text.
    const int length = static_cast<int>(m_text.size()) + 1;
    // For "abc" the length is 4. c_str() guarantees the zero at that fourth place.
    return database.SetBlob(m_text.c_str(), length, record, &record.Text, &record.Sequence, m_sequence) ? 1 : 0;
}

CGetMsgCmd::CGetMsgCmd(std::string sequence, std::string* text, int* exists)
    : m_sequence(std::move(sequence)), m_text(text), m_exists(exists)
{
}

int CGetMsgCmd::Execute(CLiveDB& database)
{
    if (!m_text || m_sequence.empty())
        return 0;
    if (m_exists) {
        *m_exists = 0;
        CT_Msg row;
        // SelectOne also succeeds when no row matches and then leaves the record alone, so its
        // answer does not prove that the row exists. Only a Sequence filled in from the table can
        // equal the one asked for, the empty one having been refused above.
        if (database.SelectOne(row, &row.Sequence, m_sequence) && row.Sequence.GetValue() == m_sequence)
            *m_exists = 1;
    }
    CT_Msg record;
    record.Sequence.SetValue(m_sequence);
    // Independent of the flag: a row without a stored text gives exists 1 and the answer 0.
    return ReadBlobText(database, record, &record.Text, &record.Sequence, m_sequence, m_text) ? 1 : 0;
}
