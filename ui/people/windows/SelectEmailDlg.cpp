/*
 * Lets the member gather invitation recipients from address books, stored addresses and typed
 * ones. m_entries holds the known entries under their guid, or under their address when they have
 * none, and the rows of both lists carry just that key. Handlers go from a selected row to its key
 * and from there to the entry, so an entry must be in m_entries before a row is made for it. The
 * caller's map is written in OnOK alone, which leaves it untouched on cancel.
 */
#include "ui/people/windows/SelectEmailDlg.h"

#include "core/text/StringIds.h"
#include "database/people/PeopleFunctions.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/AddressBookImport.h"
#include "ui/people/EmailAddress.h"
#include "ui/people/StoredEmailAddresses.h"
#include "ui/people/windows/EditEmailDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// The item data slot of column 0 in which AppendRow stores a row's key and KeyOf finds it.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTypedLimit = 80;
constexpr int kIntoRecipientsIcon = 14222;
constexpr int kOutOfRecipientsIcon = 14221;
constexpr int kButtonIconSize = 16;

// Registers the template on the first call and returns its id, in time for the CVadroDlg base that
// is built from it. The two frames are Custom items whose text becomes the frame's title in
// CreateDlgItem.
int SelectEmailTemplate()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CSelectEmailDlg;
        RegisterDialogTemplate(
            {D::kTemplateId,
             "Share",
             346,
             296,
             {
                 {4085, K::Custom, "Send email invites to selected addresses", 7, 4, 332, 150},
                 {IDC_STATIC, K::Static, "Enter Email Address:", 14, 18, 74, 9},
                 {D::IDC_TYPED, K::Edit, "", 90, 16, 122, 12},
                 {D::IDC_ADD_TYPED, K::OwnerDrawButton, "Add To 'Recipients'", 216, 15, 116, 14},
                 {D::IDC_ADDRESSES, K::Custom, "", 14, 34, 198, 112},
                 {D::IDC_NEW, K::OwnerDrawButton, "&New Contact...", 216, 34, 116, 14},
                 {D::IDC_EDIT, K::OwnerDrawButton, "&Edit...", 216, 52, 116, 14},
                 {D::IDC_DELETE, K::OwnerDrawButton, "&Delete", 216, 70, 116, 14},
                 {D::IDC_ADD_SELECTED, K::OwnerDrawButton, "&Add To 'Recipients'", 216, 132, 116, 14},
                 {4086, K::Custom, "Recipients", 7, 158, 332, 112},
                 {D::IDC_RECIPIENTS, K::Custom, "", 14, 170, 198, 94},
                 {D::IDC_REMOVE, K::OwnerDrawButton, "&Remove from 'Recipients'", 216, 170, 116, 14},
                 {IDOK, K::OwnerDrawButton, "&OK", 225, 276, 55, 14},
                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 284, 276, 55, 14},
             }});
        return true;
    }();
    (void)registered;
    return CSelectEmailDlg::kTemplateId;
}

std::string KeyOf(const QTreeWidgetItem& item)
{
    return item.data(0, kKeyRole).toString().toStdString();
}

// Full-row selection, the two columns each half the width, the sort header.
void SetUpList(CVadroListCtrl& list)
{
    list.setColumnCount(2);
    list.setHeaderLabels({LoadResourceText(IDS_EMAIL_NAME_COLUMN), LoadResourceText(IDS_EMAIL_ADDRESS_COLUMN)});
    list.setRootIsDecorated(false);
    list.SetMultiSelect(true);
    list.InitSortHeader();
    // Room for the vertical scroll bar is taken off first: a viewport of 316 with a bar of 16
    // gives the name column 150.
    list.header()->resizeSection(0, (list.viewport()->width() - list.verticalScrollBar()->sizeHint().width()) / 2);
}

} // namespace

