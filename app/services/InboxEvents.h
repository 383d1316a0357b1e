#pragma once

#include <initializer_list>
#include <string>

// The named events of the inbox, invitation and history windows, fired with
// owned copies of the texts, for the window-free code below the windows.

// "INVITE_UPDATE_NOTIFICATION": the notice's name and its values.
void FireInviteUpdate(std::initializer_list<std::string> texts);
// "INBOX_UPDATE_NOTIFICATION" with the UniGuid of the item added.
void FireInboxUpdate(const std::string& uniGuid);
// "UI_NEWINBOXITEM" with an empty list.
void FireNewInboxItem();
// "ALBUM_UPDATE_NOTIFICATION" ("ALBUM_Notification", content, sender), or
// for a file "IMAGE_UPDATE_NOTIFICATION" ("IMAGE_Notification", ...).
void FireHistoryUpdate(bool album, const std::string& contentGuid, const std::string& sender);
