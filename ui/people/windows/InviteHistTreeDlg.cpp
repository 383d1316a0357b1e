/*
 * Shows sent album invitations as a tree of batches, with their recipients loaded only when a
 * batch is first chosen. Choosing a row shows its message and album and opens it, while notices
 * update the status and date of rows already present. m_rows and m_guids tie tree items to record
 * GUIDs and must change together with the tree. Two flags mute selection and expansion while the
 * window fills, clears or closes. The notice subscription is made once the rows exist and is
 * dropped on closing.
 */
#include "ui/people/windows/InviteHistTreeDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/text/HistoryStringIds.h"
#include "core/text/StringIds.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiFonts.h"
#include "ui/controls/UrlOpener.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace {

// The banner picture of the history windows.
constexpr int kInviteHistoryBanner = 16047;
constexpr int kStatusColumn = 2;
constexpr std::int64_t kPlaceholder = -1;

int InviteHistoryTemplate()
{
    // The initialiser of a static local runs once, so later windows reuse the registered layout.
    // It runs before the base constructor, which needs the id.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CInviteHistTreeDlg;
        RegisterDialogTemplate({D::kTemplateId,
                                "History",
                                459,
                                311,
                                {
                                    {16021, K::Static, "Album invites", 7, 4, 445, 10},
                                    {D::IDC_TREE, K::TreeList, "", 7, 16, 445, 178},
                                    {D::IDC_PREVIEW, K::Custom, "", 7, 200, 250, 82},
                                    {D::IDC_MESSAGE, K::Custom, "", 262, 200, 190, 82},
                                    {D::IDC_CLEAR_HISTORY, K::OwnerDrawButton, "Clear &History", 7, 290, 70, 14},
                                    {D::IDC_CLEAR_SELECTED, K::OwnerDrawButton, "Clear Selected Invites", 81,
                                     290, 90, 14},
                                    {IDOK, K::OwnerDrawButton, "&Close", 397, 290, 55, 14},
                                }});
        return true;
    }();
    (void)registered;
    return CInviteHistTreeDlg::kTemplateId;
}

// The date column sorts batches by their stored time, the latest first
// unless ascending; the other columns as the control does.
int CompareHistoryItems(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params)
{
    if (params.column != 0)
        return TreeListCompareItems(a, b, params);
    const std::int64_t first = a->GetCellValue(0);
    const std::int64_t second = b->GetCellValue(0);
    // Compared rather than subtracted, because a 64-bit difference may not fit in an int. For
    // times 100 and 200 the order is -1, returned as 1 when the sort is descending.
    const int order = first < second ? -1 : (first > second ? 1 : 0);
    return params.ascending ? order : -order;
}

} // namespace

CInviteHistTreeDlg::CInviteHistTreeDlg(QWidget* parent)
    : CVadroDlg(InviteHistoryTemplate(), parent, IDS_INVITE_HISTORY_BANNER, kInviteHistoryBanner)
{
    OnCommandId(IDC_CLEAR_SELECTED, [] {});
    OnCommandId(IDC_CLEAR_HISTORY, [this] { OnClearHistory(); });
    OnCommandId(IDOK, [this] { accept(); });
}

CInviteHistTreeDlg::~CInviteHistTreeDlg()
{
    // Repeats the steps of done() for a window destroyed without it. The flag is set before the
    // rows go, so no selection change is handled during the teardown.
    m_closing = true;
    Unsubscribe();
    if (m_tree != nullptr) {
        // The control outlives this part of the window: it calls back no more.
        m_tree->disconnect(this);
        m_tree->DeleteAllItems();
    }
}

QWidget* CInviteHistTreeDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_MESSAGE) {
        auto* const edit = new QPlainTextEdit;
        edit->setReadOnly(true);
        return edit;
    }
    if (item.id == IDC_PREVIEW)
        return CStaticThumbPreview::CreateOverCurrentSource(Theme(), 4, 2, 2, 4);
    return CVadroDlg::CreateDlgItem(item);
}

CStaticThumbPreview* CInviteHistTreeDlg::Preview() const
{
    // Gives null when the control is missing or of another type, so callers must test the result.
    return dynamic_cast<CStaticThumbPreview*>(GetDlgItem(*this, IDC_PREVIEW));
}

void CInviteHistTreeDlg::ShowAlbum(const std::string& albumGuid)
{
    if (CStaticThumbPreview* const preview = Preview())
        preview->SetAlbum(albumGuid);
}

QPlainTextEdit* CInviteHistTreeDlg::Message() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(*this, IDC_MESSAGE));
}

