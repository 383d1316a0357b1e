/*
 * Turns what contacts and the network send into inbox rows, and builds and sends the user's own
 * comments. Each incoming kind fills a CT_InBox on the stack and passes it to AnnounceInboxItem
 * with the message text and a function that says whether to signal. The two contact kinds share
 * FillContactItem and first drop blocked senders and unusable keys; a network message skips both
 * checks and sets its columns itself. Outgoing comments run from NewCommentMessage through
 * SendComment to SendClientMessage.
 */
#include "ui/people/PeerInboxItems.h"

#include "core/text/Guid.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "ui/people/InboxArrival.h"

namespace {

constexpr int kCommentTimeoutSeconds = 60;

// Stands where the contact items pass their signal setting, so a network message is signalled
// whatever the user chose for comments and shares.
bool AlwaysSignal()
{
    return true;
}

// A contact's item: the sender in both sender columns, its names, and what it is about.
void FillContactItem(CT_InBox& item, const std::string& key, const char* type, const std::string& sender,
                     const std::string& userName, const std::string& alias, const std::string& contentGuid,
                     const std::string& contentName)
{
    // Comes before every column below, so that the values set here are the ones that stay in the
    // row.
    InitInboxItem(item);
    item.UniGuid.SetValue(key);
    item.TypeFlag.SetValue(type);
    // Texts that come from outside go through SetColumnText, which fits them to the column; the
    // key and the type are set directly because the callers have checked the one and write the
    // other as a literal.
    SetColumnText(item.SenderClientGUID, sender);
    SetColumnText(item.SenderMachineGUID, sender);
    SetColumnText(item.SenderUserName, userName);
    SetColumnText(item.SenderAlias, alias);
    SetColumnText(item.SenderContentGUID, contentGuid);
    SetColumnText(item.SenderContentName, contentName);
}

} // namespace

void AddCommentItem(const std::string& sender, const std::string& commentGuid, const std::string& fromUserName,
                    const std::string& fromAlias, const std::string& toFilename, const std::string& toFileGuid,
                    const std::string& message)
{
    // The comment's GUID keys the row: anything else could not be kept.
    if (DB_IsBlockedContactCached(sender) != 0 || !IsValidGuidString(commentGuid))
        return;
    CT_InBox item;
    FillContactItem(item, commentGuid, "0013", sender, fromUserName, fromAlias, toFileGuid, toFilename);
    // The comment's GUID now stands in three columns of the row: the key, the sender's coupon and
    // the server's coupon.
    item.SenderCouponGUID.SetValue(commentGuid);
    item.ServerCoupon.SetValue(commentGuid);
    item.SenderContentType.SetValue("COMM");
    item.SenderContentRating.SetValue("0001");
    (void)AnnounceInboxItem(item, CutToCharacters(message, kInboxMessageCharacters), &InboxSignalCommentsEnabled);
}

void AddShareItem(const std::string& sender, const std::string& uniGuid, const std::string& fromUserName,
                  const std::string& fromAlias, const std::string& albumGuid, const std::string& albumName,
                  bool isAdult)
{
    // The key comes from the sender, so it is checked as in AddCommentItem before a row is built;
    // a refused share leaves no trace and the caller is not told.
    if (DB_IsBlockedContactCached(sender) != 0 || !IsValidGuidString(uniGuid))
        return;
    CT_InBox item;
    FillContactItem(item, uniGuid, "0014", sender, fromUserName, fromAlias, albumGuid, albumName);
    item.SenderContentType.SetValue("0009");
    // The rating column carries the adult flag as text: "9999" for an adult album, "0001" for any
    // other.
    item.SenderContentRating.SetValue(isAdult ? "9999" : "0001");
    (void)AnnounceInboxItem(item, std::string(), &InboxSignalSharesEnabled);
}

void AddServerMessageItem(const std::string& message, const std::string& fromName, const std::string& description,
                          const std::string& linkName, const std::string& linkUrl)
{
    CT_InBox item;
    InitInboxItem(item);
    // The message brings no key of its own, so each call makes a new one; the same message
    // received twice therefore gives two rows.
    item.UniGuid.SetValue(CreateGuidString());
    item.TypeFlag.SetValue("0011");
    // No contact stands behind the message, so the fixed network GUID fills the sender, machine,
    // content and coupon columns alike.
    for (CGUIDField* column : {&item.SenderClientGUID, &item.SenderMachineGUID, &item.SenderContentGUID,
                               &item.SenderCouponGUID})
        column->SetValue(kNetworkSenderGuid);
    SetColumnText(item.SenderUserName, fromName);
    SetColumnText(item.SenderAlias, fromName);
    SetColumnText(item.SenderContentName, description);
    item.SenderContentType.SetValue("VDRO");
    item.SenderContentRating.SetValue("0001");
    SetColumnText(item.WebURLLink, linkUrl);
    SetColumnText(item.WebURLName, linkName);
    (void)AnnounceInboxItem(item, CutToCharacters(message, kInboxMessageCharacters), &AlwaysSignal);
}

std::unique_ptr<ccm::message> NewCommentMessage(const std::string& fromUserName, const std::string& fromAlias,
                                                const std::string& fileName, const std::string& fileGuid,
                                                const std::string& text)
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    // Add returns a reference to an element that the request keeps, so filling it here fills the
    // message; it stays valid only as long as the message does.
    ccm::SendComment& comment = message->request->Add<ccm::SendComment>();
    // Made anew on each call, so two comments with the same text stay distinct. AddCommentItem
    // refuses a comment whose GUID is not valid.
    comment.CommentGUID = CreateGuidString();
    comment.FromUserName = fromUserName;
    comment.FromAlias = fromAlias;
    comment.ToFilename = fileName;
    comment.ToFileGuid = fileGuid;
    comment.Message = text;
    return message;
}

bool SendComment(const std::string& to, const std::string& fromUserName, const std::string& fromAlias,
                 const std::string& fileName, const std::string& fileGuid, const std::string& text)
{
    return SendClientMessage(NewCommentMessage(fromUserName, fromAlias, fileName, fileGuid, text), to.substr(0, 32),
                             GetClientResponseEvent(), false, kCommentTimeoutSeconds);
}
