#pragma once

#include <string>

class CCacheStringToPtr;
class CT_DistributionGroupList;
class CT_Editor;
class CT_InBox;
class CT_InviteBatch;

// The composite functions of the people side of the main database: contact
// groups, the address book, one invitation batch or inbox item, the history of what contacts did with the user's albums and pictures,
// and single watermark and editor rows. All are immediate: they wait for the
// database, so never call them on the database thread (they answer 0 there),
// and they answer 0 when the dispatcher cannot take their work. A null record
// or map argument gives 0 before anything is posted.
//
// Contact GUIDs arrive from peers: where one becomes a key here it must be a
// GUID text (IsValidGuidString), else the function answers 0 untouched.

// A new group: a new GroupGUID, the name and the description set in the
// caller's record (which keeps them whatever follows), and its row inserted.
// 1 when the row was stored.
[[nodiscard]] int DB_AddGroup(const std::string& name, const std::string& description,
                              CT_DistributionGroupList* group);
// 1 when the contact has a membership row in the group; 0 for an empty group
// or a malformed contact GUID.
[[nodiscard]] int DB_IsContactInGroup(const std::string& groupGuid, const std::string& userGuid);

// A new address-book entry under a new Guid, written to guid even when the
// row could not be stored. 1 when it was stored.
[[nodiscard]] int DB_AddEmail(const std::string& name, const std::string& address, std::string& guid);
// Name and address of the entry's row; 1 once that ran (0 for an empty Guid).
[[nodiscard]] int DB_UpdateEmail(const std::string& name, const std::string& address, const std::string& guid);
// The entry's rows deleted; 1 once that ran.
[[nodiscard]] int DB_DeleteEmail(const std::string& guid);

// The lookups: 1 when the row of the key was found and read into the
// caller's record; 0 (record untouched) for an empty or unknown key.
[[nodiscard]] int DB_GetBatchInvite(const std::string& batchGuid, CT_InviteBatch* batch);
// The UniGuid must be a GUID text, as every inbox key.
[[nodiscard]] int DB_GetInboxItem(const std::string& uniGuid, CT_InBox* item);

// One history row of a contact's action on one of the user's pictures or
// albums, filled from the item's own row. An item without a row is not
// written and the answer is still 1; 0 for a malformed client GUID or when
// the reads or the write could not run (an album read that could not run
// looks like a missing album: 1).
[[nodiscard]] int DB_RecordFileActivity(const std::string& clientGuid, const std::string& fileGuid,
                                        const std::string& date, const std::string& action,
                                        const std::string& clientName, const std::string& clientAlias);
[[nodiscard]] int DB_RecordAlbumActivity(const std::string& clientGuid, const std::string& albumGuid,
                                         const std::string& date, const std::string& action,
                                         const std::string& clientName, const std::string& clientAlias);

// The watermark's rows deleted; 1 once that ran.
[[nodiscard]] int DB_DeleteWatermark(const std::string& watermarkGuid);
// The editor's row read into the caller's record, which keeps its values
// when there is none: 1 once the read ran, found or not.
[[nodiscard]] int DB_GetEditor(const std::string& editorGuid, CT_Editor* editor);
