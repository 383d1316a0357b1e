#pragma once

#include <string>
#include <vector>

// Stores which of the member's private top-level albums one contact or one
// group may see (their APermit rows), as the permissions dialog of a contact
// or group ends with OK: every row of the permit GUID is replaced by one row
// per album, in one command. A contact is then sent "ShareNotify" for each
// album it could not see before (a group names no client, so nobody is told
// for one), and every online contact "AlbumUpdate". Waits for the database:
// user-interface thread only. False, with nothing stored or sent, for a
// permit GUID that is no GUID text or when the command could not run.
bool CommitContactPermissions(const std::string& permitGuid, bool isGroup, const std::vector<std::string>& albumGuids);
