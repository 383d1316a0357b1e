#pragma once

#include <cstddef>
#include <string>

class CT_InBox;
class CTextField;

// How a new inbox item reaches the user, and the inbox options. Every
// creator of inbox items announces it with AnnounceInboxItem. Called from
// the server-response and peer threads and the UI thread; every step waits
// for its database command, so never on the database thread.

// Set while the inbox dialog is shown; read from any thread.
void SetInboxOpen(bool open);
bool IsInboxOpen();

// The inbox signal options (section "Application") and "ShowAdultContent".
bool InboxSignalInviteEnabled();
bool InboxSignalContactEnabled();
bool InboxSignalAlbumEnabled();
bool InboxSignalCommentsEnabled();
bool InboxSignalSharesEnabled();
bool IsAdultContentHidden();

// A fresh record: arrival now, unread, link not clicked.
void InitInboxItem(CT_InBox& item);
// The text's first characters (not bytes), never cut inside a UTF-8 sequence.
std::string CutToCharacters(const std::string& text, std::size_t characters);
// Outside text into a column: cut to the column's width in characters, never
// inside a UTF-8 sequence.
void SetColumnText(CTextField& column, const std::string& text);

// Adds the item (and its text, when it has one), tells an open inbox, and
// signals it by the predicate. False when the row or its text could not be
// stored: then neither is kept and nothing is announced.
bool AnnounceInboxItem(const CT_InBox& item, const std::string& text, bool (*signal)());

// "INBOX_UPDATE_NOTIFICATION" with the UniGuid while the inbox is open.
void NotifyInboxDialog(const CT_InBox& item);
// The unread count to the contact pane; then, while the inbox is closed and
// the predicate answers true, the sound and "UI_NEWINBOXITEM".
void SignalNewInboxItem(bool (*signal)());
void FireNewInboxItemEvent();
void RefreshInboxIndicator();
// Rows whose ReadStatus is "0002"; 0 when the database cannot answer.
int CountUnreadInboxItems();
// ReadStatus "0003", stored, and the unread count shown again.
void MarkInboxItemRead(CT_InBox& item);
