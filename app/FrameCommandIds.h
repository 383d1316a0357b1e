#pragma once

#include <cstdint>

// Command ids of the main window's menus, accelerators, tray menu and pane
// buttons, the ids of its menu resources and its private messages.

// Menu resources
inline constexpr int IDR_MAINFRAME = 100;
inline constexpr int IDR_ALBUMS_MORE_MENU = 14225;
inline constexpr int IDR_CONTACTS_MORE_MENU = 7112;
inline constexpr int IDR_TRAY_MENU = 7142;

// File
inline constexpr int ID_SIGN_IN = 2144;
inline constexpr int ID_SIGN_OUT = 2146;
inline constexpr int ID_SWITCH_USER = 10186;
inline constexpr int ID_MANAGE_TRANSFERS = 2048;
inline constexpr int ID_TRANSFERS_BUTTON = 6359;
inline constexpr int ID_PREFERENCES = 2049;
inline constexpr int ID_APP_EXIT = 57665;
// View
inline constexpr int ID_FULL_SCREEN = 10254;
inline constexpr int ID_SELECT_ALL = 10300;
inline constexpr int ID_TOGGLE_ALBUM_PANE = 10196;
inline constexpr int ID_TOGGLE_CONTACT_PANE = 10197;
inline constexpr int ID_TOGGLE_TAB_BAR = 10201;
inline constexpr int ID_SHOW_ALL = 10225;
inline constexpr int ID_HIDE_ALL = 10214;
// Albums
inline constexpr int ID_ADD_ALBUM = 10141;
inline constexpr int ID_INSTANT_ALBUMS = 2054;
inline constexpr int ID_INSTANT_ALBUMS_BUTTON = 7104;
inline constexpr int ID_ADD_ALBUM_WIZARD = 7108;
inline constexpr int ID_WATCHED_FOLDERS = 10067;
inline constexpr int ID_MORE_ADD_ALBUM = 2009;
inline constexpr int ID_CLEAR_SEARCH_RESULTS = 2156;
// Share
inline constexpr int ID_SHARE_ALBUM = 4036;
inline constexpr int ID_INVITES_SENT = 10144;
inline constexpr int ID_ALBUMS_VIEWED = 10145;
inline constexpr int ID_FILES_VIEWED = 10191;
// Contacts
inline constexpr int ID_ADD_CONTACTS = 10312;
inline constexpr int ID_MANAGE_GROUPS = 2060;
inline constexpr int ID_IGNORED_CONTACTS = 2058;
// Tools
inline constexpr int ID_SEARCH = 10077;
inline constexpr int ID_WATERMARKS = 10237;
inline constexpr int ID_PLUGINS = 10234;
inline constexpr int ID_OPEN_INBOX = 10074;
inline constexpr int ID_DATABASE_MAINTENANCE = 10091;
// Help
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_HELP_INDEX = 57671;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_SUPPORT = 2050;
inline constexpr int ID_HOME_PAGE = 10083;
inline constexpr int ID_APP_ABOUT = 57664;
// Keys only
inline constexpr int ID_SHOW_LOG = 2037;
inline constexpr int ID_CONNECTION_STATUS = 10381;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
// Tool bar 7140 only: they lend the menus their images
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_ROTATE_LEFT = 10229;
inline constexpr int ID_ROTATE_RIGHT = 10230;
inline constexpr int ID_THUMBS_SMALL = 2101;
inline constexpr int ID_THUMBS_MEDIUM = 2100;
inline constexpr int ID_THUMBS_LARGE = 2098;
inline constexpr int ID_THUMBS_LARGEST = 2099;
inline constexpr int ID_THUMBS_DETAIL = 10389;
// Tray
inline constexpr int ID_TRAY_EXIT = 2107;
inline constexpr int ID_TRAY_OPEN = 2108;
inline constexpr int ID_TRAY_OPEN_INBOX = 10383;

// The add-album wizard's two choices.
inline constexpr int IDC_WIZARD_ADD_ONE = 12482;
inline constexpr int IDC_WIZARD_SCAN = 12483;

// Private messages of the main window. WPARAM and LPARAM as each says; the
// texts a message carries are owned by the message (platform::Message
// payload) or, for a message handled at once, by the caller.
inline constexpr std::uint32_t UI_OPEN_CHAT = 1025;        // contact GUID text / bring to front
inline constexpr std::uint32_t UI_FIND_CHAT = 1225;        // contact GUID text
inline constexpr std::uint32_t UI_CHAT_CLOSED = 1226;      // contact GUID text
inline constexpr std::uint32_t UI_SEND_COMMENT = 1230;     // owner GUID text / file GUID text
inline constexpr std::uint32_t UI_SET_STATUS_TEXT = 1231;  // the text or 0
inline constexpr std::uint32_t UI_TRANSCODE_NOTICE = 1233;
inline constexpr std::uint32_t UI_SHELL_CHANGE = 3025;     // change kind / CFolderWatcher::FolderChange
