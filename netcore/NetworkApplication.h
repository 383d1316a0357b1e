#pragma once

#include "core/runtime/CurrentInstance.h"

#include <string>

class ArgList;
class CLiveEvent;
class CLiveOption;
namespace ccm {
class message;
}
namespace csm {
class GetPeerAvatarListResponse;
class GetPeerProfileResponse;
class PublicSearchResponse;
}
namespace scm {
class Action;
class InviteRecipientStatus;
class RelayedPackage;
}

// The named live events that the sign-in and server-reply code fires or
// listens to; the application makes them and hands them out by this id.
enum class NetEvent {
    NsStatusChange,
    ContactNsStatusChange,
    CoRoutingServerFail,
    LocalPeerDiscovery,
    StartAutoReconnect,
    CoServerMessageFail,
    MyPeerIdentityChange,
};

// What the network core's application-side code needs of the application
// above it: its two settings stores, its named events, and the calls into the
// album, contact, inbox, profile and search code. The application makes one
// current (CurrentInstance) for the life of its session; tests make a fake.
class INetworkApplication {
public:
    virtual ~INetworkApplication() = default;

    // The per-user store, null while no user session is open.
    virtual CLiveOption* UserSettings() = 0;
    // The "Global" store, null when it is not open.
    virtual CLiveOption* GlobalSettings() = 0;
    // The event, or null when the application has none of that name.
    virtual CLiveEvent* GetEvent(NetEvent which) = 0;

    // A relayed peer request, handed to the peer request dispatcher at the
    // given access level; the reply it builds is the caller's to drop.
    virtual void DispatchPeerRequest(const std::string& peerId, ccm::message& request, ccm::message& reply,
                                     int accessLevel) = 0;
    // One pending server action document that the inbox and invitation
    // code applies (invitations and their notifications).
    virtual void HandleInviteAction(const scm::Action& action) = 0;
    virtual void HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status) = 0;
    virtual void AddServerMessageToInbox(const std::string& text, const std::string& fromName,
                                         const std::string& description, const std::string& linkName,
                                         const std::string& linkAddress) = 0;
    // A server message of priority 9999, shown at once.
    virtual void ShowServerMessage(const std::string& text) = 0;
    virtual void DownloadRelayedPackage(const scm::RelayedPackage& package) = 0;
    virtual void StorePeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) = 0;
    virtual void StorePeerAvatarList(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) = 0;
    // The number of results added to the collection named by the context.
    virtual int StorePublicSearchResults(const std::string& collectionId, const csm::PublicSearchResponse& results) = 0;
    virtual void SetCollectionMessage(const std::string& collectionId, unsigned stringId) = 0;
    // The album pane's roster node: old entries go before new ones come, and
    // the node is expanded afterwards. Nothing while there is no pane.
    virtual void RemovePrePopulatedEntries() = 0;
    virtual void AddPrePopulatedEntry(const std::string& name, bool isDefault, const std::string& path) = 0;
    virtual void ExpandRosterNode() = 0;
    virtual void IndexPublicAlbumFiles() = 0;
    // After each sign-in, on a thread of low priority: the public files go
    // to the server's directory.
    virtual void AnnouncePublicFiles() = 0;
};

// The current application, or null.
inline INetworkApplication* GetNetworkApplication()
{
    return CurrentInstance<INetworkApplication>::Get();
}

// The per-user settings store, or null (no application, or no session).
CLiveOption* GetUserSettings();
// A text of the per-user settings ("Username", "ScreenName", ...); empty
// without one.
std::string GetUserSettingText(const char* name);
// Fires the event with the list when the application has it.
void FireNetEvent(NetEvent which, const ArgList& args);
void FireNetEventEmpty(NetEvent which);
