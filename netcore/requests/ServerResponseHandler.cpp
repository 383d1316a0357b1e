/*
 * Receives the outcomes of server requests and acts on them on one thread of its own. Senders pass
 * the current handler's event as reply event; its firing lands in a queue, from which ThreadMain
 * passes it to HandleResponse or OnServerError. Some answers send a follow-up request that comes
 * back the same way, as when a purge of processed actions leads to a query for pending ones.
 * Server actions go through ProcessActions, which uses the database to keep one from running
 * twice. The handler is reachable through a global pointer that Start sets and Stop clears.
 */
#include "netcore/requests/ServerResponseHandler.h"

#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/live/LiveDataSink.h"
#include "core/runtime/Log.h"
#include "core/threads/PPL_Thread.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/xml/XmlDocument.h"
#include "database/search/SignatureFrontEnd.h"
#include "netcore/directory/DownloadUrlToSink.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PendingServerCoupons.h"
#include "netcore/peers/IPeerRequestAnswerer.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/IServerReplyCore.h"
#include "netcore/requests/SendFunctions.h"
#include "platform/AppFolders.h"
#include "protocol/AccountMessages.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/PublicShareMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/UploadCapacityMessages.h"

#include <filesystem>
#include <system_error>

namespace {

// The two tags must differ: replies and the stop mark reach the thread through the same queue.
constexpr std::uint32_t kReplyMessage = 1;
constexpr std::uint32_t kServerQuitMessage = 2;

// The running handler, or null. It does not own the object.
std::atomic<CServerResponseHandler*> s_currentServerHandler {nullptr};

std::string ResourceText(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

// For follow-up requests whose answer this same handler is to process. A refused send is ignored.
void SendToHandler(std::unique_ptr<csm::message> message)
{
    (void)SendServerMessage(std::move(message), GetServerResponseEvent());
}

// Builds a message whose request holds one payload of type T. The pointer handed back through
// payload points into the message, so fill the fields before the message is moved into a send.
// Without a payload argument, T has to be named by the caller.
template <class T>
std::unique_ptr<csm::message> MakeRequest(T** payload = nullptr)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    T& added = message->request->Add<T>();
    if (payload != nullptr)
        *payload = &added;
    return message;
}

void SendPrePopulatedRosterRequest()
{
    csm::GetPrePopulatedRoster* roster = nullptr;
    auto message = MakeRequest(&roster);
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString("ISOLanguage", roster->ISOLanguage);
    SendToHandler(std::move(message));
}

// Stores what the sign-in reply brought and then runs the actions that came with it. The actions
// go last, so that whatever they start finds the client GUID and the home proxy already set. The
// core may be null; the options are then still written.
void OnClientLoginResponse(IServerReplyCore* core, const csm::request* sent, const csm::ClientLoginResponse& login,
                           IPeerRequestAnswerer& peerRequests)
{
    if (CLiveOption* const settings = GetUserSettings()) {
        settings->SetString("ClientGUID", login.ClientGUID, false);
        settings->SetDWORD("IsFirewalled", login.IsFirewalled ? 1 : 0, false);
    }
    if (core != nullptr) {
        core->SetProperty("ClientGUID", login.ClientGUID);
        core->SetPropertyInt("IsFirewalled", login.IsFirewalled ? 1 : 0);
        // The user name comes from the sign-in request; without that request the property is set
        // to an empty string.
        const auto* const request = sent != nullptr ? sent->Get<csm::ClientLogin>() : nullptr;
        core->SetProperty("Username", request != nullptr ? request->Username : std::string());
    }
    RestoreStickyOnlineStatus();
    if (core != nullptr)
        (void)core->SetHomeProxy(login.HomeProxyHostname, login.HomeProxyPort, login.HomeProxyNodeID);
    PPL_LogPrint(1, "Home proxy is: %s:%d (%s)", login.HomeProxyHostname.c_str(), login.HomeProxyPort,
                 login.HomeProxyNodeID.c_str());
    if (CLiveOption* const settings = GetUserSettings()) {
        settings->SetString("HomeProxyHostname", login.HomeProxyHostname, false);
        settings->SetDWORD("HomeProxyPort", static_cast<std::uint32_t>(login.HomeProxyPort), false);
        settings->SetString("HomeProxyNodeID", login.HomeProxyNodeID, false);
        settings->SetDWORD("AdRunningTime", static_cast<std::uint32_t>(login.AdMaxRunningTime), false);
    }
    ProcessActions(login.Actions, peerRequests);
}

// The new alias, password and e-mail address are read from the request that was sent, and are
// stored locally only now that the server has answered it. Without the request there is nothing to
// store.
void OnUpdateNetworkIdentityResponse(const csm::request* sent)
{
    const auto* const update = sent != nullptr ? sent->Get<csm::UpdateNetworkIdentity>() : nullptr;
    CLiveOption* const settings = GetUserSettings();
    if (update == nullptr || settings == nullptr)
        return;
    settings->SetString("ScreenName", update->Alias, false);
    // The identity dialog that asked for the change tells the member when
    // the keyring does not take the password.
    (void)StoreNetworkPassword(*settings, update->Password);
    settings->SetString("EmailAddress", update->Email, false);
    (void)settings->Flush();
}

// The search's context begins with the 32-character id of its collection.
std::string SearchCollection(std::uintptr_t callerValue)
{
    // The value must be a non-null pointer to at least 32 readable characters, so callers test it
    // for 0 first. The id is copied, since the context is freed once the fired list is released.
    return std::string(reinterpret_cast<const char*>(callerValue), 32);
}

void SetSearchFailed(const csm::request* sent, std::uintptr_t callerValue)
{
    INetworkApplication* const app = GetNetworkApplication();
    // The request type is tested before the context is read, because only a search is known to
    // carry a collection id there. Other requests may pass any value.
    if (sent != nullptr && sent->Get<csm::PublicSearch>() != nullptr && callerValue != 0 && app != nullptr)
        app->SetCollectionMessage(SearchCollection(callerValue), IDS_SEARCH_FAILED);
}

// Takes the claimed coupon off the list before the online test, so that this happens in any state.
// Offline, nothing further is done. Otherwise the first error of the ACK decides whether the
// client is signed out, and a failed search gets its message.
void OnGeneralErrorResponse(const csm::request* sent, const csm::response& reply, std::uintptr_t callerValue)
{
    PPL_LogPrint(3, "General Error from Server.");
    // A coupon's claim was answered, even when refused.
    if (const auto* const claim = sent != nullptr ? sent->Get<csm::ClaimCoupon>() : nullptr)
        DropPendingServerCoupon(claim->Coupon);
    if (!IsOnline())
        return;
    const csm::ACK* const ack = reply.Get<csm::ACK>();
    if (ack != nullptr && !ack->Errors.empty()) {
        const auto& error = *ack->Errors.front();
        PPL_LogPrint(3, "   Code: %d  Err: %s", error.ErrorCode,
                     error.ErrorDescription ? error.ErrorDescription->c_str() : "(empty)");
        std::string message;
        // Codes 4003, 9999 and 1000 sign out, others do not. 4003 has a text of its own and 9999
        // uses the server's description. 1000, like 9999 without a description, leaves the text
        // empty and so gets the general signed-out text below.
        bool signOut = true;
        if (error.ErrorCode == 4003)
            message = ResourceText(IDS_LOGGED_IN_ELSEWHERE);
        else if (error.ErrorCode == 9999)
            message = error.ErrorDescription.value_or(std::string());
        else if (error.ErrorCode != 1000)
            signOut = false;
        if (signOut) {
            // The status is changed before the event fires, so that listeners run after the
            // sign-out and not before it.
            SetOnlineStatus("0000", true);
            if (message.empty())
                message = ResourceText(IDS_SERVER_SIGNED_OUT);
            FireNetEvent<NetEvent::CoServerMessageFail>(error.ErrorCode, message);
        }
    }
    SetSearchFailed(sent, callerValue);
}

// Second step of the cycle that PollPendingActions starts. The local records go only after the
// server has answered the purge: dropped earlier, an action that the server still delivers would
// count as new and run again. The query for pending actions follows even when the request is not
// at hand.
void OnPurgeActionsResponse(const csm::request* sent)
{
    if (const auto* const purge = sent != nullptr ? sent->Get<csm::PurgeActions>() : nullptr) {
        for (const std::string& id : purge->ActionIDs)
            (void)DB_DeleteProcessedAction(id);
    }
    SendToHandler(MakeRequest<csm::GetPendingActions>());
}

void OnPublicSearchResponse(const csm::PublicSearchResponse& results, std::uintptr_t callerValue)
{
    INetworkApplication* const app = GetNetworkApplication();
    if (callerValue == 0 || app == nullptr)
        return;
    const std::string collection = SearchCollection(callerValue);
    const int added = app->StorePublicSearchResults(collection, results);
    // When results were stored, the blank text replaces an earlier message on the collection.
    app->SetCollectionMessage(collection, added > 0 ? IDS_BLANK : IDS_SEARCH_NO_RESULTS);
}

// Runs a peer's request that arrived by way of the server instead of directly. An action without a
// body or sender, or with a body that does not parse, is dropped without a reply. ProcessActions
// records it all the same, so it is not tried again.
void HandleRelayedPeerRequest(const csm::Action& action, IPeerRequestAnswerer& peerRequests)
{
    if (!action.Data || action.Data->empty() || !action.PeerGUID || action.PeerGUID->empty())
        return;
    // A relayed request names its sender by a client id and nothing more;
    // anything else cannot be answered and is not trusted.
    const std::string& peer = *action.PeerGUID;
    if (!IsPeerClientId(peer))
        return;
    ccm::message request;
    try {
        LoadXmlFromString(*action.Data, request);
    } catch (const XMLBindingException&) {
        return;
    }
    // The server vouches for the sender of what it relays; the reply is
    // not sent back.
    ccm::message reply;
    peerRequests.Answer(peer, request, SignatureValid, reply);
}

// The priority code picks the way a message is presented: "0000" puts it in the inbox, "9999"
// shows it directly, and other codes are only logged.
void HandleServerMessage(const scm::ServerMessage& m)
{
    INetworkApplication* const app = GetNetworkApplication();
    if (app == nullptr)
        return;
    if (m.PriorityCode == "0000") {
        std::string name = m.URL ? m.URL->Name : std::string();
        const std::string address = m.URL ? m.URL->Address : std::string();
        // A link without a name is listed under its address.
        if (name.empty())
            name = address;
        app->AddServerMessageToInbox(m.Message, m.FromName, m.ContentDescription, name, address);
    } else if (m.PriorityCode == "9999") {
        app->ShowServerMessage(m.Message);
    } else {
        PPL_LogPrint(3, "Invalid server message received from server.");
    }
}

// The first body found in the order below decides, and later ones in the same document are not
// looked at. Invitation matters go to the application, while the other kinds are handled here or
// start a request.
void HandleActionDocument(const csm::Action& action)
{
    if (!action.Data || action.Data->empty())
        return;
    scm::Action body;
    try {
        LoadXmlFromString(*action.Data, body);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(3, "Invalid action body received from server (%s):\n  %s", error.what(), action.Data->c_str());
    }
    INetworkApplication* const app = GetNetworkApplication();
    if (body.PeerInvite) {
        // An invitation without a sender or content is ignored without a log entry.
        if (body.PeerInvite->Sender && body.PeerInvite->InviteContentContainer && app)
            app->HandleInviteAction(body);
    } else if (body.InviteViewNotification || body.InvitePublishNotification || body.InviteFailureNotification) {
        if (app)
            app->HandleInviteAction(body);
    } else if (body.InviteDeliveryNotification) {
        for (const auto& status : body.InviteDeliveryNotification->InviteRecipientStatuses) {
            if (app)
                app->HandleInviteRecipientStatus(*status);
        }
    } else if (body.FetchPrePopulatedRoster) {
        // Only asks for the roster; the answer arrives later as a reply of its own and is taken up
        // by OnPrePopulatedRoster.
        SendPrePopulatedRosterRequest();
    } else if (body.InviteExpiryNotification) {
        if (app)
            app->HandleInviteAction(body);
    } else if (body.ServerMessage) {
        HandleServerMessage(*body.ServerMessage);
    } else if (body.ExternalRelay) {
        for (const auto& package : body.ExternalRelay->RelayedPackages) {
            // A package needs a file name, an endpoint and an album name; one that lacks any of
            // them is skipped and the rest still go ahead.
            if (app && !package->Filename.empty() && !package->Endpoint.empty() && !package->AlbumName.empty())
                app->DownloadRelayedPackage(*package);
        }
    } else if (body.ProfileUpdateNotification) {
        NotifyContactsProfileChange();
    } else {
        PPL_LogPrint(3, "Invalid action body received from server (missing body):\n  %s", action.Data->c_str());
    }
}

// Adds one roster entry with its image, downloading the image only if its file is not in the
// folder yet. The download blocks the calling thread. An entry whose address gives no usable file
// name, or whose image is not on disk in the end, is left out.
void AddPrePopulatedEntry(const csm::RosterSubItem& sub)
{
    const std::string file = RosterImageFileName(sub.ImageData);
    if (file.empty())
        return;
    const std::string path = GetDownloadedPackagesFolder() + "/" + file;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        auto* const sink = new CLiveFileSink();
        // Mind the opposite conventions: Open reports success with a non-zero value,
        // DownloadUrlToSink with 0.
        if (sink->Open(path) != 0) {
            const int result = DownloadUrlToSink(sub.ImageData, sink, nullptr);
            sink->Release();
            // A partial file must not stay behind, or the exists test would take it for the
            // finished image, now and at the next roster.
            if (result != 0)
                std::filesystem::remove(path, error);
        } else {
            sink->Release();
        }
    }
    INetworkApplication* const app = GetNetworkApplication();
    if (std::filesystem::exists(path, error) && app != nullptr)
        app->AddPrePopulatedEntry(sub.Name, sub.IsDefault, path);
}

