#pragma once

// Texts of the windows that find contacts, group them and set what they may
// see (ids of the string table, kept apart from StringIds.h so that adding
// one rebuilds only their users).
inline constexpr unsigned IDS_FIND_BANNER = 6524;
inline constexpr unsigned IDS_FIND_ENTER_TEXT = 8142;
inline constexpr unsigned IDS_FIND_SEARCHING = 8217;
inline constexpr unsigned IDS_FIND_COMPLETE = 8218;
inline constexpr unsigned IDS_FIND_MAXIMUM = 6318;
inline constexpr unsigned IDS_FIND_USERNAME_COLUMN = 8106;
inline constexpr unsigned IDS_FIND_ALIAS_COLUMN = 8104;
inline constexpr unsigned IDS_PERMISSIONS_BANNER = 14221;
inline constexpr unsigned IDS_PERMISSIONS_OF = 6491;        // the contact's or group's name
inline constexpr unsigned IDS_PERMISSIONS_ALBUMS_OF = 6487; // IDS_PERMISSIONS_CONTACT or IDS_PERMISSIONS_GROUP
inline constexpr unsigned IDS_PERMISSIONS_CONTACT = 6489;
inline constexpr unsigned IDS_PERMISSIONS_GROUP = 6490;
inline constexpr unsigned IDS_GROUPS_BANNER = 8174;
inline constexpr unsigned IDS_GROUP_NAME_COLUMN = 8148;
inline constexpr unsigned IDS_GROUP_DESCRIPTION_COLUMN = 8147;
inline constexpr unsigned IDS_CONTACT_ALIAS_COLUMN = 8107;
inline constexpr unsigned IDS_GROUP_MEMBERS_COLUMN = 8102;
inline constexpr unsigned IDS_GROUP_ADD_BANNER = 8017;
inline constexpr unsigned IDS_BLOCKED_BANNER = 8046;
inline constexpr unsigned IDS_BLOCKED_ALIAS_COLUMN = 8043;
inline constexpr unsigned IDS_BLOCKED_DATE_COLUMN = 8044;
inline constexpr unsigned IDS_BLOCKED_DATE = 8145; // the date as shown
inline constexpr unsigned IDS_INBOX_BANNER = 8158;
inline constexpr unsigned IDS_INBOX_DATE_COLUMN = 8153;
inline constexpr unsigned IDS_INBOX_FROM_COLUMN = 8156;
inline constexpr unsigned IDS_INBOX_CONTENT_COLUMN = 8152;
inline constexpr unsigned IDS_INBOX_ALBUM_COLUMN = 8219;
inline constexpr unsigned IDS_COMMENT_BANNER = 6420;
