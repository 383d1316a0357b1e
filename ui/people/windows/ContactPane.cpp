#include "ui/people/windows/ContactPane.h"

#include "ui/controls/UiEvents.h"

namespace {

// 59671 and 59672 are the rows of the user's own status and header; until
// they exist their entries take no room.
std::vector<LayoutEntry> ContactPaneTable()
{
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_REST, CContactPane::kTitleId, 0},
        {LAYOUT_FIT, CContactPane::kAddId, 0},
        {LAYOUT_FIT, CContactPane::kMoreId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_FIT, 59671, 0},
        {LAYOUT_FIT, 59672, 0},
        {LAYOUT_REST, CContactPane::kTreeId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

} // namespace

CContactPane::CContactPane(QWidget* parent)
    : CTitledTreePane(ContactPaneTable(), {kTitleId, kAddId, kMoreId, kTreeId}, "Contacts", EV_UI_CONTACTS_ADD,
                      EV_UI_CONTACTS_MORE, parent)
{
}
