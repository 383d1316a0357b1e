#pragma once

#include "netcore/shared/NetworkApplication.h"
#include "ui/controls/NamedUiEvent.h"

#include <string>
#include <vector>

// The named UI events that workers, panes and dialogs fire and windows
// subscribe to, each with the registered message of its name and the
// arguments it carries (those the network core fires are its own
// declaration's). All are made in one unit, one after the other, in this order.
extern const UiEvent<EventArgs<>> EV_UI_ALBUMS_ADD;
extern const UiEvent<EventArgs<>> EV_UI_ALBUMS_MORE;
extern const UiEvent<EventArgs<>> EV_UI_CONTACTS_ADD;
extern const UiEvent<EventArgs<>> EV_UI_CONTACTS_MORE;
extern const UiEvent<EventArgs<>> EV_UI_NEWINBOXITEM;
extern const UiEvent<EventArgs<>> EV_UI_ENTER_IDLE;
extern const UiEvent<EventArgs<>> EV_UI_EXIT_IDLE;
extern const UiEvent<EventArgs<std::string>> EV_UI_SHOW_ERROR; // the text shown
extern const UiEvent<NetEventArgs<NetEvent::StartAutoReconnect>> EV_START_AUTO_RECONNECT;
extern const UiEvent<EventArgs<std::string>> EV_CP_NEW_URL; // the address the main pane shows
extern const UiEvent<EventArgs<std::string, std::string>> EV_CP_BROWSE_TO_ALBUM; // album GUID, owner's user GUID
extern const UiEvent<EventArgs<std::string, std::string, std::string>> EV_CP_BROWSE_TO_IMAGE_IN_ALBUM; // file GUID, album GUID, owner's user GUID
extern const UiEvent<EventArgs<std::string>> EV_CP_REMOTE_ALBUM_UPDATE; // a contact's album GUID
extern const UiEvent<EventArgs<bool>> EV_UI_GO_ONLINE; // interactive
extern const UiEvent<EventArgs<>> EV_UI_GO_OFFLINE;
extern const UiEvent<EventArgs<std::string, std::string>> EV_UI_SET_COLLECTION_MESSAGE; // collection key, text
extern const UiEvent<NetEventArgs<NetEvent::LocalPeerDiscovery>> EV_LOCAL_PEER_DISCOVERY;
extern const UiEvent<NetEventArgs<NetEvent::NsStatusChange>> EV_NS_STATUS_CHANGE;
extern const UiEvent<NetEventArgs<NetEvent::ContactNsStatusChange>> EV_CONTACT_NS_STATUS_CHANGE;
extern const UiEvent<NetEventArgs<NetEvent::CoRoutingServerFail>> EV_CO_ROUTING_SERVER_FAIL;
extern const UiEvent<NetEventArgs<NetEvent::CoServerMessageFail>> EV_CO_SERVER_MESSAGE_FAIL;
extern const UiEvent<NetEventArgs<NetEvent::MyPeerIdentityChange>> EV_MY_PEERIDENTITY_CHANGE;
extern const UiEvent<NetEventArgs<NetEvent::HomeProxyRestored>> EV_HOME_PROXY_RESTORED;
extern const UiEvent<EventArgs<>> EV_MY_PROFILE_CHANGE;
extern const UiEvent<EventArgs<std::vector<std::string>>> EV_INVITE_UPDATE_NOTIFICATION; // the notice's name and its values
extern const UiEvent<EventArgs<std::string, std::string, std::string>> EV_ALBUM_UPDATE_NOTIFICATION; // "ALBUM_Notification", album GUID, sender
extern const UiEvent<EventArgs<std::string>> EV_INBOX_UPDATE_NOTIFICATION; // the UniGuid of the item added
extern const UiEvent<EventArgs<std::string, std::string, std::string>> EV_IMAGE_UPDATE_NOTIFICATION; // "IMAGE_Notification", file GUID, sender
extern const UiEvent<EventArgs<std::string>> EV_REMOTE_DOWNLOAD_DISALLOW; // the owner's user GUID
extern const UiEvent<EventArgs<std::string>> EV_CONTACT_ALBUM_TREE_CHANGE; // the contact's user GUID
