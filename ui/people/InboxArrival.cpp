/*
 * Stores a new inbox item and makes it known to the user, with the options and counts this needs.
 * AnnounceInboxItem is the main path: it writes row and text in one database command and, once
 * that succeeds, calls NotifyInboxDialog and SignalNewInboxItem. The open flag divides the two: an
 * open inbox is sent the item's key, while a closed one leaves room for the sound and the event.
 * The unread count comes from the database, so a change must be stored before the indicator is
 * refreshed.
 */
#include "ui/people/InboxArrival.h"

#include "app/services/InboxEvents.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/inbox/InboxCmds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/people/InboxIndicator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

// The dialog's thread writes it, the notice threads read it.
std::atomic<bool> g_inboxOpen {false};

// The value starts as the fallback, which also stands without settings. Callers pass 1 for
// invites, comments and shares and 0 for contacts and albums, so those two stay silent until
// switched on.
bool OptionOn(const char* name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD(name, value); // missing: the default stands
    return value != 0;
}

} // namespace

void SetInboxOpen(bool open)
{
    g_inboxOpen.store(open, std::memory_order_release);
}

bool IsInboxOpen()
{
    return g_inboxOpen.load(std::memory_order_acquire);
}

bool InboxSignalInviteEnabled()
{
    return OptionOn("InboxSignalInvite", 1);
}

bool InboxSignalContactEnabled()
{
    return OptionOn("InboxSignalContact", 0);
}

bool InboxSignalAlbumEnabled()
{
    return OptionOn("InboxSignalAlbum", 0);
}

bool InboxSignalCommentsEnabled()
{
    return OptionOn("InboxSignalComments", 1);
}

bool InboxSignalSharesEnabled()
{
    return OptionOn("InboxSignalShares", 1);
}

bool IsAdultContentHidden()
{
    std::uint32_t show = 0;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("ShowAdultContent", show);
    // Only a stored 1 shows such content; a missing value or any other number, such as 2, keeps it
    // hidden.
    return show != 1;
}

void InitInboxItem(CT_InBox& item)
{
    item.ArrivalDate.SetValue(GetUtcTimestampNow());
    // The same code CountUnreadInboxItems matches, so the row counts as unread once stored.
    item.ReadStatus.SetValue("0002");
    item.LinkWasClicked.SetValue(0);
}

std::string CutToCharacters(const std::string& text, std::size_t characters)
{
    std::size_t counted = 0;
    std::size_t end = 0;
    // Each round takes one lead byte and its continuation bytes. For "aéb" (bytes 61 C3 A9 62) and
    // 2 characters, end goes to 1 and then 3, which keeps "aé" whole.
    while (end < text.size() && counted < characters) {
        ++end;
        // Continuation bytes belong to the character before them.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++counted;
    }
    return text.substr(0, end);
}

void SetColumnText(CTextField& column, const std::string& text)
{
    const int width = column.GetSize();
    // A width of 0 or less means no cut. The test also keeps a negative width from turning into a
    // huge size_t.
    column.SetValue(width > 0 ? CutToCharacters(text, static_cast<std::size_t>(width)) : text);
}

bool AnnounceInboxItem(const CT_InBox& item, const std::string& text, bool (*signal)())
{
    // The row and its text land together or not at all. The text is stored
    // by the row's UniGuid, so a row without a valid one cannot take a text;
    // a failed text store does not undo the insert, so the row goes again.
    const std::string key = item.UniGuid.GetValue();
    if (!text.empty() && !IsValidGuidString(key))
        return false;
    const bool added = DB_Call([&item, &text, &key](CLiveDB& database) {
                           if (CSimpleAddCmd(&item).Execute(database) == 0)
                               return false;
                           CUpdateInboxCmd store(&item, text.data(), static_cast<int>(text.size()));
                           // Without a text the inserted row is enough and the store command is
                           // not run; otherwise a nonzero result means the text is stored.
                           if (text.empty() || store.Execute(database) != 0)
                               return true;
                           (void)database.Delete(item, &item.UniGuid, key);
                           return false;
                       }).value_or(false);
    if (!added)
        return false;
    // Runs after the command has finished, because the signal step counts unread rows with a
    // database call of its own, which must not wait on the database thread.
    NotifyInboxDialog(item);
    SignalNewInboxItem(signal);
    return true;
}

void NotifyInboxDialog(const CT_InBox& item)
{
    const std::string key = item.UniGuid.GetValue();
    if (!IsInboxOpen() || key.empty())
        return;
    FireInboxUpdate(key);
}

void SignalNewInboxItem(bool (*signal)())
{
    // Stands before the early return, so the count is updated even when the inbox is open or the
    // predicate says no.
    RefreshInboxIndicator();
    if (IsInboxOpen() || signal == nullptr || !signal())
        return;
    if (IInboxIndicator* const indicator = CurrentInstance<IInboxIndicator>::Get())
        indicator->PlayInboxSound();
    FireNewInboxItemEvent();
}

void FireNewInboxItemEvent()
{
    FireNewInboxItem();
}

void RefreshInboxIndicator()
{
    if (IInboxIndicator* const indicator = CurrentInstance<IInboxIndicator>::Get())
        indicator->ShowUnreadCount(CountUnreadInboxItems());
}

int CountUnreadInboxItems()
{
    const CT_InBox row;
    const int count = DB_CountDBMatches(&row, &row.ReadStatus, "0002");
    return count > 0 ? count : 0;
}

void MarkInboxItemRead(CT_InBox& item)
{
    item.ReadStatus.SetValue("0003");
    (void)DB_UpdateInboxItem(&item);
    // Follows the update because the count is read back from the stored rows.
    RefreshInboxIndicator();
}