void OnPrePopulatedRoster(const csm::GetPrePopulatedRosterResponse& roster)
{
    INetworkApplication* const app = GetNetworkApplication();
    // The old entries go first, so that a repeated reply replaces the list instead of adding to
    // it.
    if (app)
        app->RemovePrePopulatedEntries();
    for (const auto& item : roster.Items) {
        for (const auto& sub : item->SubItems)
            AddPrePopulatedEntry(*sub);
    }
    if (app)
        app->ExpandRosterNode();
}

} // namespace

// Keeps only a reference, so the answerer must outlive the handler.
CServerResponseHandler::CServerResponseHandler(IPeerRequestAnswerer& peerRequests) : m_peerRequests(peerRequests)
{
}

CServerResponseHandler::~CServerResponseHandler()
{
    // Has to come before the event is released: the thread must have ended, and Stop itself still
    // uses the event to unsubscribe the queue.
    Stop();
    if (CLiveEvent* const event = m_pEvNotify.exchange(nullptr))
        event->Release();
}

// Returns 1 when the handler runs, also if it was running already, in which case the new core is
// ignored. Returns 0 when no event could be created. Can be called again after Stop; the event of
// the earlier run is then replaced and released.
int CServerResponseHandler::Start(IServerReplyCore* core)
{
    if (m_running)
        return 1;
    m_core = core;
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (made == nullptr)
        return 0;
    if (CLiveEvent* const previous = m_pEvNotify.exchange(made))
        previous->Release();
    // The queue is subscribed before the handler is published below, so that no reply can fire on
    // the event unseen.
    m_cookie = made->SubscribeQueue(&m_queue, kReplyMessage);
    // Set before the thread starts, because HandleResponse discards replies while this is false.
    m_running = true;
    m_thread = std::thread([this] { ThreadMain(); });
    s_currentServerHandler = this;
    return 1;
}

