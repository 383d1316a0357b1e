/*
 * Runs the dialog in which one album is shared with contacts, groups and e-mail addresses. The
 * session holds the recipients, the album and the checks made before a share; handlers change the
 * session first and then refill the widgets from it through ShowRows and ShowAlbum. The dialog is
 * in turn the session's host and opens the album chooser and the profile pages for it. SetAlbum
 * and SetRecipient belong before the dialog runs. OnInitDialog then starts the capacity query,
 * whose answer OnShare reads.
 */
#include "ui/people/windows/QuickShareDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/QuickSharePickers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// The banner picture of the sharing dialogs.
constexpr int kShareBanner = 16050;
// The longest personal message the dialog takes.
constexpr int kMessageLimit = 4998;
// The rows' icons: online contact, offline contact, group, e-mail address.
constexpr std::array<int, 4> kShareRowIcons {6128, 6127, 6120, 14112};

// Called in the constructor's base initialiser, so the template is registered before CVadroDlg is
// given its id.
int QuickShareTemplate()
{
    // A function-local static is initialised once, so opening the dialog again does not register
    // the template a second time.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CQuickShareDlg;
        RegisterDialogTemplate(
            {D::kTemplateId,
             "Share",
             320,
             316,
             {
                 {D::IDC_STEP_RECIPIENTS, K::GroupBox, "Step 1: Choose recipients", 7, 4, 306, 124},
                 {D::IDC_RECIPIENTS, K::Custom, "", 14, 16, 292, 88},
                 {D::IDC_ADD_EMAIL, K::OwnerDrawButton, "Add &Email Addresses...", 14, 108, 100, 14},
                 {D::IDC_ADD_CONTACTS, K::OwnerDrawButton, "Add &Project Tulk Contacts....", 118, 108, 120, 14},
                 {D::IDC_REMOVE, K::OwnerDrawButton, "&Remove", 251, 108, 55, 14},
                 {D::IDC_STEP_ALBUM, K::GroupBox, "Step 2: Select album", 7, 132, 306, 88},
                 {D::IDC_BROWSE_ALBUM, K::OwnerDrawButton, "&Browse for Album...", 14, 144, 90, 14},
                 {D::IDC_ALBUM_PATH, K::Static, "", 108, 147, 198, 10},
                 {D::IDC_PREVIEW, K::Custom, "", 14, 162, 292, 54},
                 {D::IDC_STEP_MESSAGE, K::GroupBox, "Step 3: Add personal message", 7, 224, 306, 70},
                 {D::IDC_MESSAGE, K::Custom, "", 14, 236, 292, 40},
                 {D::IDC_REMEMBER, K::CheckBox, "Re&member this personal message", 14, 280, 200, 10},
                 {D::IDC_SHARE, K::OwnerDrawButton, "&Share!", 199, 298, 55, 14},
                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 258, 298, 55, 14},
             }});
        return true;
    }();
    (void)registered;
    return CQuickShareDlg::kTemplateId;
}

} // namespace

