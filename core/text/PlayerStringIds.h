#pragma once

// Texts of the media player (ids of the string table, kept apart from
// StringIds.h so that adding one rebuilds only their users).
inline constexpr unsigned IDS_PLAYER_PLAY_MENU = 6504;      // "&Play\tCtrl+P"
inline constexpr unsigned IDS_PLAYER_PAUSE_MENU = 6505;     // "&Pause\tCtrl+P"
inline constexpr unsigned IDS_PLAYER_ENTER_FULL = 6506;
inline constexpr unsigned IDS_PLAYER_EXIT_FULL = 6507;
inline constexpr unsigned IDS_PLAYER_TIME_SHORT = 6509;     // current m, s / total m, s
inline constexpr unsigned IDS_PLAYER_TIME_LONG = 6512;      // current h, m, s / total h, m, s
inline constexpr unsigned IDS_PLAYER_TITLE = 6514;          // the item's name
inline constexpr unsigned IDS_PLAYER_BUFFERING = 6516;      // the percentage
inline constexpr unsigned IDS_PLAYER_LOADING = 6518;
inline constexpr unsigned IDS_PLAYER_ADVERTISEMENT = 6520;
inline constexpr unsigned IDS_PLAYER_RENDER_ERROR = 6574;
inline constexpr unsigned IDS_PLAYER_MUTE_ON_TIP = 6575;
inline constexpr unsigned IDS_PLAYER_MUTE_OFF_TIP = 6576;
inline constexpr unsigned IDS_PLAYER_PLAY_TIP = 6578;
inline constexpr unsigned IDS_PLAYER_PAUSE_TIP = 6579;
inline constexpr unsigned IDS_PLAYER_STOP_TIP = 6580;
inline constexpr unsigned IDS_PLAYER_VOLUME_TIP = 6581;    // the percentage
inline constexpr unsigned IDS_PLAYER_MUTED_TIP = 6582;
inline constexpr unsigned IDS_PLAYER_SEEK_TIP = 6584;      // the time text
inline constexpr unsigned IDS_PLAYER_NO_CONNECTIONS = 6591;
inline constexpr unsigned IDS_PLAYER_STREAM_CANCELLED = 6596;
inline constexpr unsigned IDS_PLAYER_WINDOW_TITLE = 14234;
