#pragma once

#include "ui/controls/MenuResource.h"

// The main container pane's context menus as menu resources: the menus of a
// selection of one's own files (pictures only or any media, in an ordinary
// album or in an album of downloaded files), of others' files, and of the
// thumbnail view's background.
class CContainerMenuTable {
public:
    // Menu ids.
    static constexpr int kOwnPictures = 14005;
    static constexpr int kOwnMedia = 14254;
    static constexpr int kDownloadedPictures = 14026;
    static constexpr int kDownloadedMedia = 14255;
    static constexpr int kOthersPictures = 7117;
    static constexpr int kOthersMedia = 14257;
    static constexpr int kBackground = 14381;

    // Commands of the selection menus.
    static constexpr int kPlayFile = 10403;
    static constexpr int kPreviewFile = 2104;
    static constexpr int kSelectAll = 10319;
    static constexpr int kTwinspot = 10090;
    static constexpr int kEdit = 10248;
    static constexpr int kRotateLeft = 10229;
    static constexpr int kRotateRight = 10230;
    static constexpr int kCopyToAlbum = 10033;
    static constexpr int kCopyToFolder = 10034;
    static constexpr int kMoveToAlbum = 10037;
    static constexpr int kMoveToFolder = 10038;
    static constexpr int kRemoveFromAlbum = 2103;
    static constexpr int kDeleteFromDisk = 10053;
    static constexpr int kProperties = 10020;
    static constexpr int kDownload = 10025;
    static constexpr int kChatWithOwner = 10021;
    static constexpr int kCommentOnFile = 10209;
    static constexpr int kAddOwnerToContacts = 10136;
    // Commands of the background menu: sort keys 1 to 5, thumbnail styles
    // 1 to 4 and 6, and adding files to the shown album.
    static constexpr int kSortCommands[5] = {2019, 2017, 2020, 10378, 2018};
    static constexpr int kStyleCommands[5] = {2101, 2100, 2098, 2099, 10389};
    static constexpr int kStyles[5] = {1, 2, 3, 4, 6};
    static constexpr int kAddFiles = 10390;

    // Registers the seven menus; again does no harm.
    static void RegisterMenus();
    static const MenuTemplate& Menu(int id);
};