// The session receives this dialog as its host while the dialog is still being built. The
// IQuickShareHost base is complete by then, because bases are built before members, but the
// members declared after m_session are not.
CQuickShareDlg::CQuickShareDlg(QWidget* parent, IQuickSharePickers& pickers, IHostedInviteUploader& uploads,
                               CLiveOption* settings, CQuickShareCapacity::Query capacityQuery)
    : CVadroDlg(QuickShareTemplate(), parent, IDS_QUICK_SHARE_BANNER, kShareBanner), m_pickers(pickers),
      m_settings(settings), m_session(*this, uploads, settings), m_capacity(settings),
      m_capacityQuery(std::move(capacityQuery))
{
    // A cancelled picker returns no rows, and AddRows then leaves the list as it is.
    OnCommandId(IDC_ADD_EMAIL, [this] { AddRows(m_pickers.PickEmailRecipients(this)); });
    OnCommandId(IDC_ADD_CONTACTS, [this] { AddRows(m_pickers.PickContacts(this)); });
    OnCommandId(IDC_REMOVE, [this] { OnRemove(); });
    OnCommandId(IDC_BROWSE_ALBUM, [this] { OnBrowse(); });
    OnCommandId(IDC_SHARE, [this] { OnShare(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

CQuickShareDlg::~CQuickShareDlg() = default;

void CQuickShareDlg::SetAlbum(const std::string& albumGuid)
{
    m_session.SetAlbum(albumGuid);
}

void CQuickShareDlg::SetRecipient(const ShareRecipient& row)
{
    // A negative answer means the session did not take the row, so its key is not kept. The list
    // is not touched here; OnInitDialog shows the rows and selects those under the kept keys.
    if (m_session.AddRecipient(row) >= 0)
        m_selectAtOpening.push_back(CQuickShareSession::Key(row));
}

QWidget* CQuickShareDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_RECIPIENTS)
        return new CVadroListCtrl(Theme());
    if (item.id == IDC_MESSAGE) {
        auto* edit = new QPlainTextEdit;
        connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
            // setPlainText emits textChanged again, so this handler runs nested, and the strict
            // comparison ends that. A paste that makes 5000 characters is cut to 4998, and the
            // nested run finds 4998, which is not over the limit.
            if (edit->toPlainText().size() > kMessageLimit) {
                edit->setPlainText(edit->toPlainText().left(kMessageLimit));
                // setPlainText puts the cursor at the start, so it is moved back to the end for
                // typing to go on there.
                edit->moveCursor(QTextCursor::End);
            }
        });
        return edit;
    }
    if (item.id == IDC_PREVIEW)
        return CStaticThumbPreview::CreateOverCurrentSource(Theme(), 8, 1, 6, 8);
    return CVadroDlg::CreateDlgItem(item);
}

// Null when the item is absent or of another type, which is why ShowAlbum tests the result before
// using it.
CStaticThumbPreview* CQuickShareDlg::Preview() const
{
    return dynamic_cast<CStaticThumbPreview*>(GetDlgItem(*this, IDC_PREVIEW));
}

CVadroListCtrl* CQuickShareDlg::List() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, IDC_RECIPIENTS));
}

QPlainTextEdit* CQuickShareDlg::Message() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(*this, IDC_MESSAGE));
}

QCheckBox* CQuickShareDlg::Remember() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_REMEMBER));
}

bool CQuickShareDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The worker tells this window when it answered; the answer itself is
    // read from the shared state at "Share!", so nothing is done here.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [](const platform::Message&) {});
    // The window target has to exist before the query starts, since the worker reports to it.
    m_capacity.Start(m_capacityQuery, m_window);

    // The icons are stored in the order of kShareRowIcons, and ShowRows picks one by the number
    // CQuickShareSession::Image returns. Both orders must stay the same.
    for (std::size_t image = 0; image < kShareRowIcons.size(); ++image)
        m_images.at(image) = QIcon(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(kShareRowIcons.at(image))));
    CVadroListCtrl* const list = List();
    list->setColumnCount(3);
    list->setHeaderLabels({QString(), LoadResourceText(IDS_QUICK_SHARE_NAME_COLUMN),
                           LoadResourceText(IDS_QUICK_SHARE_ADDRESS_COLUMN)});
    list->setRootIsDecorated(false);
    list->SetMultiSelect(true);
    list->InitSortHeader();
    list->header()->resizeSection(0, 22);
    // Room is kept for the scroll bar that a long list brings.
    const int half = (list->viewport()->width() - list->verticalScrollBar()->sizeHint().width() - 24) / 2;
    // With a viewport of 440 and a scroll bar of 16, half is (440 - 16 - 24) / 2 = 200. The three
    // columns then take 22 + 200 + 200 = 422, which leaves 18 for the bar.
    list->header()->resizeSection(1, half);
    list->header()->resizeSection(2, half);
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { EnableRemove(); });

    ShowAlbum();
    ShowRows(m_selectAtOpening);
    std::string message;
    bool remember = false;
    m_session.LoadMessage(message, remember);
    // This passes through the edit's textChanged handler too, so a remembered message over the
    // limit is cut like a typed one.
    Message()->setPlainText(QString::fromStdString(message));
    Remember()->setChecked(remember);
    EnableRemove();
    return true;
}

