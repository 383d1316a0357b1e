#pragma once

#include "ui/controls/NamedUiEvent.h"

// The named UI events that workers, panes and dialogs fire and windows
// subscribe to, each with the registered message of its name. All are made
// in one unit, one after the other, in this order.
extern const NamedUiEvent EV_UI_ALBUMS_ADD;
extern const NamedUiEvent EV_UI_ALBUMS_MORE;
extern const NamedUiEvent EV_UI_CONTACTS_ADD;
extern const NamedUiEvent EV_UI_CONTACTS_MORE;
extern const NamedUiEvent EV_UI_NEWINBOXITEM;
extern const NamedUiEvent EV_UI_ENTER_IDLE;
extern const NamedUiEvent EV_UI_EXIT_IDLE;
extern const NamedUiEvent EV_UI_SHOW_ERROR;
extern const NamedUiEvent EV_START_AUTO_RECONNECT;
extern const NamedUiEvent EV_CP_NEW_URL;
extern const NamedUiEvent EV_CP_BROWSE_TO_ALBUM;
extern const NamedUiEvent EV_CP_BROWSE_TO_IMAGE_IN_ALBUM;
extern const NamedUiEvent EV_CP_REMOTE_ALBUM_UPDATE;
extern const NamedUiEvent EV_UI_GO_ONLINE;
extern const NamedUiEvent EV_UI_GO_OFFLINE;
extern const NamedUiEvent EV_UI_SET_COLLECTION_MESSAGE;
extern const NamedUiEvent EV_LOCAL_PEER_DISCOVERY;
extern const NamedUiEvent EV_NS_STATUS_CHANGE;
extern const NamedUiEvent EV_CONTACT_NS_STATUS_CHANGE;
extern const NamedUiEvent EV_CO_ROUTING_SERVER_FAIL;
extern const NamedUiEvent EV_CO_SERVER_MESSAGE_FAIL;
extern const NamedUiEvent EV_MY_PEERIDENTITY_CHANGE;
extern const NamedUiEvent EV_MY_PROFILE_CHANGE;
extern const NamedUiEvent EV_INVITE_UPDATE_NOTIFICATION;
extern const NamedUiEvent EV_ALBUM_UPDATE_NOTIFICATION;
extern const NamedUiEvent EV_INBOX_UPDATE_NOTIFICATION;
extern const NamedUiEvent EV_IMAGE_UPDATE_NOTIFICATION;
extern const NamedUiEvent EV_REMOTE_DOWNLOAD_DISALLOW;
extern const NamedUiEvent EV_CONTACT_ALBUM_TREE_CHANGE;
