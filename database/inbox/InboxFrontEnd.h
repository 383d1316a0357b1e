#pragma once

#include <string>

class CCacheStringToPtr;
class CT_InBox;

// Immediate work on the received items, stored texts and address book of the
// main database: each function runs one command and answers 1 once it has
// run, 0 when it refused its arguments or the command could not be run (no
// dispatcher, or called on the database thread). What the command achieved
// shows in the map, record or outs the caller passed.

// Every inbox item as a record under its UniGuid; the map's owner frees them.
[[nodiscard]] int DB_FetchInbox(CCacheStringToPtr* inbox);
// The row of the record's UniGuid; 0 for a null record.
[[nodiscard]] int DB_DeleteInboxItem(const CT_InBox* record);
// Every column of the row but its UniGuid and text block, from the record.
[[nodiscard]] int DB_UpdateInboxItem(const CT_InBox* record);
// The row's text block as a new malloc block that the caller frees, and its
// length; 1 only when a block of at least one byte came back.
[[nodiscard]] int DB_GetInboxText(const CT_InBox* record, char** data, int* length);
// Every address-book entry as a record under its Guid; the map's owner frees them.
[[nodiscard]] int DB_FetchEmails(CCacheStringToPtr* addresses);
// The stored text of the sequence into *text (empty when there is none) and,
// when exists is given, whether the sequence has a row.
[[nodiscard]] int DB_GetMsg(const std::string& sequence, std::string* text, int* exists);