// The result is kept by reference, so the caller's map must outlive the dialog.
CSelectEmailDlg::CSelectEmailDlg(QWidget* parent, std::map<std::string, EmailListEntry>& result, CLiveOption* settings)
    : CVadroDlg(SelectEmailTemplate(), parent, IDS_SELECT_EMAIL_BANNER, IDB_ACCESS_BANNER), m_result(result),
      m_settings(settings)
{
    OnCommandId(IDC_ADD_TYPED, [this] { OnAddTyped(); });
    OnCommandId(IDC_ADD_SELECTED, [this] { OnAddSelected(); });
    OnCommandId(IDC_REMOVE, [this] { OnRemove(); });
    OnCommandId(IDC_NEW, [this] { OnNew(); });
    OnCommandId(IDC_EDIT, [this] { OnEdit(); });
    OnCommandId(IDC_DELETE, [this] { OnDelete(); });
    OnCommandId(IDOK, [this] { OnOK(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

QWidget* CSelectEmailDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The lists are Custom items as well, so they have to be picked out by id before the test
    // below turns the remaining Custom items into group frames.
    if (item.id == IDC_ADDRESSES || item.id == IDC_RECIPIENTS)
        return new CVadroListCtrl(Theme());
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

CVadroListCtrl* CSelectEmailDlg::Addresses() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, IDC_ADDRESSES));
}

CVadroListCtrl* CSelectEmailDlg::Recipients() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, IDC_RECIPIENTS));
}

QLineEdit* CSelectEmailDlg::Typed() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_TYPED));
}

