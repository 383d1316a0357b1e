/*
 * Keeps the rest of the program in step with the sign-in status. Events and presence replies
 * arrive as numbered messages in one queue, and a single worker thread takes them out in order, so
 * the handlers do not overlap. Coming online starts discovery, the index of public files and the
 * requests for roster, identities and profile; going offline marks the contacts offline and takes
 * the core down. A routing failure or a presence reply that calls for it signs out and then asks
 * for a reconnection through the same queue. The core passed to Start must stay valid until Stop
 * has returned.
 */
#include "netcore/signin/NetworkStatusWorker.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Thread.h"
#include "database/albums/AlbumManager.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/signin/IStatusWorkerCore.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/peers/PeerMessageArgs.h"
#include "netcore/requests/ProfileRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/signin/SignInFollowUp.h"
#include "protocol/CsmMessage.h"
#include "protocol/RosterMessages.h"

namespace {

// The messages below share the queue with those in kSubscriptions, so a new number must differ
// from 1, 2 and 10 to 16.
constexpr std::uint32_t kQuit = 1;
// Posted to its own queue behind the sign-out that a routing failure causes.
constexpr std::uint32_t kReconnect = 2;
// The member's album collection changed.
constexpr std::uint32_t kAlbumsChanged = 14;
// The server answered a check of the member's presence.
constexpr std::uint32_t kPresenceReply = 15;
// How much nicer than the status worker the index of public files runs.
constexpr int kIndexNicenessStep = 5;

struct Subscription {
    NetEvent event;
    std::uint32_t message;
};

// Dispatch repeats these numbers as plain case labels; change both together.
constexpr Subscription kSubscriptions[] = {
    {NetEvent::NsStatusChange, 10},
    {NetEvent::ContactNsStatusChange, 11},
    {NetEvent::CoRoutingServerFail, 12},
    {NetEvent::LocalPeerDiscovery, 13},
    {NetEvent::HomeProxyRestored, 16},
};

CLiveEvent* EventOf(NetEvent which)
{
    INetworkApplication* const app = GetNetworkApplication();
    return app != nullptr ? app->GetEvent(which) : nullptr;
}

} // namespace

NetworkStatusWorker::NetworkStatusWorker() = default;

NetworkStatusWorker::~NetworkStatusWorker()
{
    Stop();
}

// Returns 1 also when the worker already runs, and then keeps the core of the first call. Events
// that fire before the thread is up wait in the queue.
int NetworkStatusWorker::Start(IStatusWorkerCore* core)
{
    if (m_thread.joinable())
        return 1;
    m_core = core;
    // m_events and m_cookies grow in step, since Stop ends subscription i with cookie i; an event
    // that is unavailable gets no entry in either.
    for (const Subscription& s : kSubscriptions) {
        if (CLiveEvent* const event = HoldEvent(EventOf(s.event))) {
            m_events.push_back(event);
            m_cookies.push_back(event->SubscribeQueue(&m_queue, s.message));
        }
    }
    // A change of the member's albums while signed in may make files public.
    CLiveEvent* albumChanges = nullptr;
    if (CBaseCollection* const albums = LocalAlbumCollection.load(); albums != nullptr && albums->GetEvent(&albumChanges)) {
        m_events.push_back(albumChanges);
        m_cookies.push_back(albumChanges->SubscribeQueue(&m_queue, kAlbumsChanged));
    }
    m_presence.Start(m_queue, kPresenceReply);
    m_thread = std::thread([this] { ThreadMain(); });
    return 1;
}

// The order matters. Unsubscribing first stops new events, and kQuit then lines up behind the
// messages already queued, which are still handled. The presence checks stop after the join
// because the thread uses them, and the indexer is joined last because the worker thread is what
// starts it. The worker must not call this itself, as it would wait for its own end.
void NetworkStatusWorker::Stop()
{
    if (!m_thread.joinable())
        return;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        (void)m_events[i]->Unsubscribe(m_cookies[i]);
        LetGoEvent(m_events[i]);
    }
    m_events.clear();
    m_cookies.clear();
    m_queue.PostEmpty(kQuit);
    m_thread.join();
    m_presence.Stop();
    if (m_indexer.joinable())
        m_indexer.join();
}

