#pragma once

// Texts of the invitation, album and file history windows (ids of the
// string table, kept apart from StringIds.h so that adding one rebuilds only
// their users).
inline constexpr unsigned IDS_INVITE_HISTORY_BANNER = 6175;
inline constexpr unsigned IDS_INVITE_HISTORY_DATE = 6205;
inline constexpr unsigned IDS_INVITE_HISTORY_NAME = 6393;
inline constexpr unsigned IDS_INVITE_HISTORY_STATUS = 8346;
inline constexpr unsigned IDS_INVITE_HISTORY_EXPIRED = 6174;
inline constexpr unsigned IDS_INVITE_HISTORY_NONE = 6210;
inline constexpr unsigned IDS_INVITE_HISTORY_CLEAR = 6407;
inline constexpr unsigned IDS_ALBUM_HISTORY_BANNER = 14133;
inline constexpr unsigned IDS_FILE_HISTORY_BANNER = 14164;
inline constexpr unsigned IDS_ALBUM_HISTORY_NAME = 6200;
inline constexpr unsigned IDS_ALBUM_HISTORY_DATE = 6204;
inline constexpr unsigned IDS_ALBUM_HISTORY_MORE = 6239;
inline constexpr unsigned IDS_FILE_HISTORY_NAME = 6414;
inline constexpr unsigned IDS_FILE_HISTORY_DATE = 6415;
inline constexpr unsigned IDS_FILE_HISTORY_MORE = 6416;
inline constexpr unsigned IDS_ALBUM_VIEWERS_NAME = 6252;
inline constexpr unsigned IDS_ALBUM_VIEWERS_DATE = 6262;
inline constexpr unsigned IDS_ALBUM_VIEWERS_MORE = 6283;
inline constexpr unsigned IDS_FILE_VIEWERS_NAME = 6417;
inline constexpr unsigned IDS_FILE_VIEWERS_DATE = 6418;
inline constexpr unsigned IDS_FILE_VIEWERS_MORE = 6419;
inline constexpr unsigned IDS_HISTORY_COUNTS = 6367; // views, downloads
inline constexpr unsigned IDS_HISTORY_DELETE = 6227;
