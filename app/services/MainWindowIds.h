#pragma once

// Control ids of the main window's panes and of the children that the layout
// tables place; the album, contact and search panes name their neighbours by
// these ids.
inline constexpr int IDC_MAIN_PANE = 59649;
inline constexpr int IDC_ACTIVITY_PANE = 59650;

// Children of the main pane.
inline constexpr int IDC_ALBUM_PANE = 59708;
inline constexpr int IDC_CONTACT_PANE = 59709;
inline constexpr int IDC_ALBUM_CONTAINER = 59711;
inline constexpr int IDC_CONTACT_CONTAINER = 59712;
inline constexpr int IDC_WORKSPACE_PANE = 59714;
inline constexpr int IDC_ALBUM_SIZER_BAR = 59715;
inline constexpr int IDC_CONTACT_SIZER_BAR = 59716;

// Children of the workspace pane.
inline constexpr int IDC_WORKSPACE_TITLE = 59660;
inline constexpr int IDC_MAIN_CONTAINER_PANE = 59661;
inline constexpr int IDC_SEARCH_PANE = 59662;
inline constexpr int IDC_SEARCH_BUTTON = 59663;
inline constexpr int IDC_SHARE_BUTTON = 59664;
inline constexpr int IDC_SETTINGS_BUTTON = 59665;
inline constexpr int IDC_TWINSPOT_BUTTON = 59666;
inline constexpr int IDC_DOWNLOAD_BUTTON = 59667;
inline constexpr int IDC_FILTER_BUTTON = 59668;
