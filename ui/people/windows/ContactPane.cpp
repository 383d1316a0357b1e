#include "ui/people/windows/ContactPane.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/UiEvents.h"

#include <string>

namespace {

// 59671 is the row of the user's own status; until it exists its entry
// takes no room.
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
        {LAYOUT_FIT, CContactPane::kInboxHeaderId, 0},
        {LAYOUT_REST, CContactPane::kTreeId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

} // namespace

CContactPane::CContactPane(QWidget* parent)
    : CTitledTreePane(ContactPaneTable(), {kTitleId, kAddId, kMoreId, kTreeId}, "Contacts", EV_UI_CONTACTS_ADD,
                      EV_UI_CONTACTS_MORE, parent),
      m_inboxHeader(new CHeaderInfoCtrl(this))
{
    SetDlgCtrlID(*m_inboxHeader, kInboxHeaderId);
    m_inboxHeader->SetTitle(IDS_INBOX_HEADER_TITLE);
    RefreshInboxHeader(0);
    connect(m_inboxHeader, &CHeaderInfoCtrl::LinkClicked, this, [this] {
        if (m_openInbox)
            m_openInbox(this);
    });
}

void CContactPane::RefreshInboxHeader(int unread)
{
    std::string text;
    const bool any = unread > 0 && LoadFormatString(text, IDS_INBOX_UNREAD_COUNT, static_cast<unsigned>(unread));
    if (!any)
        text = LoadStringResource(IDS_INBOX_NONE_UNREAD).value_or(std::string());
    m_inboxHeader->SetLinkText(text);
    m_inboxHeader->SetIcon(LoadMaskedPixmap(any ? QStringLiteral(":/icons/6106.png") : QStringLiteral(":/icons/14127.png")));
}
