/*
 * Gives code without windows plain functions that fire the UI's named events.
 */
#include "app/services/InboxEvents.h"

#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"

void FireInviteUpdate(std::initializer_list<std::string> texts)
{
    // An initializer_list does not own its texts beyond the caller's expression, so the vector
    // takes copies.
    EV_INVITE_UPDATE_NOTIFICATION.Fire(std::vector<std::string>(texts));
}

void FireInboxUpdate(const std::string& uniGuid)
{
    EV_INBOX_UPDATE_NOTIFICATION.Fire(uniGuid);
}

void FireNewInboxItem()
{
    EV_UI_NEWINBOXITEM.Fire();
}

// The one flag picks both the event and its notice name, which keeps the two matched.
void FireHistoryUpdate(bool album, const std::string& contentGuid, const std::string& sender)
{
    (album ? EV_ALBUM_UPDATE_NOTIFICATION : EV_IMAGE_UPDATE_NOTIFICATION)
        .Fire(album ? "ALBUM_Notification" : "IMAGE_Notification", contentGuid, sender);
}
