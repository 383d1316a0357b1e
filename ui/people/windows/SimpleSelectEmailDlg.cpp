/*
 * Lets the user pick email entries out of the imported address books and hands them back through
 * the caller's map. OnInitDialog imports the entries into m_entries, sorts them by name and makes
 * one row each, with the name in column 0 and the address in column 1. Choose goes the other way:
 * it reads the address out of a row and copies the matching entry to m_result. OK does this for
 * the selected rows, a double click for the clicked row alone, and Cancel leaves the map
 * untouched.
 */
#include "ui/people/windows/SimpleSelectEmailDlg.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/AddressBookImport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

constexpr int kNameColumnWidth = 200;

int SimpleSelectEmailTemplate()
{
    // The static's initialiser runs on the first call only, so the template is registered once
    // however many dialogs are made, and before the base class constructor gets its id.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CSimpleSelectEmailDlg;
        RegisterDialogTemplate(
            {D::kTemplateId,
             "Email Invites",
             290,
             170,
             {
                 {IDC_STATIC, K::Static,
                  "The following email addresses were found on this computer.  Select one and click OK.", 7, 4, 276, 18},
                 {D::IDC_ADDRESSES, K::Custom, "", 7, 24, 276, 120},
                 {IDOK, K::OwnerDrawButton, "&OK", 169, 150, 55, 14},
                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 228, 150, 55, 14},
             }});
        return true;
    }();
    (void)registered;
    return CSimpleSelectEmailDlg::kTemplateId;
}

} // namespace

CSimpleSelectEmailDlg::CSimpleSelectEmailDlg(QWidget* parent, std::map<std::string, EmailListEntry>& result,
                                             CLiveOption* settings)
    : CVadroDlg(SimpleSelectEmailTemplate(), parent, IDS_SELECT_EMAIL_BANNER, IDB_ACCESS_BANNER), m_result(result),
      m_settings(settings)
{
    OnCommandId(IDOK, [this] {
        std::vector<int> rows;
        // With no row selected the loop does nothing, and the dialog still closes as accepted.
        Addresses()->GetSelectedItems(rows);
        for (const int row : rows)
            Choose(row);
        accept();
    });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

QWidget* CSimpleSelectEmailDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_ADDRESSES)
        return new CVadroListCtrl(Theme());
    return CVadroDlg::CreateDlgItem(item);
}

CVadroListCtrl* CSimpleSelectEmailDlg::Addresses() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, IDC_ADDRESSES));
}

void CSimpleSelectEmailDlg::Choose(int row)
{
    // The address text is also the key into m_entries. at() throws for a key that is missing, so
    // the column must show the address exactly as the import keyed it.
    const std::string address = Addresses()->topLevelItem(row)->text(1).toStdString();
    // An entry already in the caller's map under this address is replaced; the others stay.
    m_result.insert_or_assign(address, m_entries.at(address));
}

bool CSimpleSelectEmailDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    CVadroListCtrl* const list = Addresses();
    list->setColumnCount(2);
    list->setHeaderLabels({LoadResourceText(IDS_EMAIL_NAME_COLUMN), LoadResourceText(IDS_EMAIL_ADDRESS_COLUMN)});
    list->setRootIsDecorated(false);
    list->SetMultiSelect(true);
    list->header()->resizeSection(0, kNameColumnWidth);
    // The address column fills what the name column and a vertical scroll bar leave: a viewport of
    // 420 with a bar of 16 gives 420 - 200 - 16 - 1 = 203.
    list->header()->resizeSection(1, list->viewport()->width() - kNameColumnWidth -
                                         list->verticalScrollBar()->sizeHint().width() - 1);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list](QTreeWidgetItem* item) {
        Choose(list->indexOfTopLevelItem(item));
        accept();
    });

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = ImportAddressBooks(m_entries, m_settings);
    // The normal cursor comes back before the notice below can open.
    QApplication::restoreOverrideCursor();
    if (!found) {
        (void)AskPrompt({IDS_NO_ADDRESS_BOOK, {}, "MissingWAB", PromptKind::Notice});
        // Without address books the dialog stays open with an empty list.
        return true;
    }
    // The pointers lead into m_entries, which must not change until the rows are made.
    std::vector<const EmailListEntry*> sorted;
    for (const auto& [key, entry] : m_entries)
        sorted.push_back(&entry);
    // Names that differ only in case compare equal, and the stable sort then keeps them in the
    // map's key order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const EmailListEntry* a, const EmailListEntry* b) {
        return QString::fromStdString(a->name).compare(QString::fromStdString(b->name), Qt::CaseInsensitive) < 0;
    });
    // Giving the list as parent appends the row and makes the list its owner.
    for (const EmailListEntry* entry : sorted)
        new QTreeWidgetItem(list, {QString::fromStdString(entry->name), QString::fromStdString(entry->address)});
    list->SelectItem(0);
    return true;
}
