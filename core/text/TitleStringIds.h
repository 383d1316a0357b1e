#pragma once

// Titles the windows show by id: the side panes' titles and their add
// button, the account chooser's title, and the names and texts of the sample
// watermarks (ids of the string table, kept apart from StringIds.h so that
// adding one rebuilds only their users).
inline constexpr unsigned IDS_ALBUMS_TITLE = 8035;    // the album pane's title
inline constexpr unsigned IDS_CONTACTS_TITLE = 8109;  // the contact pane's title
inline constexpr unsigned IDS_PANE_ADD_BUTTON = 8006; // both panes' add button
inline constexpr unsigned IDS_ACCOUNTS_BANNER = 6176;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_1 = 6466;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_2 = 6467;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_3 = 6470;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_TEXT_1 = 6471;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_TEXT_2 = 6472;
inline constexpr unsigned IDS_SAMPLE_WATERMARK_TEXT_3 = 6473;