// Must not be called on the handler's own thread, which cannot join itself. Does nothing when not
// running.
void CServerResponseHandler::Stop()
{
    if (!m_running)
        return;
    CServerResponseHandler* expected = this;
    // Clears the global pointer first, so that new requests no longer pick up this event. The
    // exchange succeeds only if the pointer is still this handler, and so leaves another one's
    // entry alone.
    s_currentServerHandler.compare_exchange_strong(expected, nullptr);
    m_queue.PostEmpty(kServerQuitMessage);
    m_thread.join();
    (void)m_pEvNotify.load()->UnsubscribeQueue(&m_queue);
    // Cleared only after the join, so that replies the thread takes before the stop mark are still
    // handled.
    m_running = false;
}

// Each delivery names the event and a cookie, with which the fired list (code, request, reply,
// context) is fetched. The two lists are released separately. The request and reply belong to the
// fired list, so handlers must not keep pointers to them.
void CServerResponseHandler::ThreadMain()
{
    PPL_SetThreadName("ServerResponseHandler");
    for (;;) {
        std::uint32_t message = 0;
        ArgList delivery;
        if (m_queue.Wait(&message, &delivery, PPL_INFINITE) == 0)
            continue;
        if (message == kServerQuitMessage) {
            delivery.Release();
            break;
        }
        auto* const event = delivery.Get<CLiveEvent*>(0);
        if (ArgList* const args = event->PopArgs(delivery.Get<std::uint32_t>(1))) {
            const int result = args->Get<std::int32_t>(0);
            const auto* const sent = args->Get<const csm::message*>(1);
            const auto* const reply = args->Get<const csm::message*>(2);
            const std::uintptr_t callerValue = args->at(3);
            const csm::request* const request = sent != nullptr ? sent->request.get() : nullptr;
            // A code of 0 is not enough: a reply without a response part also counts as an error.
            if (result != 0 || reply == nullptr || !reply->response)
                OnServerError(request, result, callerValue);
            else
                HandleResponse(request, reply->response.get(), callerValue);
            // Done after failures as well as answers, since otherwise peers whose lookup failed
            // would stay marked as pending.
            if (const auto* const asked = request != nullptr ? request->Get<csm::GetPeerNetworkIdentity>() : nullptr)
                ReleasePendingIdentityRequests(asked->PeerGUIDs);
            args->Release();
        }
        delivery.Release();
    }
}