void NetworkStatusWorker::ThreadMain()
{
    PPL_SetThreadName("NetworkStatusWorker");
    for (;;) {
        std::uint32_t message = 0;
        ArgList delivery;
        // The wait lasts at most until the next presence check is due; 0 means that time ran out
        // with no message. RunIfDue is called in both cases, so a busy queue cannot hold the
        // checks back.
        const int taken = m_queue.Wait(&message, &delivery, m_presence.MillisecondsToNext());
        m_presence.RunIfDue();
        if (taken == 0)
            continue;
        // This worker's own messages are sorted out first, because only event deliveries carry the
        // event and the number that the code further down reads.
        if (message == kQuit) {
            delivery.Release();
            return;
        }
        if (message == kReconnect) {
            FireNetEvent<NetEvent::StartAutoReconnect>();
            delivery.Release();
            continue;
        }
        if (message == kPresenceReply) {
            if (m_presence.OnReply(delivery))
                SignInAgain();
            delivery.Release();
            continue;
        }
        auto* const event = delivery.Get<CLiveEvent*>(0);
        // The delivery names the event and the entry to fetch from it; the arguments themselves
        // stay with the event until popped. They are released separately from the delivery, and
        // nothing is dispatched if the entry is gone.
        if (ArgList* const args = event->PopArgs(delivery.Get<std::uint32_t>(1))) {
            Dispatch(message, *args);
            args->Release();
        }
        delivery.Release();
    }
}

void NetworkStatusWorker::Dispatch(std::uint32_t message, const ArgList& args)
{
    switch (message) {
    case 10:
        if (const auto status = NetEventArgs<NetEvent::NsStatusChange>::Read(args))
            OnOwnStatusChange(std::get<0>(*status));
        break;
    case 11:
        if (const auto status = NetEventArgs<NetEvent::ContactNsStatusChange>::Read(args))
            OnContactStatusChange(std::get<0>(*status), std::get<1>(*status));
        break;
    case 12:
        SignInAgain();
        break;
    case kAlbumsChanged:
        // Changes made while signed out are passed over here, as the next sign-in indexes and
        // announces the public files anyway.
        if (INetworkApplication* const app = GetNetworkApplication(); app != nullptr && IsOnline())
            app->AnnounceNewPublicFiles();
        break;
    case 16:
        m_presence.CheckNow();
        break;
    case 13:
        if (const auto found = NetEventArgs<NetEvent::LocalPeerDiscovery>::Read(args))
            OnLocalPeerFound(std::get<0>(*found), std::get<1>(*found), std::get<2>(*found));
        break;
    default:
        break;
    }
}

void NetworkStatusWorker::SignInAgain()
{
    // The reconnection is asked for only after this worker has handled the
    // sign-out just fired (the queue keeps its order), so that the clean-up
    // never takes a new sign-in's core offline.
    SetOnlineStatus("0000", true);
    m_queue.PostEmpty(kReconnect);
}

