#pragma once

#include <string>

class CT_InBox;

// How the inbox window shows an item: its row's texts and picture and the
// hint that says what a double click does, kept apart from the widgets.

struct InboxRowTexts {
    std::string date;
    std::string from;
    std::string content;
    std::string status;
};

// The sender as the inbox sees it: on line, a confirmed contact, blocked,
// and the name the contact list shows it by (empty for a member who is no
// contact, whose item shows the names it came with).
struct InboxSenderState {
    bool online = false;
    bool confirmed = false;
    bool blocked = false;
    std::string name;
};

// The state of the item's sender now (contacts collection, blocked list).
InboxSenderState LookUpInboxSender(const CT_InBox& item);

// A network message's fixed sender.
bool IsNetworkMessage(const CT_InBox& item);
// The invitation kinds "0000" and "0001".
bool IsAlbumInvitation(const CT_InBox& item);
// A notice of an album of the sender's that is shared with the member
// ("0014"), new ("1505") or changed ("1506"): it has no web page of its own.
bool IsAlbumNotice(const CT_InBox& item);
bool IsInboxItemRead(const CT_InBox& item);
// Items of blocked senders get no row, except network messages.
bool IsHiddenInboxItem(const CT_InBox& item, const InboxSenderState& sender);

// `fresh`: the row is being refreshed, so names drop their extensions even
// where a new row shows the name as stored.
InboxRowTexts MakeInboxRowTexts(const CT_InBox& item, const InboxSenderState& sender, bool fresh);
// 0-7 in the window's image list.
int InboxRowImage(const CT_InBox& item, const InboxSenderState& sender);
// The hint line for a selected item; empty when there is none.
std::string InboxItemHint(const CT_InBox& item, const InboxSenderState& sender, bool chatUnavailable);

// Only web addresses are opened from the inbox: its links are other members' text.
bool IsInboxWebLink(const std::string& link);