bool CSelectEmailDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    CVadroListCtrl* const addresses = Addresses();
    CVadroListCtrl* const recipients = Recipients();
    SetUpList(*addresses);
    SetUpList(*recipients);
    Typed()->setMaxLength(kTypedLimit);

    // Qt stacks override cursors, so this call needs exactly one restoreOverrideCursor once the
    // entries are read.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)ImportAddressBooks(m_entries, m_settings);
    // An address both in a book and stored is listed twice: the keys differ.
    (void)AddStoredEmailAddresses(m_entries);
    QApplication::restoreOverrideCursor();
    // Pointers into m_entries are enough for sorting, as a std::map does not move its elements and
    // nothing is inserted while they are in use.
    std::vector<const EmailListEntry*> sorted;
    for (const auto& [key, entry] : m_entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const EmailListEntry* a, const EmailListEntry* b) {
        // Stored entries, which have a guid, come before those from address books; within each
        // group the name decides, without regard to case. A stored "bob" thus stands above a
        // book's "Adam". Equal names keep the map's key order.
        if (a->guid.empty() != b->guid.empty())
            return !a->guid.empty();
        return QString::fromStdString(a->name).compare(QString::fromStdString(b->name), Qt::CaseInsensitive) < 0;
    });
    // The key is formed again by the rule m_entries is keyed by. If the two differed, the lookup
    // in AppendRow would throw.
    for (const EmailListEntry* entry : sorted)
        AppendRow(*addresses, entry->guid.empty() ? entry->address : entry->guid);
    addresses->SelectItem(0);
    // Arrows into and out of the recipients.
    for (const auto& [button, icon] : {std::pair{IDC_ADD_TYPED, kIntoRecipientsIcon},
                                       std::pair{IDC_ADD_SELECTED, kIntoRecipientsIcon},
                                       std::pair{IDC_REMOVE, kOutOfRecipientsIcon}})
        static_cast<CVadroButton*>(GetDlgItem(*this, button))->SetIcon(LoadIconSized(icon, kButtonIconSize));

    // The signals are connected after the lists are filled, so building the rows does not run
    // UpdateButtons time and again. The single call at the end sets the first state.
    connect(Typed(), &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(addresses, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(recipients, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(addresses, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { AddRecipient(KeyOf(*item)); });
    // The row goes once the list has finished with its click.
    connect(recipients, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The row number is taken now and the item deleted from the event loop, since the list may
        // still use the item after this signal. If the row is gone by then, takeTopLevelItem
        // returns null and the delete does nothing.
        const int row = Recipients()->indexOfTopLevelItem(item);
        QMetaObject::invokeMethod(this, [this, row] { delete Recipients()->takeTopLevelItem(row); }, Qt::QueuedConnection);
    });
    UpdateButtons();
    return true;
}

// Throws std::out_of_range for an unknown key. The address must stay in column 1, where
// AddRecipient compares it.
void CSelectEmailDlg::AppendRow(CVadroListCtrl& list, const std::string& key)
{
    const EmailListEntry& entry = m_entries.at(key);
    auto* item = new QTreeWidgetItem(&list, {QString::fromStdString(entry.name), QString::fromStdString(entry.address)});
    item->setData(0, kKeyRole, QString::fromStdString(key));
}

// Duplicates are judged by address, ignoring case, and not by key. An address that is both stored
// and in a book has two keys, yet it enters the recipients once.
void CSelectEmailDlg::AddRecipient(const std::string& key)
{
    CVadroListCtrl* const recipients = Recipients();
    const QString address = QString::fromStdString(m_entries.at(key).address);
    for (int i = 0; i < recipients->topLevelItemCount(); ++i)
        if (recipients->topLevelItem(i)->text(1).compare(address, Qt::CaseInsensitive) == 0)
            return;
    AppendRow(*recipients, key);
}

// Returns keys and not row numbers, because a key still finds its entry after rows have moved or
// gone.
std::vector<std::string> CSelectEmailDlg::SelectedKeys(const CVadroListCtrl& list) const
{
    std::vector<int> rows;
    list.GetSelectedItems(rows);
    std::vector<std::string> keys;
    for (const int row : rows)
        keys.push_back(KeyOf(*list.topLevelItem(row)));
    return keys;
}

void CSelectEmailDlg::OnAddTyped()
{
    const std::string address = Typed()->text().toStdString();
    // An address that fails leaves the text in the edit for correction.
    if (!ValidateEmailAddress(address))
        return;
    // A typed address has neither name nor guid, so the address itself is the key. The entry goes
    // in before AddRecipient looks it up, and replaces one already under that key.
    m_entries.insert_or_assign(address, EmailListEntry{{}, {}, address, {}});
    AddRecipient(address);
    // Clearing emits textChanged, through which UpdateButtons switches the add button off again.
    Typed()->clear();
}

void CSelectEmailDlg::OnAddSelected()
{
    // Rows whose address is already among the recipients may be selected as well, since
    // AddRecipient skips them.
    for (const std::string& key : SelectedKeys(*Addresses()))
        AddRecipient(key);
    Addresses()->setFocus();
}

void CSelectEmailDlg::OnRemove()
{
    CVadroListCtrl* const recipients = Recipients();
    std::vector<int> rows;
    // The loop below runs from the back, and rows.back() is taken as the lowest row on screen, so
    // the row numbers have to come in ascending order.
    recipients->GetSelectedItems(rows);
    if (rows.empty())
        return;
    // From the last, so that the earlier indices stay right.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        delete recipients->takeTopLevelItem(*row);
    (void)recipients->SelectPreviousItem(rows.back() - static_cast<int>(rows.size()) + 1);
    recipients->setFocus();
}

void CSelectEmailDlg::OnNew()
{
    CEditEmailDlg editor(this);
    if (RunModal(editor) != IDOK)
        return;
    std::string name;
    std::string address;
    editor.GetValues(name, address);
    std::string guid;
    // DB_AddEmail hands back the new guid through its last argument, and 0 counts as failure.
    // Nothing is listed unless the address was stored.
    if (address.empty() || DB_AddEmail(name, address, guid) == 0)
        return;
    m_entries.insert_or_assign(guid, EmailListEntry{name, guid, address, {}});
    AppendRow(*Addresses(), guid);
}

void CSelectEmailDlg::OnEdit()
{
    const std::vector<std::string> keys = SelectedKeys(*Addresses());
    // The same condition under which UpdateButtons enables the button: exactly one row, and one
    // stored in the program.
    if (keys.size() != 1 || m_entries.at(keys.front()).guid.empty())
        return;
    EmailListEntry& entry = m_entries.at(keys.front());
    CEditEmailDlg editor(this);
    editor.SetValues(entry.name, entry.address);
    if (RunModal(editor) != IDOK)
        return;
    std::string name;
    std::string address;
    editor.GetValues(name, address);
    // The database is updated first. If it fails, the entry and the row keep their old values and
    // agree with what is stored.
    if (DB_UpdateEmail(name, address, entry.guid) == 0)
        return;
    // The key of a stored entry is its guid, so a changed address leaves the map key and the keys
    // held by rows valid.
    entry.name = name;
    entry.address = address;
    QTreeWidgetItem* const row = Addresses()->topLevelItem(Addresses()->GetFirstSelectedItem());
    row->setText(0, QString::fromStdString(name));
    row->setText(1, QString::fromStdString(address));
}

// Deletes the selected addresses from the database and the list. Their entries stay in m_entries,
// because a recipient row may still carry the same key and OnOK looks it up there.
void CSelectEmailDlg::OnDelete()
{
    CVadroListCtrl* const addresses = Addresses();
    std::vector<int> rows;
    addresses->GetSelectedItems(rows);
    std::sort(rows.begin(), rows.end());
    // The highest row deleted and how many went with it.
    int last = -1;
    int deleted = 0;
    // Going from the highest row down keeps the numbers still to come right. If rows 2 and 4 are
    // both deleted, last is 4 and deleted is 2, so SelectPreviousItem is called with 4 - 2 + 1 =
    // 3, the place row 4 had once row 2 was gone.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Deselected before the attempt, so a row that cannot be deleted stays in the list
        // unselected.
        addresses->DeselectItem(*row);
        const EmailListEntry& entry = m_entries.at(KeyOf(*addresses->topLevelItem(*row)));
        if (entry.guid.empty() || DB_DeleteEmail(entry.guid) == 0)
            continue;
        delete addresses->takeTopLevelItem(*row);
        if (last < 0)
            last = *row;
        ++deleted;
    }
    // The row before the place the last deleted row had, the others above it gone.
    if (deleted > 0)
        (void)addresses->SelectPreviousItem(last - deleted + 1);
}

