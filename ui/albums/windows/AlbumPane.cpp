#include "ui/albums/windows/AlbumPane.h"

#include "ui/controls/UiEvents.h"

namespace {

std::vector<LayoutEntry> AlbumPaneTable()
{
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_REST, CAlbumPane::kTitleId, 0},
        {LAYOUT_FIT, CAlbumPane::kAddId, 0},
        {LAYOUT_FIT, CAlbumPane::kMoreId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_REST, CAlbumPane::kTreeId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

} // namespace

CAlbumPane::CAlbumPane(QWidget* parent)
    : CTitledTreePane(AlbumPaneTable(), {kTitleId, kAddId, kMoreId, kTreeId}, "Albums", EV_UI_ALBUMS_ADD,
                      EV_UI_ALBUMS_MORE, parent)
{
}

// The tree holds no albums yet, so nothing is ever selected.
const CT_AlbumInfo* CAlbumPane::GetSelectedAlbumRecord() const
{
    return nullptr;
}

void CAlbumPane::GetShareAlbumGuid(std::string& guid) const
{
    guid.clear();
}