bool CInviteHistTreeDlg::OnInitDialog()
{
    // Set for the whole filling, so that inserting rows does not load details or expand batches.
    m_initialising = true;
    CVadroDlg::OnInitDialog();
    // Qt stacks override cursors, so each set needs its restore. An early return added between
    // here and the end would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order matters: a row names its picture by its position in this list.
    for (const int icon : {6128, 6127, 6120, 14112, 14128, 14130, 14144})
        m_images.push_back(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(icon)));
    m_tree = new CTreeListCtrl(Theme());
    (void)m_tree->AttachToDlgItem(IDC_TREE, *this);
    (void)m_tree->SetImageList(&m_images, CTreeListCtrl::ImageListKind::Normal);
    m_tree->SetSortCallback(CompareHistoryItems);
    const QFontMetrics metrics(m_tree->font());
    // The width is measured from a wide sample date in the tree's own font, plus a margin of 40
    // pixels.
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("Wew Wew 00, 0000 - 00:00")) + 40;
    const int nameWidth = GetAverageCharsWidth(m_tree->font(), 40) / 2 + 2;
    const int statusWidth = metrics.horizontalAdvance(LoadResourceText(IDS_INVITE_HISTORY_EXPIRED)) + 2;
    m_tree->InsertColumn(0, LoadResourceText(IDS_INVITE_HISTORY_DATE), 0, dateWidth);
    m_tree->InsertColumn(1, LoadResourceText(IDS_INVITE_HISTORY_NAME), 0, nameWidth);
    m_tree->InsertColumn(2, LoadResourceText(IDS_INVITE_HISTORY_STATUS), 0, statusWidth);
    // The last column takes what the others leave, but at least 60 pixels: of 700 with 500 used it
    // gets 200, of 520 it gets 60 rather than 20.
    m_tree->InsertColumn(3, LoadResourceText(IDS_QUICK_SHARE_ADDRESS_COLUMN), 0,
                         std::max(GetDlgItemRect(IDC_TREE).width() - dateWidth - nameWidth - statusWidth, 60));
    connect(m_tree, &CTreeListCtrl::SelectionChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnRowChosen(current); });
    connect(m_tree, &CTreeListCtrl::ItemExpanded, this, [this](QTreeWidgetItem* item, bool expanded) {
        // Opening a batch by its expander counts as choosing it; collapsing does nothing.
        if (expanded)
            OnRowChosen(item);
    });
    connect(m_tree, &CTreeListCtrl::CellClicked, this, &CInviteHistTreeDlg::OnCellClicked);
    connect(m_tree, &CTreeListCtrl::DoubleClicked, this, [this](int, QTreeWidgetItem* selected) {
        if (selected != nullptr && m_tree->GetItemValue(selected, 0) != kPlaceholder)
            OpenWebAlbum(selected);
    });
    LoadBatches();
    HideDlgItem(IDC_CLEAR_SELECTED);
    DisableDlgItem(IDC_CLEAR_SELECTED);
    // Cleared before the first row is selected below, so that this selection does show its details
    // and load its recipients.
    m_initialising = false;
    m_closing = false;
    Message()->clear();
    ShowAlbum({});
    if (QTreeWidgetItem* const first = m_tree->GetRootItemByIndex(0))
        m_tree->SelectItem(first);
    EnableDlgItem(IDC_CLEAR_HISTORY, m_session.HasBatches());
    // Subscribed after the rows are loaded, so a notice finds them in m_rows. The member keeps the
    // target for Unsubscribe.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    (void)EV_INVITE_UPDATE_NOTIFICATION.SubscribeWindow(m_window);
    QApplication::restoreOverrideCursor();
    return true;
}

void CInviteHistTreeDlg::done(int result)
{
    // Set before the base class closes the window, so that selection changes on the way out reach
    // no session call.
    m_closing = true;
    Unsubscribe();
    CVadroDlg::done(result);
}

void CInviteHistTreeDlg::Unsubscribe()
{
    // The reset makes a second call harmless, as when the destructor follows done().
    if (m_window) {
        (void)EV_INVITE_UPDATE_NOTIFICATION.UnsubscribeWindow(m_window);
        m_window.reset();
    }
}

QTreeWidgetItem* CInviteHistTreeDlg::AddRow(const InviteHistoryRow& row, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* const item = m_tree->InsertItem(row.date, row.image, row.image, parent);
    (void)m_tree->SetItemValue(item, 0, row.sortKey);
    (void)m_tree->SetItemText(item, 1, row.name);
    (void)m_tree->SetItemText(item, kStatusColumn, row.status);
    (void)m_tree->SetItemText(item, 3, row.account);
    // The two maps serve opposite lookups: notices go from GUID to row, clicks from row to GUID. A
    // placeholder is entered in neither.
    m_rows[row.guid] = item;
    m_guids[item] = row.guid;
    return item;
}

