#include "app/services/InboxEvents.h"

#include "app/services/OwnedText.h"
#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"

void FireInviteUpdate(std::initializer_list<std::string> texts)
{
    ArgList args;
    for (const std::string& text : texts)
        AddOwnedText(args, text);
    EV_INVITE_UPDATE_NOTIFICATION.Fire(args);
}

void FireInboxUpdate(const std::string& uniGuid)
{
    ArgList args;
    AddOwnedText(args, uniGuid);
    EV_INBOX_UPDATE_NOTIFICATION.Fire(args);
}

void FireNewInboxItem()
{
    EV_UI_NEWINBOXITEM.FireEmpty();
}

void FireHistoryUpdate(bool album, const std::string& contentGuid, const std::string& sender)
{
    ArgList args;
    AddOwnedText(args, album ? "ALBUM_Notification" : "IMAGE_Notification");
    AddOwnedText(args, contentGuid);
    AddOwnedText(args, sender);
    (album ? EV_ALBUM_UPDATE_NOTIFICATION : EV_IMAGE_UPDATE_NOTIFICATION).Fire(args);
}
