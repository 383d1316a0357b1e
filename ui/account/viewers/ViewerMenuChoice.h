#pragma once

#include <string>
#include <vector>

// Which of the viewer's eight context menus shows, and what it offers.

namespace ViewerMenu {
inline constexpr int kLocal = 14021;
inline constexpr int kLocalMedia = 14251;
inline constexpr int kFullScreenLocal = 14206;
inline constexpr int kFullScreenLocalMedia = 14259;
inline constexpr int kRemote = 14024;
inline constexpr int kRemoteMedia = 14252;
inline constexpr int kFullScreenRemote = 14207;
inline constexpr int kFullScreenRemoteMedia = 14260;
} // namespace ViewerMenu

// The menu for a local file or another member's, in the normal or the
// full-screen view, with a picture shown or an information card.
int ViewerMenuId(bool local, bool fullScreen, bool picture);

// One entry of the "Edit With" submenu: its command and the index of the
// editor in the list it came from.
struct ViewerEditorEntry {
    int command = 0;
    std::string name;
    int editor = 0;
};
// The editors in descending name order, numbered from the first editor id.
std::vector<ViewerEditorEntry> EditWithEntries(const std::vector<std::string>& editorNames);
// An "Edit With" entry is carried out only for a local picture.
bool ServesEditWith(bool local, bool picture);

// The text that refuses a chat with a file's owner (0: the chat may open):
// this user unavailable, or the owner ignored.
unsigned ChatRefusal(bool selfUnavailable, bool ownerBlocked);
