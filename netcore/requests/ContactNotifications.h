#pragma once

#include <string>

class CLiveEvent;

// Peer requests that tell contacts about this client; each goes to the
// contact's user GUID. The notices of albums, profile, status and slots
// expect no answer; InformPeerType, GetOnlineStatus and PermissionUpdate are
// answered to the peer reply handler within 60 seconds. The "all" forms do
// nothing while this client is offline and reach online contacts only.
void NotifyContactsAlbumUpdate();
void NotifyContactsProfileChange();
void NotifyContactsOnlineStatus();
// GetOnlineStatus to online contacts that are confirmed or pending requests.
void QueryContactsOnlineStatus();
void NotifyContactsSlotCount();
// NotifySlotCount: "TotalSlots" and the smaller of it and "ActiveSlots".
void SendSlotCount(const std::string& peerId);
// InformPeerType: the contact's ThemToMeTypeFlag ("0001" when unknown,
// "0003" in place of "0005").
void SendInformPeerType(const std::string& peerId);
void SendOnlineStatusUpdate(const std::string& peerId);
void SendGetOnlineStatus(const std::string& peerId);
// PermissionUpdate to the peer (32-character client GUID): its view of what
// this client shares with it is out of date; always true.
bool SendPermissionUpdate(const std::string& peerId);

// Signing out: OnlineStatusUpdate "0000" to every contact whose status is
// not offline, as one multicast (also to nobody), and ClientLogoff to the
// servers; each outcome fires on its event. False when the core refused it.
bool SendOfflineStatusToContacts(CLiveEvent* replyEvent);
bool SendClientLogoff(CLiveEvent* replyEvent);
