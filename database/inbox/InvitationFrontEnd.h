#pragma once

#include <string>

class CCacheStringToPtr;
class CT_InviteBatch;
class CT_InviteRecord;

// Immediate work on the invitation history of the main database: each
// function runs one command and answers 1 once it has run, 0 when it refused
// a null argument or the command could not be run (no dispatcher, or called
// on the database thread). What the command achieved shows in the record,
// map or text the caller passed.

// The batch row of the record's BatchGUID, from the record.
[[nodiscard]] int DB_UpdateBatch(const CT_InviteBatch* record);
// The invitee row of the record's InviteGUID, from the record.
[[nodiscard]] int DB_UpdateInvite(const CT_InviteRecord* record);
// The invitees of the batch under their InviteGUIDs, renewed in place as above.
[[nodiscard]] int DB_FetchContainedInvites(const std::string& batchGuid, CCacheStringToPtr* invites);