// The request may be null, so each branch that needs it tests for it. Kinds not listed, and an
// empty response, are passed over.
void CServerResponseHandler::HandleResponse(const csm::request* sent, const csm::response* reply,
                                            std::uintptr_t callerValue)
{
    if (!m_running || reply == nullptr)
        return;
    INetworkApplication* const app = GetNetworkApplication();
    // The first child present decides, also one that needs nothing done: a
    // sign-in reply that carries a general error is a sign-in reply.
    if (reply->Get<csm::CreateAccountResponse>()) {
    } else if (const auto* const login = reply->Get<csm::ClientLoginResponse>()) {
        OnClientLoginResponse(m_core.load(), sent, *login, m_peerRequests);
    } else if (reply->Get<csm::ClientLogoffResponse>()) {
    } else if (const auto* const pending = reply->Get<csm::GetPendingActionsResponse>()) {
        ProcessActions(pending->Actions, m_peerRequests);
    } else if (const auto* const roster = reply->Get<csm::GetPrePopulatedRosterResponse>()) {
        OnPrePopulatedRoster(*roster);
    } else if (reply->Get<csm::FindPeerResponse>()) {
    } else if (const auto* const identities = reply->Get<csm::GetPeerNetworkIdentityResponse>()) {
        Process_GetPeerNetworkIdentityResponse(m_core.load(), identities->Identities);
    } else if (reply->Get<csm::UpdateNetworkIdentityResponse>()) {
        OnUpdateNetworkIdentityResponse(sent);
    } else if (reply->Get<csm::GetServerStatsResponse>()) {
    } else if (reply->Get<csm::PurgeActionsResponse>()) {
        OnPurgeActionsResponse(sent);
    } else if (reply->Get<csm::PublicShareFileNotifyResponse>()) {
    } else if (const auto* const search = reply->Get<csm::PublicSearchResponse>()) {
        OnPublicSearchResponse(*search, callerValue);
    } else if (reply->Get<csm::GeneralErrorResponse>()) {
        OnGeneralErrorResponse(sent, *reply, callerValue);
    } else if (reply->Get<csm::ClaimCouponResponse>()) {
        // As with a general error, any answer to the claim ends the wait for this coupon.
        if (const auto* const claim = sent != nullptr ? sent->Get<csm::ClaimCoupon>() : nullptr)
            DropPendingServerCoupon(claim->Coupon);
    } else if (const auto* const profile = reply->Get<csm::GetPeerProfileResponse>()) {
        // The GUID under which the profile is stored is taken from the request, so without the
        // request the answer is dropped.
        const auto* const asked = sent != nullptr ? sent->Get<csm::GetPeerProfile>() : nullptr;
        if (asked != nullptr && app != nullptr)
            app->StorePeerProfile(asked->PeerGUID, *profile);
    } else if (reply->Get<csm::SetProfileResponse>()) {
    } else if (const auto* const avatars = reply->Get<csm::GetPeerAvatarListResponse>()) {
        const auto* const asked = sent != nullptr ? sent->Get<csm::GetPeerAvatarList>() : nullptr;
        if (asked != nullptr && app != nullptr)
            app->StorePeerAvatarList(asked->PeerGUID, *avatars);
    }
}

