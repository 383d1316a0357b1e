/*
 * Picks the context menu for the kind of file and view, numbers the "Edit With" entries and
 * decides whether a chat may open. The functions keep no state.
 */
#include "ui/account/viewers/ViewerMenuChoice.h"

#include "core/text/StringIds.h"
#include "ui/account/viewers/ViewerCommandIds.h"

#include <algorithm>
#include <cstddef>

int ViewerMenuId(bool local, bool fullScreen, bool picture)
{
    using namespace ViewerMenu;
    if (local) {
        if (fullScreen)
            return picture ? kFullScreenLocal : kFullScreenLocalMedia;
        return picture ? kLocal : kLocalMedia;
    }
    if (fullScreen)
        return picture ? kFullScreenRemote : kFullScreenRemoteMedia;
    return picture ? kRemote : kRemoteMedia;
}

std::vector<ViewerEditorEntry> EditWithEntries(const std::vector<std::string>& editorNames)
{
    std::vector<ViewerEditorEntry> entries;
    for (std::size_t i = 0; i < editorNames.size(); ++i)
        entries.push_back({0, editorNames[i], static_cast<int>(i)});
    // Sorting comes before numbering, so a command id is a position in the sorted list while
    // editor keeps the original index. The names B, C, A become C, B, A, and kFirstEditor then
    // stands for editor 1. Equal names keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ViewerEditorEntry& a, const ViewerEditorEntry& b) { return a.name > b.name; });
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].command = ViewerCmd::kFirstEditor + static_cast<int>(i);
    return entries;
}

bool ServesEditWith(bool local, bool picture)
{
    return local && picture;
}

unsigned ChatRefusal(bool selfUnavailable, bool ownerBlocked)
{
    if (selfUnavailable)
        return IDS_CHAT_NEEDS_AVAILABLE;
    if (ownerBlocked)
        return IDS_CONTACT_IGNORED_NO_CHAT;
    return 0;
}
