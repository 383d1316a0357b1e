#include "app/services/NetworkApplication.h"

#include "app/services/CollectionMessage.h"
#include "app/services/InboxService.h"
#include "app/services/ProfileService.h"
#include "app/services/SearchService.h"
#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/runtime/Log.h"
#include "core/text/Guid.h"
#include "database/albums/LivePrePopObject.h"
#include "database/tables/LiveDBObjects.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "core/text/StringTable.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "protocol/ProfileMessages.h"
#include "ui/controls/UiEvents.h"

#include <memory>

CNetworkApplication::CNetworkApplication() : m_requestHost([this](const std::string& line) { Record(line); }) {}

bool CNetworkApplication::StartPeerReplies()
{
    return m_replies.Start() == 1;
}

void CNetworkApplication::StopPeerReplies()
{
    m_replies.Stop();
}

void CNetworkApplication::SetChatWindow(platform::MessageTargetRef window)
{
    m_requestHost.SetChatWindow(std::move(window));
}

CLiveOption* CNetworkApplication::UserSettings()
{
    return GetUserServiceSettings();
}

CLiveOption* CNetworkApplication::GlobalSettings()
{
    return GetGlobalServiceSettings();
}

namespace {

// The UI event handed out for a network event must carry what the network
// core fires on it.
template <NetEvent Which>
CLiveEvent* EventFor(const UiEvent<NetEventArgs<Which>>& event)
{
    return event.Event();
}

} // namespace

CLiveEvent* CNetworkApplication::GetEvent(NetEvent which)
{
    switch (which) {
    case NetEvent::NsStatusChange:
        return EventFor<NetEvent::NsStatusChange>(EV_NS_STATUS_CHANGE);
    case NetEvent::ContactNsStatusChange:
        return EventFor<NetEvent::ContactNsStatusChange>(EV_CONTACT_NS_STATUS_CHANGE);
    case NetEvent::CoRoutingServerFail:
        return EventFor<NetEvent::CoRoutingServerFail>(EV_CO_ROUTING_SERVER_FAIL);
    case NetEvent::LocalPeerDiscovery:
        return EventFor<NetEvent::LocalPeerDiscovery>(EV_LOCAL_PEER_DISCOVERY);
    case NetEvent::StartAutoReconnect:
        return EventFor<NetEvent::StartAutoReconnect>(EV_START_AUTO_RECONNECT);
    case NetEvent::CoServerMessageFail:
        return EventFor<NetEvent::CoServerMessageFail>(EV_CO_SERVER_MESSAGE_FAIL);
    case NetEvent::MyPeerIdentityChange:
        return EventFor<NetEvent::MyPeerIdentityChange>(EV_MY_PEERIDENTITY_CHANGE);
    }
    return nullptr;
}

void CNetworkApplication::Record(const std::string& line)
{
    PPL_LogPrint(1, "Application: %s", line.c_str());
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(line);
}

std::vector<std::string> CNetworkApplication::Calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void CNetworkApplication::DispatchPeerRequest(const std::string& peerId, ccm::message& request, ccm::message& reply,
                                              int accessLevel)
{
    std::string kind = "(none)";
    if (request.request) {
        const int slot = request.request->FirstPresentSlot();
        if (slot >= 0)
            kind = std::string(ccm::request::kSlots[static_cast<std::size_t>(slot)].element);
    }
    Record("peer request " + kind + " from " + peerId + " at level " + std::to_string(accessLevel));
    ::DispatchPeerRequest(m_requestHost, peerId.c_str(), &request, &reply, accessLevel);
}

void CNetworkApplication::HandleInviteAction(const scm::Action& action)
{
    const char* kind = action.PeerInvite                  ? "PeerInvite"
                       : action.InviteViewNotification    ? "InviteViewNotification"
                       : action.InvitePublishNotification ? "InvitePublishNotification"
                       : action.InviteFailureNotification ? "InviteFailureNotification"
                                                          : "InviteExpiryNotification";
    Record(std::string("invitation action ") + kind);
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleInviteAction(action);
}

void CNetworkApplication::HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status)
{
    Record("invitation recipient " + status.ClientCoupon + " " + status.Status);
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleInviteRecipientStatus(status);
}

void CNetworkApplication::AddServerMessageToInbox(const std::string& text, const std::string& fromName,
                                                  const std::string& description, const std::string& linkName,
                                                  const std::string& linkAddress)
{
    Record("server message to the inbox from " + fromName + ": " + text + " " + linkAddress);
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->AddServerMessage(text, fromName, description, linkName, linkAddress);
}

void CNetworkApplication::ShowServerMessage(const std::string& text)
{
    Record("server message shown: " + text);
}

void CNetworkApplication::DownloadRelayedPackage(const scm::RelayedPackage& package)
{
    Record("relayed package " + package.Filename + " for " + package.AlbumName);
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->RelayFile(package);
}

void CNetworkApplication::StorePeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile)
{
    Record("profile of " + peerId + " with " + std::to_string(profile.Values.size()) + " values");
    if (IProfileService* const profiles = CurrentInstance<IProfileService>::Get())
        profiles->ApplyPeerProfile(peerId, profile);
}

void CNetworkApplication::StorePeerAvatarList(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars)
{
    Record("avatars of " + peerId + ": " + std::to_string(avatars.Avatars.size()));
    if (IProfileService* const profiles = CurrentInstance<IProfileService>::Get())
        profiles->ReconcileAvatars(peerId, avatars);
}

int CNetworkApplication::StorePublicSearchResults(const std::string& collectionId,
                                                  const csm::PublicSearchResponse& results)
{
    Record("search results for " + collectionId);
    ISearchService* const search = CurrentInstance<ISearchService>::Get();
    return search != nullptr ? search->StorePublicSearchResults(collectionId, results) : 0;
}

void CNetworkApplication::AnnouncePublicFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->AnnouncePublicFiles();
}

void CNetworkApplication::SetCollectionMessage(const std::string& collectionId, unsigned stringId)
{
    Record("collection message " + std::to_string(stringId) + " for " + collectionId);
    ::SetCollectionMessage(collectionId, LoadStringResource(stringId).value_or(std::string()));
}

namespace {

CBaseCollection* NetworkEntries()
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    return dynamic_cast<CBaseCollection*>(collections ? collections->FindCollection(kNetworkEntriesCollectionKey)
                                                      : nullptr);
}

} // namespace

void CNetworkApplication::RemovePrePopulatedEntries()
{
    Record("roster cleared");
    if (CBaseCollection* const entries = NetworkEntries())
        RemoveNetworkAlbums(*entries);
}

void CNetworkApplication::AddPrePopulatedEntry(const std::string& name, bool isDefault, const std::string& path)
{
    Record("roster entry " + name + " " + path);
    CBaseCollection* const entries = NetworkEntries();
    if (!entries)
        return;
    // The album pane makes the album when the collection reports the entry.
    auto entry = std::make_unique<CLivePrePopObject>(CreateGuidString().c_str());
    entry->SetName(name);
    entry->SetFlag(isDefault ? 1 : 0);
    entry->SetLocalPath(path);
    (void)AddLiveObject(*entries, std::move(entry));
}

void CNetworkApplication::ExpandRosterNode()
{
    Record("roster expanded");
}

void CNetworkApplication::IndexPublicAlbumFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->IndexPublicFiles();
}

void CNetworkApplication::AnnounceNewPublicFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->AnnounceNewPublicFiles();
}
