/*
 * Builds the container's menus as templates and keeps them in one map by menu id. OwnMenu,
 * OthersMenu and BackgroundMenu put the items together, with flags choosing what a kind of file
 * offers. RegisterMenus and Menu both read that map, so a change in a builder reaches the
 * registered menus and the looked-up ones alike.
 */
#include "app/ContainerMenuTable.h"

#include "core/text/StringIds.h"

#include <map>
#include <vector>

namespace {

using C = CContainerMenuTable;

// Builds the submenus that the menus of one's own files share: Copy, Move and Remove, or just Copy
// and Remove when move is false.
std::vector<MenuItemTemplate> CopyMoveRemove(bool move)
{
    std::vector<MenuItemTemplate> items{
        MenuPopup("&Copy Selected", {MenuItem("to &Album...", C::kCopyToAlbum, IDS_COPY_TO_ALBUM_STATUS),
                                     MenuItem("to &Disk Folder...", C::kCopyToFolder, IDS_COPY_TO_FOLDER_STATUS)})};
    // Files received from others stay in the album that received them.
    if (move) {
        items.push_back(
            MenuPopup("&Move Selected", {MenuItem("to &Album...", C::kMoveToAlbum, IDS_MOVE_TO_ALBUM_STATUS),
                                         MenuItem("to &Disk Folder...", C::kMoveToFolder, IDS_MOVE_TO_FOLDER_STATUS)}));
    }
    items.push_back(MenuPopup("&Remove Selected", {MenuItem("from &Album", C::kRemoveFromAlbum),
                                                   MenuItem("from &Disk Folder", C::kDeleteFromDisk)}));
    return items;
}

// A menu of one's own files: pictures can be edited and turned.
MenuTemplate OwnMenu(int id, bool pictures, bool move)
{
    std::vector<MenuItemTemplate> items;
    // Play is for media only, Edit and Rotate for pictures only; Preview is in both.
    if (!pictures)
        items.push_back(MenuItem("P&lay File", C::kPlayFile));
    items.push_back(MenuItem("&Preview File", C::kPreviewFile));
    if (pictures) {
        items.push_back(MenuItem("&Edit", C::kEdit));
        items.push_back(
            MenuPopup("R&otate", {MenuItem("&Left\tL", C::kRotateLeft), MenuItem("&Right\tR", C::kRotateRight)}));
    }
    items.push_back(MenuSeparator());
    // The returned vector lives until the loop ends, so its items can be moved out instead of
    // copied.
    for (MenuItemTemplate& item : CopyMoveRemove(move))
        items.push_back(std::move(item));
    items.push_back(MenuSeparator());
    items.push_back(MenuItem("&Twinspot\tA", C::kTwinspot));
    items.push_back(MenuItem("Select &All\tCtrl+A", C::kSelectAll));
    items.push_back(MenuSeparator());
    items.push_back(MenuItem("File &Properties...", C::kProperties));
    return {id, {MenuPopup("Files", std::move(items))}};
}

// A menu of other members' files: it has no editing, copying or removing, but offers the download
// and the ways to reach the owner.
MenuTemplate OthersMenu(int id, bool pictures)
{
    std::vector<MenuItemTemplate> items;
    if (!pictures)
        items.push_back(MenuItem("P&lay File", C::kPlayFile));
    // The elements of a braced list are const, so each is taken by value to have a copy that can
    // be moved from.
    for (MenuItemTemplate item :
         {MenuItem("&Preview File", C::kPreviewFile), MenuSeparator(),
          MenuItem("&Download Selected File(s)", C::kDownload), MenuSeparator(),
          MenuItem("&Chat with File Owner...", C::kChatWithOwner), MenuItem("Com&ment on File...", C::kCommentOnFile),
          MenuItem("Add File Owner to Contact List", C::kAddOwnerToContacts), MenuSeparator(),
          MenuItem("&Twinspot\tA", C::kTwinspot), MenuItem("Select &All\tCtrl+A", C::kSelectAll), MenuSeparator(),
          MenuItem("File &Properties...", C::kProperties)})
        items.push_back(std::move(item));
    return {id, {MenuPopup("Files", std::move(items))}};
}

MenuTemplate BackgroundMenu()
{
    // Sort and thumbnail commands are taken by position, so the order of both arrays decides what
    // a label does: kSortCommands[1] must sort by date and kStyleCommands[4] must show details.
    return {C::kBackground,
            {MenuPopup(
                "View",
                {MenuPopup("&Sort By", {MenuItem("&Name", C::kSortCommands[0]), MenuItem("&Date", C::kSortCommands[1]),
                                        MenuItem("&Size", C::kSortCommands[2]), MenuItem("&Type", C::kSortCommands[3]),
                                        MenuItem("D&escription", C::kSortCommands[4])}),
                 MenuPopup("&Thumbnails",
                           {MenuItem("&Small", C::kStyleCommands[0]), MenuItem("&Medium", C::kStyleCommands[1]),
                            MenuItem("&Large", C::kStyleCommands[2]), MenuItem("L&argest", C::kStyleCommands[3]),
                            MenuItem("&Details", C::kStyleCommands[4])}),
                 MenuItem("Select &All\tCtrl+A", C::kSelectAll), MenuSeparator(),
                 MenuItem("&Add Files to this Album...", C::kAddFiles)})}};
}

const std::map<int, MenuTemplate>& Menus()
{
    // Built on the first call and not changed afterwards. Each key repeats the id inside its
    // template, so a lookup and the registered menu agree.
    static const std::map<int, MenuTemplate> menus{
        {C::kOwnPictures, OwnMenu(C::kOwnPictures, true, true)},
        {C::kOwnMedia, OwnMenu(C::kOwnMedia, false, true)},
        {C::kDownloadedPictures, OwnMenu(C::kDownloadedPictures, true, false)},
        {C::kDownloadedMedia, OwnMenu(C::kDownloadedMedia, false, false)},
        {C::kOthersPictures, OthersMenu(C::kOthersPictures, true)},
        {C::kOthersMedia, OthersMenu(C::kOthersMedia, false)},
        {C::kBackground, BackgroundMenu()},
    };
    return menus;
}

} // namespace

void CContainerMenuTable::RegisterMenus()
{
    for (const auto& [id, menu] : Menus())
        RegisterMenuResource(menu);
}

const MenuTemplate& CContainerMenuTable::Menu(int id)
{
    // The id must be one of the keys in Menus(); for another, at() throws std::out_of_range. The
    // reference stays valid because the map is static.
    return Menus().at(id);
}
