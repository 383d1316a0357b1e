/*
 * Turns invitation and action notices into changes of the main database and, for the server's
 * notices, into an update event. Those handlers find a recipient or batch row by its coupon, which
 * serves as the row's GUID, through ChangeInvite or ChangeBatch. Peer invitations and contacts'
 * actions end as inbox items or received-action records instead. The event goes out after the row
 * is written, so that a listener which reads the row again, as the history session does, finds the
 * new state. The handlers report no failure: they answer 1 even when nothing was stored.
 */
#include "ui/people/InvitationNotices.h"

#include "app/services/InboxEvents.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/live/Object.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InvitationCmds.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "protocol/ActionBody.h"
#include "protocol/InvitationPackage.h"
#include "protocol/PeerChatMessages.h"
#include "ui/people/BatchGuidToContainedPtrs.h"
#include "ui/people/ContactFunctions.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/ReceivedActions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Reads the recipient's row, lets `change` alter it and writes it back when
// it answers true, all in one command. False when there is no such row.
template <class Change>
bool ChangeInvite(const std::string& inviteGuid, Change change)
{
    // DB_Call answers an optional; one without a value counts here as a missing row.
    return DB_Call([&inviteGuid, &change](CLiveDB& database) {
               CT_InviteRecord record;
               CGetInviteCmd read(inviteGuid, &record);
               // The GUID read back must equal the one asked for, letter for letter. An empty GUID
               // is refused separately, as a record that stayed blank could match it.
               if (read.Execute(database) == 0 || inviteGuid.empty() || record.InviteGUID.GetValue() != inviteGuid)
                   return false;
               // A change that answers false skips the write, but the row was found, so the result
               // is still true.
               if (change(record)) {
                   CUpdateInviteCmd write(&record);
                   (void)write.Execute(database);
               }
               return true;
           }).value_or(false);
}

// The same for a batch; the batch's InviteType, nothing when it is missing.
template <class Change>
std::optional<std::string> ChangeBatch(const std::string& batchGuid, Change change)
{
    // The command itself answers an optional, so the result is nested. value_or flattens it: a
    // call without a value and a missing batch both come out as nothing.
    return DB_Call([&batchGuid, &change](CLiveDB& database) -> std::optional<std::string> {
               CT_InviteBatch record;
               CSimpleSelectCmd read(&record, &record.BatchGUID, batchGuid);
               if (read.Execute(database) == 0 || batchGuid.empty() || record.BatchGUID.GetValue() != batchGuid)
                   return std::nullopt;
               if (change(record)) {
                   CUpdateBatchCmd write(&record);
                   (void)write.Execute(database);
               }
               // Taken after the change and answered even when nothing was written.
               return record.InviteType.GetValue();
           }).value_or(std::nullopt);
}

// Common part of the web and client counts; inClient picks which of the two counters goes up.
void CountInviteView(const std::string& inviteGuid, const std::string& time, const std::string& claimer,
                     bool inClient)
{
    (void)ChangeInvite(inviteGuid, [&](CT_InviteRecord& record) {
        record.InviteStatus_ActivityDate.SetValue(time);
        CIntField& counter = inClient ? record.InviteStatus_VadroViews : record.InviteStatus_WebViews;
        counter.SetValue(counter.GetValue() + 1);
        // Only an empty field is filled: with no claimer, then A, then B, the field holds A from
        // the second view on.
        if (record.InviteStatus_ClientGuidCreated.GetValue().empty() && !claimer.empty())
            record.InviteStatus_ClientGuidCreated.SetValue(claimer);
        return true;
    });
}

std::uint32_t Counter(CLiveOption& settings, const char* name, std::uint32_t fallback)
{
    // Starts as the fallback, so a GetDWORD that leaves it alone yields the fallback.
    std::uint32_t value = fallback;
    (void)settings.GetDWORD(name, value);
    return value;
}

} // namespace

