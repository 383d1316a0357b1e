#pragma once

#include <string>

class CPrivateAccessSelection;

// The album's private access list (its APermit rows) added to the selection,
// read in one command: a group entry is named by its group, a contact entry
// by the contact's display name; a member not found keeps an empty name.
// False when the rows could not be read.
bool LoadAlbumPermits(const std::string& albumGuid, CPrivateAccessSelection& selection);
// Rewrites the album's access list from the selection: every row goes, and a
// private album gets one row per entry (a public or offline album none).
// Every entry is tried; false when the old rows could not be deleted or an
// entry could not be added.
bool SaveAlbumPermits(const std::string& albumGuid, const CPrivateAccessSelection& selection);
