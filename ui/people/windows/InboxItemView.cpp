/*
 * Turns a stored inbox item into the texts, picture and hint of its row. LookUpInboxSender takes a
 * snapshot of the sender, and the display functions work from that snapshot and the item's type
 * code without looking the sender up again. A caller should therefore take a new snapshot when the
 * sender's state may have changed. The functions keep no state of their own.
 */
#include "ui/people/windows/InboxItemView.h"

#include "core/text/TextFormat.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/InboxTypeChecks.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/controls/DisplayFileName.h"

#include <algorithm>
#include <cctype>

namespace {

std::string InboxKind(const CT_InBox& item)
{
    return item.TypeFlag.GetValue();
}

std::string SenderName(const CT_InBox& item)
{
    std::string alias = item.SenderAlias.GetValue();
    return alias.empty() ? item.SenderUserName.GetValue() : alias;
}

std::string ContentName(const CT_InBox& item, bool fresh)
{
    // New rows of some kinds show the name exactly as stored; a refreshed row passes it through
    // GetDisplayFileName.
    const std::string stored = item.SenderContentName.GetValue();
    return fresh ? GetDisplayFileName(stored) : stored;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The length test must come first: std::equal reads as many characters from text as prefix
    // has, and would run past the end of a shorter text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a plain char outside ASCII
               // can have, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

InboxSenderState LookUpInboxSender(const CT_InBox& item)
{
    const std::string sender = item.SenderClientGUID.GetValue();
    InboxSenderState state;
    state.online = IsContactOnline(sender);
    state.confirmed = IsConfirmedContactGuid(sender, false);
    state.blocked = DB_IsBlockedContactCached(sender) != 0;
    // No display name becomes an empty string, which makes MakeInboxRowTexts fall back to the
    // names stored in the item.
    state.name = FindContactDisplayName(sender).value_or(std::string());
    return state;
}

bool IsNetworkMessage(const CT_InBox& item)
{
    return IsInboxType0011(InboxKind(item));
}

bool IsAlbumInvitation(const CT_InBox& item)
{
    return IsInboxType0000Or0001(InboxKind(item));
}

bool IsAlbumNotice(const CT_InBox& item)
{
    const std::string kind = InboxKind(item);
    return kind == "0014" || kind == "1505" || kind == "1506";
}

bool IsInboxItemRead(const CT_InBox& item)
{
    return item.ReadStatus.GetValue() == "0003";
}

bool IsHiddenInboxItem(const CT_InBox& item, const InboxSenderState& sender)
{
    return sender.blocked && !IsNetworkMessage(item);
}

InboxRowTexts MakeInboxRowTexts(const CT_InBox& item, const InboxSenderState& sender, bool fresh)
{
    InboxRowTexts row;
    row.date = FormatStoredDate(item.ArrivalDate.GetValue());
    // Each kind of item carries the names its sender's program gave (the
    // server's alias, the sender's own screen name or user name); a contact's
    // rows all show the one name the contact list shows.
    row.from = sender.name.empty() ? SenderName(item) : sender.name;
    const std::string kind = InboxKind(item);
    // Shared by the album kinds below: the sender's online state decides whether the row offers
    // the program or the web.
    const char* const view = sender.online ? "Project Tulk view" : "Web view";
    if (kind == "0000" || kind == "0001") {
        row.content = "Album invite: " + GetDisplayFileName(item.SenderContentName.GetValue());
        row.status = view;
    } else if (kind == "1501") {
        row.content = "Added you as a contact";
        row.status = sender.online ? "Now online" : "Now offline";
    } else if (IsInboxType1505Or1506(kind)) {
        row.content = (kind == "1505" ? "New album: " : "Changed album: ") + ContentName(item, fresh);
        row.status = view;
    } else if (kind == "0014") {
        row.content = "Album shared: " + GetDisplayFileName(item.SenderContentName.GetValue());
        // Unlike an invitation, a shared album never reads "Web view": an offline owner gives
        // "(Offline)".
        row.status = sender.online ? view : "(Offline)";
    } else if (kind == "0013") {
        row.content = ContentName(item, fresh);
        row.status = "Comment on file";
    } else if (kind == "0011") {
        // Replaces the sender chosen above, so a network message keeps its own alias even when a
        // contact name was found.
        row.from = item.SenderAlias.GetValue();
        row.content = item.SenderContentName.GetValue();
        const std::string name = item.WebURLName.GetValue();
        // The link's title is preferred, and the bare address is shown when it has none.
        row.status = name.empty() ? item.WebURLLink.GetValue() : name;
    }
    // A kind that matched no branch still gets its date and sender, with content and status left
    // empty.
    return row;
}

int InboxRowImage(const CT_InBox& item, const InboxSenderState& sender)
{
    const bool read = IsInboxItemRead(item);
    const std::string kind = InboxKind(item);
    if (kind == "0011")
        return read ? 2 : 5;
    if (kind == "0013")
        return read ? 6 : 7;
    // Unread adds 3 and offline adds 1: read and online is 0, read and offline 1, unread and
    // online 3, unread and offline 4. The numbers 2, 5, 6 and 7 belong to the two kinds handled
    // above.
    return (read ? 0 : 3) + (sender.online ? 0 : 1);
}

std::string InboxItemHint(const CT_InBox& item, const InboxSenderState& sender, bool chatUnavailable)
{
    const std::string kind = InboxKind(item);
    // Tested before the blocked state, in line with IsHiddenInboxItem, which keeps network
    // messages visible whoever sent them.
    if (kind == "0011")
        return item.WebURLLink.GetValue().empty() ? "A message from the Project Tulk Network"
                                                  : "Double click the item to visit the web site";
    if (sender.blocked)
        return "This person is now on the list of ignored contacts";
    const bool invitation = kind == "0000" || kind == "0001";
    // A shared album is opened in the program whether its owner is on line or not.
    if ((invitation && sender.online) || kind == "0014")
        return sender.confirmed ? "Double click the item to view the album in Project Tulk"
                                : "Double click the item to add the sender as a contact and view the album in "
                                  "Project Tulk";
    // So is a contact's new or changed album; its notice adds no contact.
    if (IsAlbumNotice(item))
        return "Double click the item to view the album in Project Tulk";
    // Only invitations from offline senders get this far, because online ones were answered above;
    // hence the web site wording.
    if (invitation)
        return sender.confirmed ? "Double click the item to view the album web site"
                                : "Double click the item to add the sender as a contact and then view the album website";
    if (kind == "1501")
        return sender.confirmed ? "This contact is already on your contact list"
                                : "Double click the item to add this contact to your list";
    if (kind == "0013") {
        // The member's own unavailability outranks the sender's state, since neither chatting nor
        // relaying is offered then.
        if (chatUnavailable)
            return "Make yourself available to send a chat message response to this person";
        return sender.online ? "Double click the item to start chatting to the person who made the comment"
                             : "Double click the item to relay a chat message to the person who made the comment";
    }
    return {};
}

bool IsInboxWebLink(const std::string& link)
{
    return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://");
}
