#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CCacheStringToPtr;
class CT_InviteBatch;
class CT_InviteRecord;

// Commands on the invitation history of the main database: one InviteBatch
// row per sending, one InviteRecord row per invitee. They hold the caller's
// record, map or out text without owning it; the caller reads the outcome
// after waiting for the database. The batch's personal message is stored as
// its bytes and one zero byte.
//
// The fetches refresh in place: a record already in the map under a fetched
// key takes the row's values and stays, so windows may keep showing it.

// Every column but BatchGUID and the message written to the rows of the
// record's BatchGUID (an empty one too). 0 for a null record.
class CUpdateBatchCmd : public CDatabaseCmd {
public:
    explicit CUpdateBatchCmd(const CT_InviteBatch* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_InviteBatch* m_record;
};

// Every column but InviteGUID written to the rows of the record's InviteGUID.
class CUpdateInviteCmd : public CDatabaseCmd {
public:
    explicit CUpdateInviteCmd(const CT_InviteRecord* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_InviteRecord* m_record;
};

// The first invitee row of the InviteGUID read into the record; with no such
// row the record stays as it was and the answer is still 1.
class CGetInviteCmd : public CDatabaseCmd {
public:
    CGetInviteCmd(std::string inviteGuid, CT_InviteRecord* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_inviteGuid;
    CT_InviteRecord* m_record;
};

// The batch's personal message set to the zero-terminated message and its
// zero; an empty message writes nothing and leaves the stored one. 0 for a
// null record or message, or when the message could not be stored. The
// message is lent until the command has run.
class CUpdateBatchMsgCmd : public CDatabaseCmd {
public:
    CUpdateBatchMsgCmd(const CT_InviteBatch* record, const char* message);
    int Execute(CLiveDB& database) override;

private:
    const CT_InviteBatch* m_record;
    const char* m_message;
};

// The first batch row of the BatchGUID read into the record, as CGetInviteCmd.
class CGetBatchInviteCmd : public CDatabaseCmd {
public:
    CGetBatchInviteCmd(std::string batchGuid, CT_InviteBatch* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_batchGuid;
    CT_InviteBatch* m_record;
};

// The invitees of the batch under their InviteGUIDs. 0 for a null map or a
// failed select.
class CFetchContainedInvitesCmd : public CDatabaseCmd {
public:
    CFetchContainedInvitesCmd(std::string batchGuid, CCacheStringToPtr* invites);
    int Execute(CLiveDB& database) override;

private:
    std::string m_batchGuid;
    CCacheStringToPtr* m_invites;
};

// Every batch under its BatchGUID. 0 for a null map or a failed select.
class CFetchAllBatchesCmd : public CDatabaseCmd {
public:
    explicit CFetchAllBatchesCmd(CCacheStringToPtr* batches);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_batches;
};

// The batch's personal message, up to its first zero byte, into *message
// (empty, and the answer 0, when none is stored).
class CGetInviteMsgCmd : public CDatabaseCmd {
public:
    CGetInviteMsgCmd(const CT_InviteBatch* record, std::string* message);
    int Execute(CLiveDB& database) override;

private:
    const CT_InviteBatch* m_record;
    std::string* m_message;
};