void CInviteHistTreeDlg::LoadBatches()
{
    const std::string none = LoadResourceText(IDS_INVITE_HISTORY_NONE).toStdString();
    // The session lists the latest batch first.
    for (const InviteHistoryRow& row : m_session.LoadBatches()) {
        // The placeholder child lets a batch be expanded before its recipients are read, and its
        // text stays as the answer when there are none.
        QTreeWidgetItem* const batch = AddRow(row, nullptr);
        QTreeWidgetItem* const placeholder =
            m_tree->InsertItem(none, CInviteHistorySession::kPlaceholder, CInviteHistorySession::kPlaceholder, batch);
        (void)m_tree->SetItemValue(placeholder, 0, kPlaceholder);
    }
}

QTreeWidgetItem* CInviteHistTreeDlg::RowOf(const std::string& guid) const
{
    const auto found = m_rows.find(guid);
    return found != m_rows.end() ? found->second : nullptr;
}

bool CInviteHistTreeDlg::IsBatchRow(QTreeWidgetItem* item) const
{
    // Recipients fail this test by having a parent. A true result also guarantees that m_guids.at
    // finds the item, which ShowDetails and ExpandBatch rely on.
    return item != nullptr && m_tree->GetParentItem(item) == nullptr && m_guids.contains(item);
}

void CInviteHistTreeDlg::OnRowChosen(QTreeWidgetItem* item)
{
    if (m_initialising || m_closing || !IsBatchRow(item))
        return;
    ShowDetails(item);
    ExpandBatch(item);
}

void CInviteHistTreeDlg::ShowDetails(QTreeWidgetItem* item)
{
    const CInviteHistorySession::Details details = m_session.BatchDetails(m_guids.at(item));
    Message()->setPlainText(QString::fromStdString(details.message));
    ShowAlbum(details.albumGuid);
}

void CInviteHistTreeDlg::ExpandBatch(QTreeWidgetItem* item)
{
    QTreeWidgetItem* const first = m_tree->GetChildItem(item);
    // Recipients already loaded end the call here, so choosing a batch the member has collapsed
    // does not open it again.
    if (first == nullptr || m_tree->GetItemValue(first, 0) != kPlaceholder)
        return;
    const std::vector<InviteHistoryRow> rows = m_session.LoadRecipients(m_guids.at(item));
    // With no recipients the placeholder stays, so the next choice of this batch asks the session
    // again.
    if (!rows.empty()) {
        (void)m_tree->DeleteItem(first);
        for (const InviteHistoryRow& row : rows)
            (void)AddRow(row, item);
    }
    // The chosen batch shows its invitations (or that it has none); the
    // expansion is this choice, not a second one.
    const QSignalBlocker quiet(m_tree);
    m_tree->Expand(item, true);
}

void CInviteHistTreeDlg::OnCellClicked(int column, QTreeWidgetItem* item)
{
    if (column != kStatusColumn || !IsBatchRow(item))
        return;
    std::string status;
    // The session may answer with a new status text, an address to open, both or neither, so the
    // two are handled separately.
    const std::optional<std::string> url = m_session.ClickStatus(m_guids.at(item), status);
    if (!status.empty())
        (void)m_tree->SetItemText(item, kStatusColumn, status);
    if (url)
        (void)OpenUrl(QString::fromStdString(*url));
}

void CInviteHistTreeDlg::OpenWebAlbum(QTreeWidgetItem* item)
{
    // Looked up with find because a double click can come from any row, recipients included, not
    // just from a checked batch row.
    const auto guid = m_guids.find(item);
    if (guid == m_guids.end())
        return;
    if (const std::optional<std::string> url = m_session.WebAlbum(guid->second))
        (void)OpenUrl(QString::fromStdString(*url));
}

void CInviteHistTreeDlg::OnClearHistory()
{
    if (!m_session.HasBatches())
        return;
    // Deleting the rows can move the selection while m_guids still holds their pointers, so
    // choices are ignored until the maps are empty too. If the session does not clear, the rows
    // and maps stay as they are.
    m_closing = true;
    if (m_session.Clear()) {
        m_tree->DeleteAllItems();
        m_rows.clear();
        m_guids.clear();
        Message()->clear();
        ShowAlbum({});
    }
    m_closing = false;
    EnableDlgItem(IDC_CLEAR_HISTORY, m_session.HasBatches());
}

void CInviteHistTreeDlg::OnMessage(const platform::Message& message)
{
    const auto notice = EV_INVITE_UPDATE_NOTIFICATION.Pop(message);
    if (!notice)
        return;
    for (const InviteHistoryChange& change : m_session.OnNotice(std::get<0>(*notice))) {
        // Recipients of a batch that has not been opened have no row yet, so their changes are
        // skipped here.
        QTreeWidgetItem* const item = RowOf(change.guid);
        if (item == nullptr)
            continue;
        (void)m_tree->SetItemText(item, kStatusColumn, change.status);
        // The date is optional in a change; without one the cell keeps its text.
        if (change.date)
            (void)m_tree->SetItemText(item, 0, *change.date);
    }
}