// Called when no usable response came. A coupon claim that ends here keeps its coupon on the
// pending list, because the server has not answered it.
void CServerResponseHandler::OnServerError(const csm::request* sent, int result, std::uintptr_t callerValue)
{
    PPL_LogPrint(3, "VNC_Err: %s - An error occurred communicating with the server.", GetVNCResultName(result).c_str());
    SetSearchFailed(sent, callerValue);
}

// Adds no reference; the event stays the handler's.
CLiveEvent* CServerResponseHandler::GetNotifyEvent() const
{
    return m_pEvNotify;
}

CServerResponseHandler* GetServerResponseHandler()
{
    return s_currentServerHandler.load();
}

// Null when no handler is running; a request sent then has no event on which to report its
// outcome.
CLiveEvent* GetServerResponseEvent()
{
    CServerResponseHandler* const handler = s_currentServerHandler.load();
    return handler != nullptr ? handler->GetNotifyEvent() : nullptr;
}

// Asks for new actions, but first has the server purge those already processed here. With "7" and
// "9" on record, a purge of both is sent, its answer deletes the two records, and only then are
// pending actions requested. With none on record, or if they cannot be read, the query goes out at
// once.
void PollPendingActions()
{
    std::vector<std::string> ids;
    (void)DB_GetProcessedActions(&ids);
    if (ids.empty()) {
        SendToHandler(MakeRequest<csm::GetPendingActions>());
        return;
    }
    csm::PurgeActions* purge = nullptr;
    auto message = MakeRequest(&purge);
    // The ids travel in the request because OnPurgeActionsResponse reads them back from there.
    purge->ActionIDs = std::move(ids);
    SendToHandler(std::move(message));
}

