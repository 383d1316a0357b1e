/*
 * Shows the contacts the member ignores and takes some or all of them off that list. The dialog's
 * layout is registered before the base constructor receives its id, CreateDlgItem supplies the
 * list and the group frame, and OnInitDialog sets up the columns and fills them from the database.
 * Each row carries its contact's GUID, and removal deletes the database record first and the row
 * only if that worked. Clear All empties the table and then reads it again, so the rows follow
 * what is stored.
 */
#include "ui/people/windows/BlockedDlg.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/text/ContactStringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/people/BlockedContactObject.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/VadroListCtrl.h"

#include <QScrollBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kBlockedGroup = 4085;
constexpr int kBlockedBanner = 16046;
// The GUID is kept on column 0 of the row, since the display name shown there cannot lead back to
// the database record.
constexpr int kUserGuidRole = Qt::UserRole;

// Called while the base class's arguments are evaluated, which puts the registration ahead of the
// CVadroDlg constructor that looks for the id.
int BlockedTemplate()
{
    static std::once_flag registered;
    // The registration runs for the first dialog only; later ones just get the id back.
    std::call_once(registered, [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CBlockedDlg::kTemplateId, "Contacts", 259, 206,
             {
                 {kBlockedGroup, K::Custom, "", 7, 4, 245, 176, 0},
                 {IDC_STATIC, K::Static,
                  "These people are currently ignored - their files will not appear in search results, they cannot "
                  "chat with you, and they cannot invite you to view their albums.",
                  14, 12, 231, 26, 0},
                 {CBlockedDlg::kList, K::Custom, "", 14, 42, 231, 132, 0},
                 {CBlockedDlg::kRemoveSelected, K::OwnerDrawButton, "&Remove Selected", 7, 186, 94, 14, 0},
                 {CBlockedDlg::kClearAll, K::OwnerDrawButton, "Clear &All", 106, 186, 60, 14, 0},
                 {IDOK, K::OwnerDrawButton, "&OK", 202, 186, 50, 14, 0},
             }});
    });
    return CBlockedDlg::kTemplateId;
}

} // namespace

CBlockedDlg::CBlockedDlg(QWidget* parent)
    : CVadroDlg(BlockedTemplate(), parent, IDS_BLOCKED_BANNER, kBlockedBanner)
{
    OnCommandId(kRemoveSelected, [this] { RemoveSelected(); });
    OnCommandId(kClearAll, [this] { ClearAll(); });
    OnCommandId(IDOK, [this] { accept(); });
}

// Defined here because the header only forward-declares CSelfManagedCollection, and unique_ptr
// needs the complete type to delete it.
CBlockedDlg::~CBlockedDlg() = default;

QWidget* CBlockedDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kList)
        return new CVadroListCtrl(Theme());
    if (item.id == kBlockedGroup)
        return MakeGroupFrame(QString());
    return CVadroDlg::CreateDlgItem(item);
}

bool CBlockedDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The cast holds because CreateDlgItem makes a CVadroListCtrl for this id.
    m_list = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->SetMultiSelect(true);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({LoadResourceText(IDS_BLOCKED_ALIAS_COLUMN), LoadResourceText(IDS_BLOCKED_DATE_COLUMN)});
    // The sortable header replaces the list's own: the widths go on it.
    m_list->InitSortHeader();
    m_list->setColumnWidth(0, 150);
    // The date column gets what the name column's 150 pixels, one spare pixel and a vertical
    // scroll bar leave, but at least 60. A viewport of 380 with a scroll bar of 17 gives 380 - 17
    // - 151 = 212.
    m_list->setColumnWidth(1, std::max(60, m_list->viewport()->width() -
                                               m_list->verticalScrollBar()->sizeHint().width() - 151));
    Fill();
    if (m_list->topLevelItemCount() > 0)
        m_list->SelectItem(0);
    return true;
}

// The table is read into a new collection before anything shown is touched, so a failed read
// leaves the present rows and m_blocked as they are.
void CBlockedDlg::Fill()
{
    std::unique_ptr<CSelfManagedCollection> blocked(CSelfManagedCollection::Create());
    if (!blocked || !DB_GetAllBlockedContacts(blocked.get()))
        return;
    m_list->clear();
    m_blocked = std::move(blocked);
    std::vector<CLiveObject*> objects;
    m_blocked->GetObjects(objects);
    for (CLiveObject* object : objects) {
        // An object without a table record gets no row, yet its reference is released below like
        // the others.
        if (const CT_BlockedContacts* const record =
                static_cast<CBlockedContactObject*>(object)->GetTableRecord()) {
            const std::string guid = record->UserGUID.GetValue();
            std::string date;
            // If the text cannot be formatted the date column stays blank.
            if (!LoadFormatString(date, IDS_BLOCKED_DATE, FormatDateForDisplay(record->DateBlocked.GetValue()).c_str()))
                date.clear();
            auto* const row = new QTreeWidgetItem(
                QStringList{QString::fromStdString(GetContactDisplayName(guid)), QString::fromStdString(date)});
            row->setData(0, kUserGuidRole, QString::fromStdString(guid));
            m_list->addTopLevelItem(row);
        }
        object->Release();
    }
}

void CBlockedDlg::RemoveSelected()
{
    std::vector<int> selected;
    m_list->GetSelectedItems(selected);
    std::sort(selected.begin(), selected.end());
    // The highest row removed and how many went with it.
    int lastRemoved = -1;
    // With rows 2 and 4 of six removed, lastRemoved is 4 and removed is 2, so row 2 is selected,
    // which is the former row 3. Removing only row 0 gives -1, raised to 0.
    int removed = 0;
    // From the last, so that the indices before stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const std::string guid = m_list->topLevelItem(*it)->data(0, kUserGuidRole).toString().toStdString();
        // A contact that fails either test keeps its row and is not counted.
        if (DB_IsBlockedContactCached(guid) != 0 && DB_DeleteBlockedContact(guid)) {
            delete m_list->takeTopLevelItem(*it);
            // The walk goes downwards, so the first row removed is the highest and later ones must
            // not overwrite it.
            if (lastRemoved < 0)
                lastRemoved = *it;
            ++removed;
        }
    }
    m_list->viewport()->update();
    // The row just before the place the last removed row had, the others
    // above it gone, as the list stands now.
    if (removed > 0 && m_list->topLevelItemCount() > 0)
        m_list->SelectItem(std::max(lastRemoved - removed, 0));
}

void CBlockedDlg::ClearAll()
{
    DB_DeleteAllBlockedContacts();
    m_list->clear();
    Fill();
}
