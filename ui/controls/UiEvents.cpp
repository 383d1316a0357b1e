/*
 * Defines the UI event objects, each built from its message name and typed by the arguments it
 * carries. The header's extern declarations must be seen here, since a const object at namespace
 * scope is otherwise private to its unit and users elsewhere would not link. Construction order
 * against statics of other units is not fixed, so their initializers can't count on these objects.
 * Each name is the variable's without "EV_".
 */
#include "ui/controls/UiEvents.h"

// Defined together so that their order of construction is this order.
const UiEvent<EventArgs<>> EV_UI_ALBUMS_ADD("UI_ALBUMS_ADD");
const UiEvent<EventArgs<>> EV_UI_ALBUMS_MORE("UI_ALBUMS_MORE");
const UiEvent<EventArgs<>> EV_UI_CONTACTS_ADD("UI_CONTACTS_ADD");
const UiEvent<EventArgs<>> EV_UI_CONTACTS_MORE("UI_CONTACTS_MORE");
const UiEvent<EventArgs<>> EV_UI_NEWINBOXITEM("UI_NEWINBOXITEM");
const UiEvent<EventArgs<>> EV_UI_ENTER_IDLE("UI_ENTER_IDLE");
const UiEvent<EventArgs<>> EV_UI_EXIT_IDLE("UI_EXIT_IDLE");
const UiEvent<EventArgs<std::string>> EV_UI_SHOW_ERROR("UI_SHOW_ERROR");
const UiEvent<NetEventArgs<NetEvent::StartAutoReconnect>> EV_START_AUTO_RECONNECT("START_AUTO_RECONNECT");
const UiEvent<EventArgs<std::string>> EV_CP_NEW_URL("CP_NEW_URL");
const UiEvent<EventArgs<std::string, std::string>> EV_CP_BROWSE_TO_ALBUM("CP_BROWSE_TO_ALBUM");
// All three arguments are strings, so the compiler accepts them in a wrong order; whoever fires or
// handles this must keep to file, album, owner.
const UiEvent<EventArgs<std::string, std::string, std::string>> EV_CP_BROWSE_TO_IMAGE_IN_ALBUM("CP_BROWSE_TO_IMAGE_IN_ALBUM");
const UiEvent<EventArgs<std::string>> EV_CP_REMOTE_ALBUM_UPDATE("CP_REMOTE_ALBUM_UPDATE");
const UiEvent<EventArgs<bool>> EV_UI_GO_ONLINE("UI_GO_ONLINE");
const UiEvent<EventArgs<>> EV_UI_GO_OFFLINE("UI_GO_OFFLINE");
// Here too a swapped key and text would compile.
const UiEvent<EventArgs<std::string, std::string>> EV_UI_SET_COLLECTION_MESSAGE("UI_SET_COLLECTION_MESSAGE");
const UiEvent<NetEventArgs<NetEvent::LocalPeerDiscovery>> EV_LOCAL_PEER_DISCOVERY("LOCAL_PEER_DISCOVERY");
const UiEvent<NetEventArgs<NetEvent::NsStatusChange>> EV_NS_STATUS_CHANGE("NS_STATUS_CHANGE");
const UiEvent<NetEventArgs<NetEvent::ContactNsStatusChange>> EV_CONTACT_NS_STATUS_CHANGE("CONTACT_NS_STATUS_CHANGE");
const UiEvent<NetEventArgs<NetEvent::CoRoutingServerFail>> EV_CO_ROUTING_SERVER_FAIL("CO_ROUTING_SERVER_FAIL");
const UiEvent<NetEventArgs<NetEvent::CoServerMessageFail>> EV_CO_SERVER_MESSAGE_FAIL("CO_SERVER_MESSAGE_FAIL");
const UiEvent<NetEventArgs<NetEvent::MyPeerIdentityChange>> EV_MY_PEERIDENTITY_CHANGE("MY_PEERIDENTITY_CHANGE");
const UiEvent<NetEventArgs<NetEvent::HomeProxyRestored>> EV_HOME_PROXY_RESTORED("HOME_PROXY_RESTORED");
const UiEvent<EventArgs<>> EV_MY_PROFILE_CHANGE("MY_PROFILE_CHANGE");
// A single vector lets the number of values differ from notice to notice, so a handler has to
// check the size before it indexes.
const UiEvent<EventArgs<std::vector<std::string>>> EV_INVITE_UPDATE_NOTIFICATION("INVITE_UPDATE_NOTIFICATION");
// Has the same argument types as EV_IMAGE_UPDATE_NOTIFICATION, but the middle string is an album's
// GUID there a file's; a handler written for one would compile for the other.
const UiEvent<EventArgs<std::string, std::string, std::string>> EV_ALBUM_UPDATE_NOTIFICATION("ALBUM_UPDATE_NOTIFICATION");
const UiEvent<EventArgs<std::string>> EV_INBOX_UPDATE_NOTIFICATION("INBOX_UPDATE_NOTIFICATION");
const UiEvent<EventArgs<std::string, std::string, std::string>> EV_IMAGE_UPDATE_NOTIFICATION("IMAGE_UPDATE_NOTIFICATION");
const UiEvent<EventArgs<std::string>> EV_REMOTE_DOWNLOAD_DISALLOW("REMOTE_DOWNLOAD_DISALLOW");
const UiEvent<EventArgs<std::string>> EV_CONTACT_ALBUM_TREE_CHANGE("CONTACT_ALBUM_TREE_CHANGE");
