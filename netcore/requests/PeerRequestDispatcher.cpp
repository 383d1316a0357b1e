/*
 * Answers a peer's request. DispatchPeerRequest walks a fixed route table, takes the first entry
 * whose payload is present and calls its builder, which acts through the host and normally fills
 * the reply's response part. Routes marked as changing state are refused at level 3 before their
 * builder runs, while the chat builders ask the access policy themselves. Builders that need the
 * sender's contact look it up through SenderContact, and the record helpers near the top keep
 * memory, database and listeners in step.
 */
#include "netcore/requests/PeerRequestDispatcher.h"

#include "netcore/requests/AlbumChangeNotices.h"

#include "core/live/BaseCollection.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/AlbumChangeNotices.h"
#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/requests/PeerAlbumRequests.h"
#include "netcore/peers/SenderContact.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/AlbumFlags.h"
#include "protocol/PeerErrors.h"
#include "netcore/requests/ContactHelpers.h"

#include <strings.h>

#include <string>

namespace {

using Builder = void (*)(IPeerRequestHost&, const std::string&, const ccm::message&, ccm::message&,
                         PeerAccessLevel);

// Letter case is ignored, so "AB12" equals "ab12". The sizes are compared as well because
// strcasecmp stops at the first NUL and would miss anything after it.
bool SameGuid(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A sender without a contact record counts as unconfirmed.
bool IsConfirmedSender(const std::string& peerId, bool includeRequests)
{
    const SenderContact sender(peerId);
    return sender.Record() && IsConfirmedContact(*sender.Record(), includeRequests);
}

// Every status other than offline counts as online.
bool IsContactOnline(const CT_ContactBaseInfo& contact)
{
    return contact.StatusFlag.GetValue() != kContactStatusOffline;
}

// A new contact record of the member, added to the collection and stored.
void AddContact(const std::string& peerId, const char* meToThem, const char* themToMe)
{
    auto* record = new CT_ContactBaseInfo;
    record->UserGUID.SetValue(peerId);
    record->MeToThemTypeFlag.SetValue(meToThem);
    record->ThemToMeTypeFlag.SetValue(themToMe);
    // Starting offline makes the online checks below fail for a new contact, so its identity is
    // asked for.
    record->StatusFlag.SetValue(kContactStatusOffline);
    auto* object = new CLiveContactObject(peerId.c_str());
    object->AttachRecord(record);
    (void)DB_AddContactInfoNow(record);
    // With no collection to take the new object, it is released here. The database write has been
    // attempted by then in either case.
    if (CBaseCollection* contacts = ContactCollection.load())
        contacts->AddObject(object);
    else
        object->Release();
}

// Replaces the reply's response with an empty Payload and a success ack, for builders that have
// nothing to report. Builders that must set a field build the response themselves, because they
// need the reference that Add returns.
template <class Payload>
void Acknowledge(ccm::message& reply)
{
    reply.response = std::make_unique<ccm::response>();
    reply.response->Add<Payload>();
    ccm::AddSuccessAck(*reply.response);
}

void Process_SendChatMessage(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                             ccm::message& reply, PeerAccessLevel level)
{
    // The policy is asked before anything else, so a refused peer leaves no contact record behind
    // and shows nothing to the user.
    if (!GetPeerAccessPolicy().CanChat(peerId, level)) {
        reply.response = ccm::MakeRefusal(kPeerErrorRefused, std::nullopt);
        return;
    }
    // Creates or updates the sender's contact first, so the lookup and any identity request have
    // been made before the message is shown.
    EnsureChatContact(host, peerId.c_str());
    host.ShowChatMessage(peerId, request.request->Get<ccm::SendChatMessage>()->Message);
    Acknowledge<ccm::SendChatMessageResponse>(reply);
}

void Process_SendChatInvite(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                            ccm::message& reply, PeerAccessLevel level)
{
    // Same gate as for a chat message: a refusal returns before the contact is touched.
    if (!GetPeerAccessPolicy().CanChat(peerId, level)) {
        reply.response = ccm::MakeRefusal(kPeerErrorRefused, std::nullopt);
        return;
    }
    EnsureChatContact(host, peerId.c_str());
    host.ShowChatInvite(peerId, *request.request->Get<ccm::SendChatInvite>());
    Acknowledge<ccm::SendChatInviteResponse>(reply);
}

void Process_NotifyPendingChatMessage(IPeerRequestHost& host, const std::string& peerId, const ccm::message&,
                                      ccm::message& reply, PeerAccessLevel level)
{
    if (!GetPeerAccessPolicy().CanChat(peerId, level)) {
        reply.response = ccm::MakeRefusal(kPeerErrorRefused, std::nullopt);
        return;
    }
    // Unlike a message or an invite, a writing notice does not create a contact: an unknown sender
    // that the policy lets chat still gets the not-a-contact refusal.
    if (!SenderContact(peerId).Record()) {
        reply.response = ccm::MakeRefusal(kPeerErrorNotAContact, std::nullopt);
        return;
    }
    host.ShowChatWriting(peerId);
    Acknowledge<ccm::NotifyPendingChatMessageResponse>(reply);
}

// The status a peer reports is applied only when its contact is already online. For an offline or
// unknown sender the reported code is left unused and the identity is asked for instead.
void Process_OnlineStatusUpdate(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                ccm::message& reply, PeerAccessLevel)
{
    bool online = false;
    {
        // Only the flag leaves this block; the SenderContact is gone before the host is called.
        const SenderContact sender(peerId);
        online = sender.Record() && IsContactOnline(*sender.Record());
    }
    if (online)
        host.SetContactStatus(peerId, request.request->Get<ccm::OnlineStatusUpdate>()->StatusCode);
    else
        host.RequestPeerNetworkIdentity(peerId);
    // Tells a sender that is not a confirmed contact, with requests counted in, how this member
    // regards it. This is independent of the online check above, so one update can cause both an
    // identity request and this message.
    if (!IsConfirmedSender(peerId, true))
        host.SendInformPeerType(peerId);
    Acknowledge<ccm::OnlineStatusUpdateResponse>(reply);
}

void Process_InformPeerType(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                            ccm::message& reply, PeerAccessLevel)
{
    // A request under this member's own id touches no record and leaves the reply without a
    // response.
    if (SameGuid(peerId, host.GetClientGUID()))
        return;
    // Holds the peer's claim at first and the granted relation after the block. If the record says
    // private and the peer sends confirmed, it ends as private. If the record says confirmed and
    // the peer sends private, it ends as confirmed, which equals the stored value, so nothing is
    // written.
    std::string type = request.request->Get<ccm::InformPeerType>()->Type;
    bool askIdentity = true;
    {
        const SenderContact sender(peerId);
        if (CT_ContactBaseInfo* contact = sender.Record()) {
            // A peer cannot raise itself to private access.
            if (contact->MeToThemTypeFlag.GetValue() == kContactRelationPrivate)
                type = kContactRelationPrivate;
            else if (type == kContactRelationPrivate)
                type = kContactRelationConfirmed;
            // An unchanged type causes neither a notice nor a database write, so a peer may repeat
            // this message cheaply.
            if (contact->MeToThemTypeFlag.GetValue() != type) {
                contact->MeToThemTypeFlag.SetValue(type);
                NotifyContactChanged(contact->UserGUID.GetValue());
                (void)DB_UpdateContactInfoNow(contact);
            }
            askIdentity = !IsContactOnline(*contact);
        } else {
            // A stranger's claim is capped in the same way before it goes into the new record. The
            // identity is then asked for, since the flag keeps its initial true.
            if (type == kContactRelationPrivate)
                type = kContactRelationConfirmed;
            AddContact(peerId, type.c_str(), kContactRelationNew);
        }
    }
    if (askIdentity)
        host.RequestPeerNetworkIdentity(peerId);
    reply.response = std::make_unique<ccm::response>();
    // True only if the stored relation was private before this request, because the other paths
    // have lowered a private claim to confirmed.
    reply.response->Add<ccm::InformPeerTypeResponse>().HasPrivateAccess = type == kContactRelationPrivate;
    ccm::AddSuccessAck(*reply.response);
}

// The counts go into the contact in memory and listeners are told, but this builder does not write
// them to the database. A sender without a record gets the same success reply, with nothing
// stored.
void Process_NotifySlotCount(IPeerRequestHost&, const std::string& peerId, const ccm::message& request,
                             ccm::message& reply, PeerAccessLevel)
{
    const auto& slots = *request.request->Get<ccm::NotifySlotCount>();
    {
        const SenderContact sender(peerId);
        if (CT_ContactBaseInfo* contact = sender.Record()) {
            contact->TotalSlots.SetValue(slots.Total);
            contact->ActiveSlots.SetValue(slots.Active);
            NotifyContactChanged(contact->UserGUID.GetValue());
        }
    }
    Acknowledge<ccm::NotifySlotCountResponse>(reply);
}

// The payload is not read: the update only triggers a fresh request for the albums. An unconfirmed
// sender is sent its peer type instead, and both cases are acknowledged alike.
void Process_AlbumUpdate(IPeerRequestHost& host, const std::string& peerId, const ccm::message&, ccm::message& reply,
                         PeerAccessLevel)
{
    if (!IsConfirmedSender(peerId, true)) {
        host.SendInformPeerType(peerId);
    } else {
        GetAlbumChangeNotices().Note(peerId);
        host.AskForAlbums(peerId);
    }
    Acknowledge<ccm::AlbumUpdateResponse>(reply);
}

void Process_PermissionUpdate(IPeerRequestHost& host, const std::string& peerId, const ccm::message&,
                              ccm::message& reply, PeerAccessLevel)
{
    // A contact record is enough here, confirmed or not, which is looser than for an album update.
    // The sender is told its type as well as being asked for its albums; an unknown sender just
    // gets the acknowledgement.
    if (SenderContact(peerId).Record()) {
        host.SendInformPeerType(peerId);
        GetAlbumChangeNotices().Note(peerId);
        host.AskForAlbums(peerId);
    }
    Acknowledge<ccm::PermissionUpdateResponse>(reply);
}

// The notice carries nothing that is used here; profile and avatar list are requested separately
// through the host.
void Process_ProfileChangeNotify(IPeerRequestHost& host, const std::string& peerId, const ccm::message&,
                                 ccm::message& reply, PeerAccessLevel)
{
    host.RequestPeerProfile(peerId);
    host.RequestPeerAvatarList(peerId);
    Acknowledge<ccm::ProfileChangeNotifyResponse>(reply);
}

// Neither the sender nor the level is looked at, so each peer gets the same status from the host.
void Process_GetOnlineStatus(IPeerRequestHost& host, const std::string&, const ccm::message&, ccm::message& reply,
                             PeerAccessLevel)
{
    reply.response = std::make_unique<ccm::response>();
    reply.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = host.GetOnlineStatus();
    ccm::AddSuccessAck(*reply.response);
}

void Process_FetchPendingActions(IPeerRequestHost& host, const std::string&, const ccm::message&,
                                 ccm::message& reply, PeerAccessLevel)
{
    // The request is only a prompt to poll. The acknowledgement carries no result of it.
    host.PollPendingActions();
    Acknowledge<ccm::FetchPendingActionsResponse>(reply);
}

void Process_NotifyUserAction(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                              ccm::message& reply, PeerAccessLevel)
{
    for (const auto& action : request.request->Get<ccm::NotifyUserAction>()->UserActions) {
        // List entries can be null and are skipped. The others are applied in the order sent, and
        // the reply is one acknowledgement for the whole list, even an empty one.
        if (action)
            host.ApplyPeerUserAction(peerId, *action);
    }
    Acknowledge<ccm::NotifyUserActionResponse>(reply);
}

void Process_NotifyContactAction(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                 ccm::message& reply, PeerAccessLevel)
{
    for (const auto& action : request.request->Get<ccm::NotifyContactAction>()->ContactActions) {
        // Null entries are skipped here too, without affecting the rest of the list.
        if (action)
            host.ApplyPeerContactAction(peerId, *action);
    }
    Acknowledge<ccm::NotifyContactActionResponse>(reply);
}

void Process_ClaimCoupon(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                         ccm::message& reply, PeerAccessLevel)
{
    host.AcceptCouponClaim(peerId, *request.request->Get<ccm::ClaimCoupon>());
    reply.response = std::make_unique<ccm::response>();
    // Fixed at false, whatever the host did with the claim.
    reply.response->Add<ccm::ClaimCouponResponse>().PermissionChanged = false;
    ccm::AddSuccessAck(*reply.response);
}

void Process_SendComment(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                         ccm::message& reply, PeerAccessLevel)
{
    // The acknowledgement that follows means the comment was handed to the host; it reports
    // nothing about how storing went.
    host.StoreReceivedComment(peerId, *request.request->Get<ccm::SendComment>());
    Acknowledge<ccm::SendCommentResponse>(reply);
}

void Process_ShareNotify(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                         ccm::message& reply, PeerAccessLevel)
{
    host.StoreShareNotice(peerId, *request.request->Get<ccm::ShareNotify>());
    Acknowledge<ccm::ShareNotifyResponse>(reply);
}

// One row of the dispatch table. The presence test and the builder must name the same payload:
// builders dereference the result of Get without checking it, relying on the test having found
// that payload.
struct Route {
    bool (*present)(const ccm::request&);
    Builder builder;
    bool changesState; // refused at level 3
};

// Being a template, it yields a plain function pointer for each payload type, which is what the
// constexpr table needs.
template <class Payload>
bool Has(const ccm::request& request)
{
    return request.Get<Payload>() != nullptr;
}

// The dispatcher's order, which is not the order of the request's slots.
constexpr Route kRoutes[] = {
    {Has<ccm::RequestImage>, Process_RequestImage, false},
    {Has<ccm::SendChatMessage>, Process_SendChatMessage, false},
    {Has<ccm::SendChatInvite>, Process_SendChatInvite, false},
    {Has<ccm::NotifyPendingChatMessage>, Process_NotifyPendingChatMessage, false},
    {Has<ccm::GetFileInfo>, Process_GetFileInfo, false},
    {Has<ccm::GetAlbumInfoList>, Process_GetAlbumInfoList, false},
    {Has<ccm::OnlineStatusUpdate>, Process_OnlineStatusUpdate, true},
    {Has<ccm::InformPeerType>, Process_InformPeerType, true},
    {Has<ccm::GetAlbumFileInfoList>, Process_GetAlbumFileInfoList, false},
    {Has<ccm::AlbumUpdate>, Process_AlbumUpdate, false},
    {Has<ccm::PermissionUpdate>, Process_PermissionUpdate, false},
    {Has<ccm::ProfileChangeNotify>, Process_ProfileChangeNotify, false},
    {Has<ccm::GetOnlineStatus>, Process_GetOnlineStatus, false},
    {Has<ccm::FetchPendingActions>, Process_FetchPendingActions, false},
    {Has<ccm::NotifyUserAction>, Process_NotifyUserAction, true},
    {Has<ccm::NotifyContactAction>, Process_NotifyContactAction, true},
    {Has<ccm::ClaimCoupon>, Process_ClaimCoupon, true},
    {Has<ccm::SendComment>, Process_SendComment, true},
    {Has<ccm::RequestMediaStream>, Process_RequestMediaStream, false},
    {Has<ccm::ShareNotify>, Process_ShareNotify, true},
    {Has<ccm::NotifySlotCount>, Process_NotifySlotCount, true},
};

} // namespace

void FillAlbumInfo(ccm::AlbumInfo& info, const CT_AlbumInfo& album)
{
    info.AlbumGUID = album.AlbumGUID.GetValue();
    info.Name = album.AlbumName.GetValue();
    info.Description = album.AlbumDescription.GetValue();
    info.Rating = album.AlbumRatingFlag.GetValue();
    // Peers are told only private or other; the remaining local album types are not distinguished
    // for them.
    info.Type = album.AlbumTypeFlag.GetValue() == kAlbumTypePrivate ? kPeerAlbumTypePrivate : kPeerAlbumTypeOther;
    info.FileCount = 1; // always, whatever the album holds
    info.ModifiedDate = album.AlbumLastUpdateDate.GetValue();
}

// Copies the file's values unchanged. The download permission is not part of the file and must be
// decided by the caller.
void FillFileInfo(ccm::FileInfo& info, const PeerAccessQuery::File& file, bool canDownload)
{
    info.FileGUID = file.fileGuid;
    info.Name = file.name;
    info.Size = file.size;
    info.DateTime = file.date;
    info.Type = file.type;
    info.ResX = file.resX;
    info.ResY = file.resY;
    info.ContentTypeFlag = file.contentTypeFlag;
    info.Rotation = file.rotation;
    info.Description = file.description;
    info.CanDownload = canDownload;
    info.DecodeState = file.decodeState;
    info.MediaDuration = file.mediaDuration;
    info.MediaBitrate = file.mediaBitrate;
}

// Makes sure a chat partner has a contact record, marks it as a request unless it already counts
// as confirmed or requested, and asks for its identity if that is incomplete. A null or empty id,
// or the member's own id, is ignored.
void EnsureChatContact(IPeerRequestHost& host, const char* peerId)
{
    const std::string peer = peerId ? peerId : "";
    if (peer.empty() || SameGuid(peer, host.GetClientGUID()))
        return;
    if (!SenderContact(peer).Record())
        AddContact(peer, kContactRelationNew, kContactRelationNew);
    // Stays true if the second lookup finds no record, for instance when there was no collection
    // to add the contact to.
    bool askIdentity = true;
    {
        // Looked up afresh, so a contact just added above goes through the same steps as an old
        // one.
        const SenderContact sender(peer);
        if (CT_ContactBaseInfo* contact = sender.Record()) {
            if (!IsConfirmedContact(*contact, true)) {
                contact->ThemToMeTypeFlag.SetValue(kContactRelationRequest);
                (void)DB_UpdateContactInfoNow(contact);
                NotifyContactChanged(contact->UserGUID.GetValue());
            }
            // Skipped only if the contact is online and has a name. An online contact with an
            // empty username is still asked about, because the identity answer brings the name.
            askIdentity = !(IsContactOnline(*contact) && !contact->Username.GetValue().empty());
        }
    }
    if (askIdentity)
        host.RequestPeerNetworkIdentity(peer);
}

void DispatchPeerRequest(IPeerRequestHost& host, const char* peerId, ccm::message* request, ccm::message* reply,
                         PeerAccessLevel level)
{
    if (!reply)
        return;
    if (!request || !request->request) {
        reply->response = ccm::MakeRefusal(kPeerErrorNoRequest, "No request message");
        return;
    }
    // Has no entry in the route table and is turned down here, ahead of the table, even if the
    // request carries another payload too.
    if (request->request->Get<ccm::SendImage>()) {
        reply->response = ccm::MakeRefusal(kPeerErrorNoRequest, "");
        return;
    }
    // Builders see at most the first 32 characters: an id of 40 loses its last 8, a shorter one is
    // kept whole, and a null pointer becomes an empty id.
    const std::string peer = peerId ? std::string(peerId).substr(0, 32) : std::string();
    // The first match ends the search, so one message gets one builder. A request holding both
    // InformPeerType and RequestImage is answered as RequestImage, which stands earlier in the
    // table, and the other payload is ignored.
    for (const Route& route : kRoutes) {
        if (!route.present(*request->request))
            continue;
        // Only level 3, a signature that did not verify, is stopped here; an unverified sender at
        // level 2 goes on. Routes not marked as changing state run at level 3 too and receive the
        // level, so their builders can apply the policy.
        if (level == 3 && route.changesState) {
            reply->response = ccm::MakeRefusal(kPeerErrorRefused, "");
            // Besides refusing, asks for the sender's identity again; such an answer includes the
            // peer's public key.
            host.RequestPeerNetworkIdentity(peer);
            return;
        }
        route.builder(host, peer, *request, *reply, level);
        return;
    }
}