// The peer's invitation becomes an inbox item only if it carries a sender and a content container,
// the sender is not blocked and the content may be shown. Otherwise nothing is stored and the
// answer is 1 all the same.
int HandlePeerInviteAction(const scm::PeerInvite& invite)
{
    if (!invite.Sender || !invite.InviteContentContainer)
        return 1;
    const scm::Sender& sender = *invite.Sender;
    const scm::InviteContentContainer& content = *invite.InviteContentContainer;
    if (DB_IsBlockedContactCached(sender.ClientGUID) != 0)
        return 1;
    if (content.Rating == "9999" && IsAdultContentHidden())
        return 1;
    CT_InBox item;
    InitInboxItem(item);
    // The item's own GUID is made here, so it does not depend on anything the peer sent.
    item.UniGuid.SetValue(CreateGuidString());
    SetColumnText(item.SenderCouponGUID, invite.ClientCoupon);
    SetColumnText(item.TypeFlag, invite.InviteType);
    SetColumnText(item.SenderClientGUID, sender.ClientGUID);
    SetColumnText(item.SenderMachineGUID, sender.MachineGUID);
    SetColumnText(item.SenderUserName, sender.Username);
    SetColumnText(item.SenderAlias, sender.Alias);
    SetColumnText(item.SenderContentGUID, content.GUID);
    SetColumnText(item.SenderContentName, content.Name);
    SetColumnText(item.SenderContentType, content.Type);
    SetColumnText(item.SenderContentRating, content.Rating);
    SetColumnText(item.WebURLLink, invite.WebPresenceURL);
    (void)AnnounceInboxItem(item, invite.InviteMessage, &InboxSignalInviteEnabled);
    return 1;
}

int HandleInviteViewNotice(const scm::InviteViewNotification& notice)
{
    // Read once, so that the row and the event carry the same time.
    const std::string now = GetUtcTimestampNow();
    // No claimer is known here; the empty string leaves the stored first claimer as it is.
    CountInviteWebView(notice.ClientCoupon, now, std::string());
    FireInviteViewNotice(now, notice.ClientCoupon);
    return 1;
}

int HandleInviteFailureNotice(const scm::InviteFailureNotification& notice)
{
    (void)MarkBatchFailed(notice.InviteCoupon);
    // The order counts: CInviteHistorySession::OnNotice takes the text at index 3, here the
    // notice's DateTime, as a recipient's activity date. A missing message is sent as an empty
    // text.
    FireInviteUpdate({"SCA_InviteFailureNotification", notice.InviteCoupon, notice.FailureCode, notice.DateTime,
                      notice.FailureMessage.value_or(std::string())});
    return 1;
}

int HandleInviteExpiryNotice(const scm::InviteExpiryNotification& notice)
{
    (void)MarkBatchExpired(notice.InviteCoupon);
    // Index 2 is the status that the history session copies into its batch, so it must agree with
    // what MarkBatchExpired stores.
    FireInviteUpdate({"SCA_InviteExpiryNotification", notice.InviteCoupon, "0003"});
    return 1;
}

int HandleRecipientStatus(const scm::InviteRecipientStatus& status)
{
    const std::string now = GetUtcTimestampNow();
    const std::string message = status.StatusMessage.value_or(std::string());
    ApplyRecipientStatus(status.ClientCoupon, status.Status, now, message);
    // Fired for unknown codes and unknown recipients too. The time stands at index 3, where the
    // history session looks for it.
    FireInviteUpdate({"SCA_InviteDeliveryNotification", status.ClientCoupon, status.Status, now, message});
    return 1;
}

int HandleInvitePublishNotice(const scm::InvitePublishNotification& notice)
{
    // Counted by the batch's own kind: a private album's publication uses
    // none of the public allowance and the other way round.
    if (const std::optional<std::string> kind = MarkBatchPublished(notice.InviteCoupon, notice.WebPresenceURL))
        CountPublishedAlbum(*kind);
    // Fired also when no such batch is stored; "0002" is the status that MarkBatchPublished
    // writes.
    FireInviteUpdate({"SCA_InvitePublishNotification", notice.InviteCoupon, "0002"});
    return 1;
}

int HandleUserActionNotice(const std::string& sender, const ccm::UserAction& action)
{
    const std::string& code = action.ActionCode;
    // Codes "0001" and "0002" concern an image or an album, told apart by ContentType, and go to
    // the received-action records; "0003" and "0004" become an inbox item. Other codes and content
    // types are ignored.
    if (code == "0001" || code == "0002") {
        if (action.ContentType == "0001")
            RecordReceivedImageAction(sender, action.ContentGUID, code, action.UserName, action.Alias);
        else if (action.ContentType == "0009")
            RecordReceivedAlbumAction(sender, action.ContentGUID, "0001", action.UserName, action.Alias);
    } else if (code == "0003" || code == "0004") {
        AddAlbumActionInboxItem(code, sender, action.ContentGUID, action.UserName, action.Alias);
    }
    return 1;
}

int HandleContactActionNotice(const std::string& sender, const ccm::ContactAction& action)
{
    // Other action types are ignored and still answered with 1.
    if (action.ActionType == "0001")
        AddContactActionInboxItem(sender, action.UserName, action.Alias);
    return 1;
}

