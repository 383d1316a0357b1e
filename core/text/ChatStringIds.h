#pragma once

// Texts of the chat window (ids of the string table, kept apart from
// StringIds.h so that adding one rebuilds only their users).
inline constexpr unsigned IDS_CHAT_SAYS = 6214;            // the name
inline constexpr unsigned IDS_CHAT_SAYS_AT = 6215;         // the time, the name
inline constexpr unsigned IDS_CHAT_LOG_FILTER = 6224;
inline constexpr unsigned IDS_MUST_BE_ONLINE = 6254;
inline constexpr unsigned IDS_CHAT_CONNECT_ERROR = 6261;   // the name
inline constexpr unsigned IDS_CHAT_NOT_ACCEPTING = 6263;   // the name
inline constexpr unsigned IDS_CHAT_SEND = 6273;
inline constexpr unsigned IDS_CHAT_SEND_FILE = 6313;
inline constexpr unsigned IDS_CHAT_SEND_ALBUM = 6314;
inline constexpr unsigned IDS_CHAT_AWAY = 6362;            // the name
inline constexpr unsigned IDS_CHAT_BUSY = 6365;            // the name
inline constexpr unsigned IDS_CHAT_UNAVAILABLE = 6369;     // the name
inline constexpr unsigned IDS_CHAT_OFFLINE = 6375;         // the name
inline constexpr unsigned IDS_CHAT_INVITED_ALBUM = 8023;   // the name
inline constexpr unsigned IDS_CHAT_INVITES_ALBUM = 8024;   // the name
inline constexpr unsigned IDS_CHAT_ADULT_REFUSED = 8032;   // the name
inline constexpr unsigned IDS_CHAT_INVITED_FILE = 8100;    // the name
inline constexpr unsigned IDS_CHAT_INVITED_AUDIO = 8115;   // the name
inline constexpr unsigned IDS_CHAT_INVITED_VIDEO = 8120;   // the name
inline constexpr unsigned IDS_CHAT_INVITES_FILE = 8132;    // the name
inline constexpr unsigned IDS_CHAT_INVITES_AUDIO = 8138;   // the name
inline constexpr unsigned IDS_CHAT_INVITES_VIDEO = 8139;   // the name
inline constexpr unsigned IDS_CHAT_PLACEHOLDER = 8111;
inline constexpr unsigned IDS_CHAT_TITLE = 8212;
inline constexpr unsigned IDS_CHAT_TALKING_TO = 8270;
// This version's own: a chat log that could not be written (the path).
inline constexpr unsigned IDS_CHAT_LOG_NOT_SAVED = 41450;
// This version's own: the tool-tips of the profile buttons under the pictures.
inline constexpr unsigned IDS_CHAT_CONTACT_PROFILE_TIP = 41451;
inline constexpr unsigned IDS_CHAT_OWN_PROFILE_TIP = 41452;
