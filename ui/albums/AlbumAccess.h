#pragma once

#include <string>
#include <vector>

class CPrivateAccessSelection;
class CT_AlbumInfo;

// Who may see the member's own albums through their private access lists,
// and who is told when the list grows. Each waits for the database: call
// them on the user-interface thread, never on the database thread.

// Whether the contact is on the access list that counts for the album
// (Part of the album's private top-level album), directly and/or through one
// of the listed groups. False for an unknown contact or album.
bool CanContactAccessAlbum(const std::string& contactGuid, const std::string& albumGuid, bool directly,
                           bool viaGroups);
// Whether the access list that counts for the album names the group.
bool IsAlbumSharedWithGroup(const std::string& groupGuid, const std::string& albumGuid);

// The contacts to tell that they may now see the private album, as the
// selection is about to replace its access list: each listed contact without
// a row of its own, and for each listed group without a row the members
// that have none of their own nor a listed group yet. A group GUID names no
// client, so no notice is ever addressed to one. Each contact once, in
// selection order; empty for an album that is not private.
std::vector<std::string> ContactsToTellOfNewAccess(const std::string& albumGuid,
                                                   const CPrivateAccessSelection& selection);

// Sends those contacts ShareNotify about the album; call before the
// selection is saved.
void NotifyNewAlbumPermits(const std::string& albumGuid, const CPrivateAccessSelection& selection);
// The peer request ShareNotify about the album to the contact (its first 32
// characters); false when the network core did not take it.
bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album);
// The same through the current IShareNotifySender when one is made current.
bool TellContactOfAlbum(const std::string& contactGuid, const CT_AlbumInfo& album);