bool MarkBatchFailed(const std::string& batchGuid)
{
    // has_value tells whether the batch exists, not whether it was written: a batch in "1003"
    // keeps its status and the answer is still true.
    return ChangeBatch(batchGuid, [](CT_InviteBatch& batch) {
               const std::string status = batch.BatchStatus.GetValue();
               if (status == "1003" || status == "1004")
                   return false;
               batch.BatchStatus.SetValue("0000");
               return true;
           }).has_value();
}

bool MarkBatchExpired(const std::string& batchGuid)
{
    // No status is exempt here: unlike MarkBatchFailed, this also replaces "1003" and "1004".
    return ChangeBatch(batchGuid, [](CT_InviteBatch& batch) {
               batch.BatchStatus.SetValue("0003");
               return true;
           }).has_value();
}

std::optional<std::string> MarkBatchPublished(const std::string& batchGuid, const std::string& webUrl)
{
    const std::optional<std::string> kind = ChangeBatch(batchGuid, [&webUrl](CT_InviteBatch& record) {
        record.BatchStatus.SetValue("0002");
        SetColumnText(record.WebURL, webUrl);
        return true;
    });
    // An empty optional never equals "0001", so a missing batch confirms nobody. The contacts are
    // looked up after the batch's command has ended, not inside it.
    if (kind == "0001")
        ConfirmBatchContacts(batchGuid);
    return kind;
}

void ApplyRecipientStatus(const std::string& inviteGuid, const std::string& status, const std::string& time,
                          const std::string&)
{
    (void)ChangeInvite(inviteGuid, [&](CT_InviteRecord& record) {
        // Set before the code is checked: for an unknown code the lambda answers false, and this
        // copy of the record is dropped unwritten, date included.
        record.InviteStatus_ActivityDate.SetValue(time);
        // RecipientStatusText reads the same field: above 0 is sent, 0 is still sending and -99 is
        // failed. A "0000" takes 0 to 1.
        if (status == "0000")
            record.InviteStatus_Sent.SetValue(record.InviteStatus_Sent.GetValue() + 1);
        else if (status == "0001")
            record.InviteStatus_Sent.SetValue(0);
        else if (status == "0002")
            record.InviteStatus_Sent.SetValue(-99);
        else
            return false;
        return true;
    });
}

void ConfirmBatchContacts(const std::string& batchGuid)
{
    CBatchGuidToContainedPtrs records;
    if (DB_FetchContainedInvites(batchGuid, &records) == 0)
        return;
    for (const auto& [inviteGuid, value] : records.Map()) {
        const auto* record = ObjectAs<const CT_InviteRecord>(value);
        // A null record gives an empty user, so the test below stops before it dereferences
        // record.
        const std::string user = record ? record->UserGUID.GetValue() : std::string();
        if (user.empty() || record->Type.GetValue() != "0002")
            continue;
        CLiveObjectPtr<CLiveObject> object;
        object.Attach(FindContactObject(user.c_str()));
        // The cast of a null pointer is null, so a user for whom no contact object is found is
        // passed over. The result only borrows from object, which must stay alive until the call
        // below is done.
        const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
        if (contact != nullptr && contact->GetTableRecord() != nullptr)
            ConfirmInvitedContact(*contact->GetTableRecord());
    }
}

void ConfirmInvitedContact(const CT_ContactBaseInfo& contact)
{
    (void)AddInvitedContact(contact.UserGUID.GetValue(), contact.Username.GetValue(), contact.Alias.GetValue());
}

void CountPublishedAlbum(const std::string& inviteType)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return;
    const bool isPrivate = inviteType == "0001";
    const char* const used = isPrivate ? "PrivateAlbumsUsed" : "PublicAlbumsUsed";
    const char* const remaining = isPrivate ? "PrivateAlbumsRemaining" : "PublicAlbumsRemaining";
    // When neither option is stored yet, the fallbacks make the first album leave 1 used and 9
    // remaining.
    const std::uint32_t left = Counter(*settings, remaining, 10);
    // Has to stop at zero: left is unsigned, so left - 1 would wrap to the largest value.
    if (left == 0)
        return;
    settings->SetDWORD(used, Counter(*settings, used, 0) + 1, true);
    settings->SetDWORD(remaining, left - 1, true);
}

void CountInviteWebView(const std::string& inviteGuid, const std::string& time, const std::string& claimer)
{
    CountInviteView(inviteGuid, time, claimer, false);
}

void CountInviteClientView(const std::string& inviteGuid, const std::string& time, const std::string& claimer)
{
    CountInviteView(inviteGuid, time, claimer, true);
}

void FireInviteViewNotice(const std::string& time, const std::string& inviteGuid)
{
    // The time is at index 2 here, not 3 as in the delivery event, and the history session reads
    // it from there.
    FireInviteUpdate({"SCA_InviteViewNotification", inviteGuid, time});
}