// Rebuilds the list from the session. Selection travels as keys because clear() deletes the items
// and a row's number may change between two fills.
void CQuickShareDlg::ShowRows(const std::vector<std::string>& selected)
{
    CVadroListCtrl* const list = List();
    list->clear();
    for (const ShareRecipient& row : m_session.Recipients()) {
        auto* item = new QTreeWidgetItem(list);
        item->setIcon(0, m_images.at(CQuickShareSession::Image(row)));
        item->setText(1, QString::fromStdString(row.name));
        // Contacts and groups leave the address column blank.
        if (row.kind == ShareRecipientKind::Email)
            item->setText(2, QString::fromStdString(row.email));
    }
    for (const std::string& key : selected) {
        // A key the session no longer knows gives a negative place and is passed over. The place
        // is used directly as a list row, so the rows must stand in the order of Recipients().
        if (const int place = m_session.Place(key); place >= 0)
            list->SelectItem(place);
    }
    // Called outright, so that the button is also right when no row was selected above.
    EnableRemove();
}

void CQuickShareDlg::AddRows(const std::vector<ShareRecipient>& rows)
{
    // Every row a pick adds is selected, and only those.
    std::vector<std::string> added;
    for (const ShareRecipient& row : rows) {
        if (m_session.AddRecipient(row) >= 0)
            added.push_back(CQuickShareSession::Key(row));
    }
    // When the session took none of the rows, the list is not rebuilt and the present selection
    // survives.
    if (!added.empty())
        ShowRows(added);
}

void CQuickShareDlg::OnRemove()
{
    std::vector<int> rows;
    List()->GetSelectedItems(rows);
    if (rows.empty())
        return;
    // The returned place counts in the recipients that remain after the removal, and is negative
    // when there is no row to select. It is turned into a key because ShowRows selects by key.
    const int place = m_session.RemoveRecipients(rows);
    std::vector<std::string> selected;
    if (place >= 0)
        selected.push_back(CQuickShareSession::Key(m_session.Recipients().at(static_cast<std::size_t>(place))));
    ShowRows(selected);
}

void CQuickShareDlg::EnableRemove()
{
    EnableDlgItem(IDC_REMOVE, List() != nullptr && List()->GetFirstSelectedItem() >= 0);
}

void CQuickShareDlg::ShowAlbum()
{
    // Without an album the path is emptied and GetAlbumPath is not asked.
    if (auto* path = qobject_cast<QLabel*>(GetDlgItem(*this, IDC_ALBUM_PATH)))
        path->setText(QString::fromStdString(m_session.Album().empty() ? std::string() : GetAlbumPath(m_session.Album())));
    if (CStaticThumbPreview* const preview = Preview())
        preview->SetAlbum(m_session.Album());
}

// Answers the session's request for an album. An empty string stands for a cancelled chooser.
std::string CQuickShareDlg::ChooseAlbum(const std::string& preselected)
{
    CSelectAlbumDlg chooser(this, false);
    chooser.ShowNewButton(false);
    chooser.SetSelectedAlbumGuid(preselected);
    if (RunModal(chooser) != IDOK)
        return {};
    return chooser.GetSelectedAlbumGuid();
}

bool CQuickShareDlg::ShowProfileOptions()
{
    return m_pickers.ShowProfileOptions(this);
}

void CQuickShareDlg::OnBrowse()
{
    // The path and preview are refreshed only when the session reports a chosen album.
    if (m_session.ChooseAlbum())
        ShowAlbum();
}

void CQuickShareDlg::OnShare()
{
    const CQuickShareSession::Result result = m_session.Share(Message()->toPlainText().toStdString(),
                                                              Remember()->isChecked(),
                                                              m_capacity.AllowedImagesPerAlbum());
    // The chooser may have been opened on the way.
    ShowAlbum();
    // With any other result the dialog stays open with its rows and message, so the member can
    // correct them and share again.
    if (result != CQuickShareSession::Result::Shared)
        return;
    // The dialog is ended before the notice appears, so the notice comes up after the result is
    // already IDOK.
    accept();
    (void)AskPrompt({IDS_SHARE_INVITE_SENDING, {}, "ShowHostedUploadHelper", PromptKind::Notice});
}
