#pragma once

#include "ui/controls/TitledTreePane.h"

#include <string>

class CT_AlbumInfo;

// The album pane at the left of the main window: its title row ("add" fires
// UI_ALBUMS_ADD, "more" UI_ALBUMS_MORE) and the album tree, empty until the
// albums are listed there.
class CAlbumPane : public CTitledTreePane {
public:
    static constexpr int kTitleId = 59688;
    static constexpr int kAddId = 59689;
    static constexpr int kMoreId = 59690;
    static constexpr int kTreeId = 59692;

    explicit CAlbumPane(QWidget* parent = nullptr);

    // The record of the album selected in the tree, or null.
    const CT_AlbumInfo* GetSelectedAlbumRecord() const;
    // The album a share acts on; empty when none is chosen.
    void GetShareAlbumGuid(std::string& guid) const;
};