void CSelectEmailDlg::OnOK()
{
    // Enter in the address edit adds what was typed, quietly when it is no address.
    if (Typed()->hasFocus()) {
        // Tested here first, so text that is no address never reaches the check in OnAddTyped.
        if (IsValidEmailAddress(Typed()->text().toStdString()))
            OnAddTyped();
        // Returns in both cases: while the edit has the focus, this command does not close the
        // dialog.
        return;
    }
    CVadroListCtrl* const recipients = Recipients();
    for (int i = 0; i < recipients->topLevelItemCount(); ++i) {
        // The entry is read from m_entries and not from the row's text, so an edit made after the
        // address was added goes into the result.
        const EmailListEntry& entry = m_entries.at(KeyOf(*recipients->topLevelItem(i)));
        // An entry the caller already had under this key is overwritten, and its others remain.
        m_result.insert_or_assign(entry.guid.empty() ? entry.address : entry.guid, entry);
    }
    accept();
}

void CSelectEmailDlg::UpdateButtons()
{
    const std::vector<std::string> selected = SelectedKeys(*Addresses());
    // all_of is true for an empty selection, so the delete button also needs the test for
    // emptiness. With one stored and one book address selected, adding is possible while editing
    // and deleting are not.
    const bool allStored = std::all_of(selected.begin(), selected.end(),
                                       [this](const std::string& key) { return !m_entries.at(key).guid.empty(); });
    EnableDlgItem(IDC_ADD_TYPED, IsValidEmailAddress(Typed()->text().toStdString()));
    EnableDlgItem(IDC_EDIT, selected.size() == 1 && allStored);
    EnableDlgItem(IDC_DELETE, !selected.empty() && allStored);
    EnableDlgItem(IDC_ADD_SELECTED, !selected.empty());
    EnableDlgItem(IDC_REMOVE, Recipients()->GetFirstSelectedItem() >= 0);
}
