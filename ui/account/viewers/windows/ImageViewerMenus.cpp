/*
 * Builds the image viewer's context menus as data and hands them to the menu resource registry. A
 * row of integers describes a menu: positive command ids become single entries, while 0 and the
 * negative codes stand for separators and shared submenus. Menu() walks a row, gets the entries
 * from Item(), GoTo(), Rotate() and Zoom(), and wraps them into a template.
 * RegisterImageViewerMenus() holds the rows and passes the finished templates on.
 */
#include "ui/account/viewers/windows/ImageViewerMenus.h"

#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/ViewerMenuChoice.h"
#include "ui/controls/MenuResource.h"

#include <utility>
#include <vector>

namespace {

namespace C = ViewerCmd;
using Items = std::vector<MenuItemTemplate>;

// Submenus are built afresh on each call, so every menu owns its own copy. The text after the tab
// is part of the label; no key is bound here, so a changed shortcut has to be changed in the key
// handling as well.
MenuItemTemplate GoTo()
{
    return MenuPopup("&Go To...", {MenuItem("&First\tHome", C::kFirst), MenuItem("&Previous\tPgUp", C::kPrevious),
                                   MenuItem("&Next\tPgDn", C::kNext), MenuItem("&Last\tEnd", C::kLast)});
}

MenuItemTemplate Rotate()
{
    return MenuPopup("&Rotate...", {MenuItem("&Left\tL", C::kRotateLeft), MenuItem("&Right\tR", C::kRotateRight)});
}

MenuItemTemplate Zoom()
{
    return MenuPopup("&Zoom...", {MenuItem("&1:1\t1", C::kActualSize), MenuItem("&Best Fit\tF", C::kBestFit),
                                  MenuItem("Zoom &In\t+", C::kZoomIn), MenuItem("Zoom &Out\t-", C::kZoomOut)});
}

MenuItemTemplate Item(int command)
{
    // The label of a command is the same in whichever menu it appears. A command without a case
    // here falls through to the default and turns into a separator, so a new id in a row needs a
    // case too.
    switch (command) {
    case C::kFullScreen: return MenuItem("View F&ull Screen\tF11", command);
    case C::kViewThumbnails: return MenuItem("View &Thumbnails\tEsc", command);
    case C::kFindAlike: return MenuItem("&Twinspot\tA", command);
    case C::kEdit: return MenuItem("&Edit", command);
    case C::kToggleWatermark: return MenuItem("Show &Watermark\tW", command);
    case C::kProperties: return MenuItem("File &Properties...\tEnter", command);
    case C::kPlay: return MenuItem("&Play\tP", command);
    case C::kExitFullScreen: return MenuItem("E&xit Full Screen\tF11", command);
    case C::kDownload: return MenuItem("&Download File", command);
    case C::kChatWithOwner: return MenuItem("&Chat with File Owner...", command);
    case C::kComment: return MenuItem("Com&ment on File...", command);
    default: return MenuSeparator();
    }
}

// A menu's items from a row of ids: 0 a separator, -1 "Go To", -2 "Rotate",
// -3 "Zoom".
MenuTemplate Menu(int id, const char* name, std::vector<int> row)
{
    // The row {kExitFullScreen, 0, -1, 0, kProperties} gives five entries: the command, a
    // separator, the "Go To" popup with its four commands, a separator and the properties command.
    // They end up inside one outer popup, which is the template's only top-level entry.
    Items items;
    for (const int entry : row) {
        if (entry == -1)
            items.push_back(GoTo());
        else if (entry == -2)
            items.push_back(Rotate());
        else if (entry == -3)
            items.push_back(Zoom());
        else
            items.push_back(Item(entry));
    }
    return {id, {MenuPopup(name, std::move(items))}};
}

} // namespace

void RegisterImageViewerMenus()
{
    // The initialiser of a function-local static runs on the first call only, so later calls
    // register nothing again.
    static const bool registered = [] {
        using namespace ViewerMenu;
        // These constants hide the functions GoTo inside this lambda, so the rows below carry
        // plain codes; Menu() turns them into submenus.
        constexpr int GoTo = -1, Rot = -2, Zm = -3;
        // Media rows leave out Rotate and Zoom, and remote rows offer download, chat and comment
        // in place of Edit and the watermark. The loop variable is a non-const reference so that
        // each template can be moved out of the temporary list.
        for (MenuTemplate& menu : std::vector<MenuTemplate>{
                 Menu(kLocal, "viewpop_local",
                      {C::kFullScreen, C::kViewThumbnails, 0, C::kFindAlike, C::kEdit, 0, GoTo, Rot, Zm,
                       C::kToggleWatermark, 0, C::kProperties}),
                 Menu(kLocalMedia, "viewpop_local_media",
                      {C::kPlay, C::kFullScreen, C::kViewThumbnails, 0, GoTo, 0, C::kProperties}),
                 Menu(kFullScreenLocal, "viewpop_fullscreen_local",
                      {C::kExitFullScreen, 0, C::kEdit, 0, GoTo, Rot, Zm, C::kToggleWatermark, 0, C::kProperties}),
                 Menu(kFullScreenLocalMedia, "viewpop_fullscreen_local",
                      {C::kExitFullScreen, 0, GoTo, 0, C::kProperties}),
                 Menu(kRemote, "viewpop_remote",
                      {C::kFullScreen, C::kViewThumbnails, 0, C::kFindAlike, C::kDownload, 0, GoTo, Rot, Zm, 0,
                       C::kChatWithOwner, C::kComment, 0, C::kProperties}),
                 Menu(kRemoteMedia, "viewpop_remote_media",
                      {C::kPlay, C::kFullScreen, C::kViewThumbnails, 0, C::kDownload, 0, GoTo, 0, C::kChatWithOwner,
                       C::kComment, 0, C::kProperties}),
                 Menu(kFullScreenRemote, "viewpop_fullscreen_remote",
                      {C::kExitFullScreen, 0, C::kDownload, 0, GoTo, Rot, Zm, 0, C::kChatWithOwner, C::kComment, 0,
                       C::kProperties}),
                 Menu(kFullScreenRemoteMedia, "viewpop_fullscreen_remote",
                      {C::kExitFullScreen, 0, C::kDownload, 0, GoTo, 0, C::kChatWithOwner, C::kComment, 0,
                       C::kProperties}),
             })
            RegisterMenuResource(std::move(menu));
        return true;
    }();
    (void)registered;
}