// The present status decides before the argument does: a "came online" event handled after the
// user has signed out again takes the offline branch. Online without cameOnline is a mere change
// of status, of which the contacts are told and nothing is restarted.
void NetworkStatusWorker::OnOwnStatusChange(bool cameOnline)
{
    CBaseCollection* const contacts = ContactCollection.load();
    if (!IsOnline()) {
        if (contacts != nullptr) {
            std::vector<std::string> keys;
            contacts->GetKeyList(keys);
            // Must be paired with the SetNotify(true) after the loop; leaving in between would
            // keep the collection's notifications off.
            contacts->SetNotify(false);
            for (const std::string& key : keys) {
                if (IsContactOnline(key))
                    SetContactStatus(key, "0000");
            }
            contacts->SetNotify(true);
        }
        ClearPendingIdentityRequests();
        if (m_core != nullptr) {
            (void)m_core->StopDiscoveryListener();
            (void)m_core->GoOffline();
        }
        return;
    }
    if (!cameOnline) {
        NotifyContactsOnlineStatus();
        return;
    }
    m_presence.OnSignedIn();
    if (m_core != nullptr) {
        (void)m_core->StartDiscoveryListener();
        (void)m_core->BroadcastDiscoveryAnnounce();
        (void)m_core->BroadcastDiscoveryQuery();
    }
    // Two sign-ins in a row could otherwise assign to a thread that is still joinable, which ends
    // the program. Until the earlier index is done, this worker handles no other message.
    if (m_indexer.joinable())
        m_indexer.join();
    m_indexer = std::thread([] {
        PPL_SetThreadName("IndexPublicAlbumFiles");
        // Below normal: the index must not slow the windows down, yet on a
        // busy machine it still runs (an idle class could wait for good,
        // and the sign-in's announcement of public files with it).
        PPL_LowerCurrentThreadPriority(kIndexNicenessStep);
        if (INetworkApplication* const app = GetNetworkApplication()) {
            app->IndexPublicAlbumFiles();
            app->AnnouncePublicFiles();
        }
    });
    (void)EnsureBuiltInAlbums();
    ClaimPendingCoupons();
    std::string language;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString("ISOLanguage", language);
    auto roster = std::make_unique<csm::message>();
    roster->request = std::make_unique<csm::request>();
    roster->request->Add<csm::GetPrePopulatedRoster>().ISOLanguage = language;
    (void)SendServerMessage(std::move(roster), GetServerResponseEvent());

    std::string own;
    (void)GetClientGUID(own);
    // The member's own GUID goes first and is skipped among the contacts, so it is asked for once:
    // own A with contacts B, A and C gives A, B, C.
    std::vector<std::string> ids {own};
    if (contacts != nullptr) {
        std::vector<std::string> keys;
        contacts->GetKeyList(keys);
        for (const std::string& key : keys) {
            if (key != own)
                ids.push_back(key);
        }
    }
    RequestPeerNetworkIdentities(ids);
    RequestPeerProfile(own);
    RequestPeerAvatarList(own);
}

void NetworkStatusWorker::OnContactStatusChange(const std::string& userGuid, bool cameOnline)
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (record == nullptr)
        return; // a GUID that is no contact (any more)
    // Copied from the record, so the messages and ForgetPeer below use the GUID as the contact
    // stores it, not as the event spelled it.
    const std::string guid = record->UserGUID.GetValue();
    if (cameOnline) {
        SendInformPeerType(guid);
        // The other three messages go to every contact that came online; the status is asked only
        // of confirmed ones.
        if (IsConfirmedContact(*record, true))
            SendGetOnlineStatus(guid);
        SendSlotCount(guid);
        SendOnlineStatusUpdate(guid);
        return;
    }
    // The contact may have come back before this event was handled; its record then no longer says
    // offline, and its routes must stay.
    if (record->StatusFlag.GetValue() != "0000")
        return;
    record->IsLocal.Set(false);
    if (IsLocalNetworkContact(*record))
        record->ThemToMeTypeFlag.SetValue("0001");
    // Told after the fields above are set, so that whoever reads the record on this notice sees
    // its final state.
    if (CBaseCollection* const contacts = ContactCollection.load())
        (void)contacts->NotifyChanged(userGuid.c_str());
    if (m_core != nullptr)
        (void)m_core->ForgetPeer(guid);
}

// Discovered peers are added unless the setting is 0; without settings the search counts as on. A
// peer that is already a confirmed contact is left as it is.
void NetworkStatusWorker::OnLocalPeerFound(const std::string& guid, const std::string& username,
                                           const std::string& alias)
{
    std::uint32_t search = 1;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("SearchLocalNetwork", search);
    if (search == 0 || IsConfirmedContactGuid(guid, true))
        return;
    (void)AddLocalNetworkContact(guid, username, alias);
}
