#pragma once

#include <string>

// Peer requests that tell contacts about this client; each goes to the
// contact's user GUID with a 60-second time-out. The "all" forms do nothing
// while this client is offline and reach online contacts only.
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
