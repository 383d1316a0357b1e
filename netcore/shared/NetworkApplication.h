#pragma once

#include "core/live/EventArgs.h"
#include "core/runtime/CurrentInstance.h"

#include <cstdint>
#include <string>

class CLiveEvent;
class CLiveOption;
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
    HomeProxyRestored,
};

// What each of those events carries, for its firers here and its readers
// above (the application declares its events with these).
template <NetEvent>
struct NetEventTraits;
template <>
struct NetEventTraits<NetEvent::NsStatusChange> {
    using Args = EventArgs<bool>; // came online
};
template <>
struct NetEventTraits<NetEvent::ContactNsStatusChange> {
    using Args = EventArgs<std::string, bool>; // the contact's user GUID, came online
};
template <>
struct NetEventTraits<NetEvent::CoRoutingServerFail> {
    using Args = EventArgs<>;
};
template <>
struct NetEventTraits<NetEvent::LocalPeerDiscovery> {
    using Args = EventArgs<std::string, std::string, std::string>; // client GUID, user name, alias
};
template <>
struct NetEventTraits<NetEvent::StartAutoReconnect> {
    using Args = EventArgs<>;
};
template <>
struct NetEventTraits<NetEvent::CoServerMessageFail> {
    using Args = EventArgs<std::int32_t, std::string>; // the server's error code, the text shown
};
template <>
struct NetEventTraits<NetEvent::MyPeerIdentityChange> {
    using Args = EventArgs<>;
};
template <>
struct NetEventTraits<NetEvent::HomeProxyRestored> {
    using Args = EventArgs<>;
};
template <NetEvent Which>
using NetEventArgs = typename NetEventTraits<Which>::Args;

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
    // After each sign-in, on a thread of low priority: the member's public
    // files are indexed, then go to the server's directory.
    virtual void IndexPublicAlbumFiles() = 0;
    virtual void AnnouncePublicFiles() = 0;
    // The member's albums changed while signed in: the public files not in
    // the index go to the server's directory.
    virtual void AnnounceNewPublicFiles() = 0;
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
// Fires the list on the event when the application has it; frees it otherwise.
void FireNetEventList(NetEvent which, ArgList& args);
// Fires the event with its arguments when the application has it.
template <NetEvent Which, class... Values>
void FireNetEvent(const Values&... values)
{
    ArgList args;
    NetEventArgs<Which>::Add(args, values...);
    FireNetEventList(Which, args);
}