// Runs each action at most once per database record, in the order given. Type 3 is a relayed peer
// request and type 6 an action document; other types are recorded without being run. The record is
// written after the handling, so an action that is interrupted is run again when next delivered.
void ProcessActions(const std::vector<std::unique_ptr<csm::Action>>& actions, IPeerRequestAnswerer& peerRequests)
{
    for (const auto& action : actions) {
        int found = 0;
        // If the lookup itself fails, the action is neither run nor recorded, and so stays open
        // for a later delivery.
        if (!DB_IsProcessedActionInDB(action->ID, &found) || found != 0)
            continue;
        if (action->ActionType == 3)
            HandleRelayedPeerRequest(*action, peerRequests);
        else if (action->ActionType == 6)
            HandleActionDocument(*action);
        (void)DB_AddProcessedAction(action->ID);
    }
}

// Creates the folder on each call if needed. A failure to do so is not reported: the path is
// returned anyway, and opening a file in it then fails.
std::string GetDownloadedPackagesFolder()
{
    const std::filesystem::path folder = platform::DataFolder() / "DownloadedPackages";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder.string();
}

// Gives the last path part of an address as a plain file name, or an empty string if there is
// none. For "/img/a.png?from=x/y" the query is cut first, so its slash does not count and the
// result is "a.png"; "/img/" gives an empty string.
std::string RosterImageFileName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::string name = path.substr(slash + 1);
    // "." and ".." would name a folder instead of a file inside the download folder.
    if (name.empty() || name == "." || name == "..")
        return {};
    for (const char c : name) {
        // A backslash separates folders on Windows, so a name holding one could point outside the
        // download folder.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
            return {};
    }
    return name;
}
