/*
 * Shows the stored inbox items as rows of a list and acts on the selected one. OnInitDialog sets
 * up the controls, LoadInbox fetches, sorts and adds the rows, and later arrivals come in through
 * OnMessage and OnInboxUpdate. A row carries a raw pointer to its CT_InBox; m_records owns the
 * records and keeps them until the dialog is destroyed, so a record outlives its row. A new
 * selection leads to OnSelectionChanged, which fills the text, picture, buttons and hint. The
 * actions change the record first and then redraw its row through RefreshInboxRowImage.
 */
#include "ui/people/windows/NewInboxDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/ContactStringIds.h"
#include "core/text/StringIds.h"
#include "database/inbox/CacheInbox.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/Label.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiFonts.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/windows/InboxItemView.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/windows/InOptionsDlg.h"
#include "ui/people/windows/InboxDlgHost.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

constexpr int kInboxGroup = 4085;
constexpr int kInboxBanner = 16050;
constexpr int kRecordRole = Qt::UserRole;
// The position counts, not the number: InboxRowImage returns an index into this array, and m_icons
// is filled in the same order. Index 2, for example, is drawn from ":/icons/14147.png". Reordering
// the entries changes which picture a row gets.
constexpr std::array<int, 8> kRowIcons {6128, 6127, 14147, 14137, 14148, 14138, 14159, 14155};

// Runs as an argument of the base class constructor, so the template is registered before
// CVadroDlg receives its id. The once flag keeps a second dialog from registering it again.
int InboxTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        // The plain text and the comment view share one area: kText spans 14 to 445, and the
        // picture (14 to 112), separator (118) and comment text (124 to 445) divide the same
        // width. OnSelectionChanged must therefore show one set and hide the other.
        RegisterDialogTemplate({CNewInboxDlg::kTemplateId, "Inbox", 459, 295,
                                {
                                    {kInboxGroup, K::Custom, "", 7, 4, 445, 260, 0},
                                    {CNewInboxDlg::kList, K::Custom, "", 14, 12, 431, 150, 0},
                                    {CNewInboxDlg::kText, K::Custom, "", 14, 168, 431, 70, 0},
                                    {CNewInboxDlg::kPicture, K::Custom, "", 14, 168, 98, 56, 0},
                                    {CNewInboxDlg::kSeparator, K::Frame, "", 118, 168, 1, 70, 0},
                                    {CNewInboxDlg::kCommentText, K::Custom, "", 124, 168, 321, 70, 0},
                                    {CNewInboxDlg::kHint, K::Custom, "", 14, 244, 431, 14, 0},
                                    {CNewInboxDlg::kMarkRead, K::OwnerDrawButton, "&Mark as Read", 7, 274, 80, 14, 0},
                                    {CNewInboxDlg::kIgnoreSender, K::OwnerDrawButton, "Ignore &Sender", 92, 274, 80,
                                     14, 0},
                                    {CNewInboxDlg::kOptions, K::OwnerDrawButton, "O&ptions...", 177, 274, 80, 14, 0},
                                    {CNewInboxDlg::kClear, K::OwnerDrawButton, "Clea&r Inbox", 262, 274, 80, 14, 0},
                                    {IDOK, K::OwnerDrawButton, "&Close", 388, 274, 64, 14, 0},
                                }});
    });
    return CNewInboxDlg::kTemplateId;
}

// The stored text; Qt's edits take its "\n" line ends as they are.
QString InboxText(const CT_InBox& item)
{
    char* data = nullptr;
    int length = 0;
    // The call allocates the buffer and the caller frees it. The text is taken by its length, so
    // it needs no terminating zero; a result of 0 gives an empty string.
    if (DB_GetInboxText(&item, &data, &length) == 0)
        return {};
    const QString text = QString::fromUtf8(data, length);
    std::free(data);
    return text;
}

// A link that IsInboxWebLink turns down is dropped without a message.
void OpenWebLink(const CT_InBox& item)
{
    const std::string link = item.WebURLLink.GetValue();
    if (IsInboxWebLink(link))
        (void)OpenUrl(QString::fromStdString(link));
}

// Arrival texts compare without regard to case.
std::string ArrivalKey(const CT_InBox& item)
{
    std::string key = item.ArrivalDate.GetValue();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return key;
}

} // namespace

CNewInboxDlg::CNewInboxDlg(IInboxDlgHost& host, QWidget* parent)
    : CVadroDlg(InboxTemplate(), parent, IDS_INBOX_BANNER, kInboxBanner), m_host(host)
{
    OnCommandId(kMarkRead, [this] { MarkSelectedRead(); });
    OnCommandId(kIgnoreSender, [this] { IgnoreSelectedSender(); });
    OnCommandId(kOptions, [this] { ShowOptions(); });
    OnCommandId(kClear, [this] { ClearInbox(); });
    OnCommandId(IDOK, [this] { done(IDOK); });
}

// Covers a dialog that is destroyed without done() having run; otherwise the inbox-open flag would
// stay set with no window behind it.
CNewInboxDlg::~CNewInboxDlg()
{
    Unsubscribe();
    SetInboxOpen(false);
}

QWidget* CNewInboxDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    const UiTheme& theme = Theme();
    switch (item.id) {
    case kList:
        return new CVadroListCtrl(theme);
    case kInboxGroup:
        return MakeGroupFrame(QString());
    case kText:
    case kCommentText: {
        auto* const edit = new QPlainTextEdit;
        edit->setReadOnly(true);
        return edit;
    }
    case kPicture: {
        auto* const picture = new CRoundPicture(theme);
        // A double click on the commented file's picture opens the file.
        connect(picture, &CStaticPic::PictureDoubleClicked, this, [this](const QImage* shown) {
            // Looked up at the click, not when the control is made, so the preview source may come
            // or go while the dialog is open. Without a shown image or a file name the click does
            // nothing.
            IThumbPreviewSource* const previews = CurrentInstance<IThumbPreviewSource>::Get();
            if (shown != nullptr && !m_commentFile.empty() && previews != nullptr)
                previews->OpenItemViewer(*this, m_commentFile);
        });
        return picture;
    }
    case kHint: {
        auto* const hint = new CLabel(theme);
        hint->SetBold(true).SetFontSize(14).SetTextColor(theme.GetColor(37)).SetBkColor(theme.GetColor(22));
        return hint;
    }
    default:
        return CVadroDlg::CreateDlgItem(item);
    }
}

bool CNewInboxDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message.id);
    });
    (void)EV_CONTACT_NS_STATUS_CHANGE.SubscribeWindow(m_target);
    // No item is selected yet, so the dialog starts in the plain text layout.
    for (int id : {kCommentText, kPicture, kSeparator})
        HideDlgItem(id);

    // The cast relies on CreateDlgItem having made a CVadroListCtrl for kList. The methods that
    // use m_list need this line to have run.
    m_list = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kList));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->SetSingleSelect();
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->SetGridLines(true);
    // Every row is one line high: the list need not measure each of them.
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(16, 16));
    for (std::size_t image = 0; image < kRowIcons.size(); ++image)
        m_icons.at(image) = QIcon(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(kRowIcons.at(image))));
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QString(), LoadResourceText(IDS_INBOX_DATE_COLUMN), LoadResourceText(IDS_INBOX_FROM_COLUMN),
                             LoadResourceText(IDS_INBOX_CONTENT_COLUMN), LoadResourceText(IDS_INBOX_ALBUM_COLUMN)});
    const QFontMetrics metrics(m_list->font());
    const int average = GetAverageCharsWidth(m_list->font(), 40);
    m_list->setColumnWidth(0, 24);
    m_list->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("Wew Wew 00, 0000 - 00:00")) + 2);
    m_list->setColumnWidth(2, average / 2 + 2);
    m_list->setColumnWidth(3, average * 2 / 3 + 2);
    // Column 4 takes what the others leave; the 25 makes room for the 24 pixels of column 0, which
    // the sum does not name. With a viewport of 900, columns of 170, 122 and 162 and a scroll bar
    // of 16, the rest is 900 - 495 = 405. A narrow list still gets 60.
    const int rest = m_list->viewport()->width() - (m_list->columnWidth(1) + m_list->columnWidth(2) +
                                                    m_list->columnWidth(3) + m_list->verticalScrollBar()->sizeHint().width() + 25);
    m_list->setColumnWidth(4, std::max(rest, 60));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ActivateInboxItem(m_list->indexOfTopLevelItem(item)); });

    // Puts the buttons and hint into the empty state first, since LoadInbox returns early when the
    // fetch fails.
    UpdateInboxButtons();
    LoadInbox();
    (void)EV_INBOX_UPDATE_NOTIFICATION.SubscribeWindow(m_target);
    // Set once the rows are loaded and the update event is subscribed, because from here on a new
    // item is expected to appear as a row.
    SetInboxOpen(true);
    return true;
}

void CNewInboxDlg::LoadInbox()
{
    CCacheInbox fetched;
    if (DB_FetchInbox(&fetched) == 0)
        return;
    std::vector<std::unique_ptr<CT_InBox>> records = fetched.TakeAll();
    // The stored UTC text, year first, sorts in time order: newest first.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return ArrivalKey(*a) > ArrivalKey(*b);
    });

    // While this is set, OnSelectionChanged shows no item, so a selection made by the list itself
    // during the insert starts no text or thumbnail fetch.
    m_loading = true;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    // MakeRow takes over the record and returns null for a hidden item, so there can be fewer rows
    // than records fetched.
    for (auto& record : records)
        if (QTreeWidgetItem* const row = MakeRow(std::move(record)))
            rows.append(row);
    m_list->addTopLevelItems(rows);
    // Must be cleared before SelectRow, or the first item would be selected without its text being
    // shown. With no rows SelectRow does nothing and the empty-inbox hint stays.
    m_loading = false;
    UpdateInboxButtons();
    SelectRow(0);
}

void CNewInboxDlg::SelectRow(int row)
{
    if (QTreeWidgetItem* const item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

QTreeWidgetItem* CNewInboxDlg::MakeRow(std::unique_ptr<CT_InBox> record)
{
    const InboxSenderState sender = LookUpInboxSender(*record);
    if (IsHiddenInboxItem(*record, sender))
        return nullptr;
    auto* const row = new QTreeWidgetItem;
    // The pointer is taken before the record moves into m_records. It stays valid when that vector
    // grows, since only the unique_ptrs move, not the records. FillRow reads it back, so it has to
    // be set first.
    row->setData(0, kRecordRole, QVariant::fromValue(static_cast<void*>(record.get())));
    m_records.push_back(std::move(record));
    FillRow(*row, sender, false);
    return row;
}

// Rewrites the row from its record and the sender's state. New rows pass false for fresh and
// RefreshInboxRowImage passes true; the flag goes on to MakeInboxRowTexts.
void CNewInboxDlg::FillRow(QTreeWidgetItem& row, const InboxSenderState& sender, bool fresh)
{
    const CT_InBox& item = *static_cast<CT_InBox*>(row.data(0, kRecordRole).value<void*>());
    const InboxRowTexts texts = MakeInboxRowTexts(item, sender, fresh);
    row.setText(1, QString::fromStdString(texts.date));
    row.setText(2, QString::fromStdString(texts.from));
    row.setText(3, QString::fromStdString(texts.content));
    row.setText(4, QString::fromStdString(texts.status));
    const int image = InboxRowImage(item, sender);
    // The checked access throws if the index is not 0 to 7, rather than reading past the icons.
    row.setIcon(0, m_icons.at(static_cast<std::size_t>(image)));
    row.setData(0, Qt::UserRole + 1, image);
}

CT_InBox* CNewInboxDlg::RecordAt(int row) const
{
    QTreeWidgetItem* const item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
    // Stored as void* and read back as void*: a QVariant gives the value back only under a
    // matching type.
    return item != nullptr ? static_cast<CT_InBox*>(item->data(0, kRecordRole).value<void*>()) : nullptr;
}

QString CNewInboxDlg::HintText() const
{
    return static_cast<CLabel*>(GetDlgItem(*this, kHint))->text();
}

// Sets the buttons from the list alone and resets the hint, blank when there are rows. What
// depends on the item itself is added by ShowInboxItemHint, which therefore has to run after this.
void CNewInboxDlg::UpdateInboxButtons()
{
    const bool rows = m_list->topLevelItemCount() > 0;
    const bool selected = m_list->GetFirstSelectedItem() >= 0;
    EnableDlgItem(kMarkRead, selected);
    EnableDlgItem(kIgnoreSender, selected);
    EnableDlgItem(kClear, rows);
    static_cast<CLabel*>(GetDlgItem(*this, kHint))
        ->SetText(rows ? QString() : LoadResourceText(IDS_INBOX_EMPTY));
    // With nothing selected, both text boxes are emptied, whichever of them is showing.
    if (!selected) {
        static_cast<QPlainTextEdit*>(GetDlgItem(*this, kText))->clear();
        static_cast<QPlainTextEdit*>(GetDlgItem(*this, kCommentText))->clear();
    }
}

void CNewInboxDlg::OnSelectionChanged()
{
    // With no selection the index gives a null record, and only the buttons, hint and text boxes
    // are reset.
    const CT_InBox* const item = RecordAt(m_list->GetFirstSelectedItem());
    if (item == nullptr) {
        UpdateInboxButtons();
        return;
    }
    if (m_loading)
        return;
    // Type "0013" is a comment on a file and gets the picture beside its text; other types use the
    // full-width text box.
    const bool comment = item->TypeFlag.GetValue() == "0013";
    ShowDlgItem(kText, !comment);
    for (int id : {kCommentText, kPicture, kSeparator})
        ShowDlgItem(id, comment);
    static_cast<QPlainTextEdit*>(GetDlgItem(*this, comment ? kCommentText : kText))->setPlainText(InboxText(*item));
    if (comment)
        ShowCommentPicture(*item);
    // The order matters: this enables both item buttons and blanks the hint, then
    // ShowInboxItemHint disables what does not apply and writes the hint.
    UpdateInboxButtons();
    ShowInboxItemHint(*item);
}

void CNewInboxDlg::ShowCommentPicture(const CT_InBox& item)
{
    // Remembered before the request, because the answer is compared with it. If the member moves
    // from file A to file B, A's late answer finds B here and is dropped.
    m_commentFile = item.SenderContentGUID.GetValue();
    // Clears the previous item's picture at once, so it does not stand beside the new comment
    // while the thumbnail is awaited or when there is no preview source.
    SetCommentPicture(std::nullopt);
    if (IThumbPreviewSource* const previews = CurrentInstance<IThumbPreviewSource>::Get())
        previews->Thumbnail(m_commentFile, *this, [this, file = m_commentFile](std::optional<QImage> thumbnail) {
            if (file == m_commentFile) // not another item's by now
                SetCommentPicture(std::move(thumbnail));
        });
}

void CNewInboxDlg::SetCommentPicture(std::optional<QImage> thumbnail)
{
    auto* const picture = static_cast<CRoundPicture*>(GetDlgItem(*this, kPicture));
    // The control points into the kept thumbnail: let go of it first.
    picture->SetPicture(nullptr);
    m_commentPicture = std::move(thumbnail);
    picture->SetPicture(m_commentPicture ? &*m_commentPicture : nullptr);
    picture->update();
}

// Only disables buttons, never enables them. A network message or an already blocked sender leaves
// nothing to ignore, and a read item nothing to mark.
void CNewInboxDlg::ShowInboxItemHint(const CT_InBox& item)
{
    const InboxSenderState sender = LookUpInboxSender(item);
    if (IsNetworkMessage(item) || sender.blocked)
        DisableDlgItem(kIgnoreSender);
    if (IsInboxItemRead(item))
        DisableDlgItem(kMarkRead);
    static_cast<CLabel*>(GetDlgItem(*this, kHint))
        ->SetText(QString::fromStdString(InboxItemHint(item, sender, IsChatUnavailable())));
}

// Despite the name, the texts are rewritten along with the icon, and the sender's state is looked
// up anew. An index without a row is passed over.
void CNewInboxDlg::RefreshInboxRowImage(int row)
{
    if (QTreeWidgetItem* const item = m_list->topLevelItem(row))
        FillRow(*item, LookUpInboxSender(*RecordAt(row)), true);
}

// Runs the item's action by type: refuse, accept or add the contact, then mark it read and open an
// album, web page or chat. Nothing happens, not even the marking, if the row has no record or the
// host's sign-in check fails.
void CNewInboxDlg::ActivateInboxItem(int row)
{
    CT_InBox* const item = RecordAt(row);
    if (item == nullptr || !m_host.CheckSignedIn())
        return;
    const std::string kind = item->TypeFlag.GetValue();
    const std::string sender = item->SenderClientGUID.GetValue();
    const bool album = IsAlbumInvitation(*item) || IsAlbumNotice(*item);
    // An album rated "9999" is refused while adult content is hidden. The item still counts as
    // dealt with: it is marked read, but neither accepted nor opened.
    if (album && item->SenderContentRating.GetValue() == "9999" && IsAdultContentHidden()) {
        (void)ShowMessageDlg(IDS_INBOX_ADULT_REFUSED, IDB_MESSAGE_BANNER, this);
        MarkInboxItemRead(*item);
        RefreshInboxRowImage(row);
        return;
    }
    // An album invitation is accepted, with the host sending the coupon claim; types "1501" and
    // "0014" add the sender as a contact instead. The results are not looked at, so the item is
    // marked read either way.
    if (IsAlbumInvitation(*item))
        (void)AcceptInvitation(*item, std::bind_front(&IInboxDlgHost::SendClaimCoupon, &m_host));
    else if (kind == "1501" || kind == "0014")
        (void)AddInvitationContact(sender, item->SenderUserName.GetValue(), item->SenderAlias.GetValue());
    // Asked after the steps above, which may just have added the sender as a contact. The answer
    // decides below whether an invited album opens in the program or through its web link; an
    // album notice opens in the program regardless.
    const bool online = IsContactOnline(sender);
    MarkInboxItemRead(*item);
    RefreshInboxRowImage(row);
    if (IsNetworkMessage(*item)) {
        OpenWebLink(*item);
        return;
    }
    // A shared, new or changed album has no web page: it opens in the
    // program, where an owner who is not on line is waited for and then
    // reported.
    if ((IsAlbumInvitation(*item) && online) || IsAlbumNotice(*item))
        m_host.BrowseToInvitedAlbum(sender, item->SenderContentGUID.GetValue());
    else
        OpenWebLink(*item);
    // This comes on top of the branch above: a comment may open its web link and then a chat as
    // well. The chat needs chat to be available, a sender who is not blocked and an existing
    // contact record.
    if (kind == "0013" && !IsChatUnavailable() && DB_IsBlockedContactCached(sender) == 0) {
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(sender.c_str()));
        if (contact)
            m_host.OpenChat(sender);
    }
}

// The row is redrawn after the record is marked, since it is filled from the record. The hint step
// then disables Mark as Read if the item counts as read.
void CNewInboxDlg::MarkSelectedRead()
{
    const int row = m_list->GetFirstSelectedItem();
    if (CT_InBox* const item = RecordAt(row)) {
        MarkInboxItemRead(*item);
        RefreshInboxRowImage(row);
        ShowInboxItemHint(*item);
    }
}

void CNewInboxDlg::IgnoreSelectedSender()
{
    const int row = m_list->GetFirstSelectedItem();
    CT_InBox* const item = RecordAt(row);
    if (item == nullptr || IsNetworkMessage(*item))
        return;
    const std::string sender = item->SenderClientGUID.GetValue();
    // A sender already on the blocked list is not added twice. A new entry is listed under the
    // alias or, if that is empty, the user name; in both cases the item is marked read.
    if (DB_IsBlockedContact(sender) == 0) {
        const std::string alias = item->SenderAlias.GetValue();
        (void)DB_AddBlockedContact(sender, alias.empty() ? item->SenderUserName.GetValue() : alias);
    }
    MarkInboxItemRead(*item);
    RefreshInboxRowImage(row);
    ShowInboxItemHint(*item);
}

void CNewInboxDlg::ClearInbox()
{
    const int count = m_list->topLevelItemCount();
    if (count == 0)
        return;
    // Selects the wording of the question: one unread item is enough and ends the search. Items
    // without a UniGuid are not counted, as the loop below does not delete them either.
    bool unread = false;
    for (int row = 0; row < count && !unread; ++row) {
        const CT_InBox* const item = RecordAt(row);
        unread = !item->UniGuid.GetValue().empty() && !IsInboxItemRead(*item);
    }
    CYesNoDlg question(unread ? IDS_INBOX_CLEAR_UNREAD : IDS_INBOX_CLEAR);
    if (RunModal(question) != IDYES)
        return;
    // From the last row up, so that taking a row out does not shift those still to visit: removing
    // row 2 leaves rows 0 and 1 where they were.
    for (int row = count - 1; row >= 0; --row) {
        const CT_InBox* const item = RecordAt(row);
        // A row goes only after its database entry was deleted, so an item that could not be
        // deleted stays visible. Taking the item out hands it to the caller, hence the delete; its
        // record remains in m_records.
        if (!item->UniGuid.GetValue().empty() && DB_DeleteInboxItem(item) != 0)
            delete m_list->takeTopLevelItem(row);
    }
    // Rows that remain keep Clear Inbox enabled, and the first of them is selected; otherwise the
    // empty-inbox hint appears.
    UpdateInboxButtons();
    SelectRow(0);
    RefreshInboxIndicator();
}

void CNewInboxDlg::ShowOptions()
{
    CInOptionsDlg options(this);
    (void)RunModal(options);
}

// Both events reach the window as message ids; the arguments wait at the event and are popped for
// this target. Popped arguments must be released even when Read cannot make sense of them.
void CNewInboxDlg::OnMessage(std::uint32_t message)
{
    if (message == EV_INBOX_UPDATE_NOTIFICATION.Message() && EV_INBOX_UPDATE_NOTIFICATION.Event() != nullptr) {
        if (ArgList* const args = EV_INBOX_UPDATE_NOTIFICATION.Event()->PopArgsForWindow(m_target, message)) {
            if (const auto added = EV_INBOX_UPDATE_NOTIFICATION.Read(*args))
                OnInboxUpdate(std::get<0>(*added));
            args->Release();
        }
    } else if (message == EV_CONTACT_NS_STATUS_CHANGE.Message() && EV_CONTACT_NS_STATUS_CHANGE.Event() != nullptr) {
        if (ArgList* const args = EV_CONTACT_NS_STATUS_CHANGE.Event()->PopArgsForWindow(m_target, message)) {
            if (const auto status = EV_CONTACT_NS_STATUS_CHANGE.Read(*args))
                std::apply([this](const auto&... values) { OnContactStatusChange(values...); }, *status);
            args->Release();
        }
    }
}

void CNewInboxDlg::OnInboxUpdate(const std::string& uniGuid)
{
    auto record = std::make_unique<CT_InBox>();
    // An empty id or an item that cannot be read from the database adds no row.
    if (uniGuid.empty() || DB_GetInboxItem(uniGuid, record.get()) == 0)
        return;
    // Taken before the record is moved into MakeRow, after which this pointer is null.
    const std::string key = ArrivalKey(*record);
    QTreeWidgetItem* const row = MakeRow(std::move(record));
    if (row == nullptr)
        return;
    // Before the first older row, so that the newest stays first. The item
    // the member had selected stays selected, wherever its row moved.
    QTreeWidgetItem* const selected = m_list->topLevelItem(m_list->GetFirstSelectedItem());
    // Rows with the same arrival text are passed too, so the new item goes below its equals. With
    // keys 12, 10 and 8 in the list, a new 10 stops at the 8 and is inserted at index 2.
    int at = 0;
    while (at < m_list->topLevelItemCount() && ArrivalKey(*RecordAt(at)) >= key)
        ++at;
    m_list->insertTopLevelItem(at, row);
    UpdateInboxButtons();
    if (selected != nullptr)
        m_list->setCurrentItem(selected);
}

void CNewInboxDlg::OnContactStatusChange(const std::string& contact, bool cameOnline)
{
    // A report of going off line is ignored while the contact still counts as on line, so the rows
    // do not change for it.
    if (!cameOnline && IsContactOnline(contact))
        return;
    bool refreshed = false;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const CT_InBox* const item = RecordAt(row);
        // Sender and contact are compared by their first 32 characters only, case included;
        // whatever follows in either id does not matter. Network messages are left out.
        if (IsNetworkMessage(*item) || item->SenderClientGUID.GetValue().compare(0, 32, contact, 0, 32) != 0)
            continue;
        RefreshInboxRowImage(row);
        refreshed = true;
    }
    // The hint can depend on the sender's state, so the selected item is shown anew once a row has
    // been refreshed.
    const int selected = m_list->GetFirstSelectedItem();
    if (refreshed && selected >= 0)
        OnSelectionChanged();
}

void CNewInboxDlg::Unsubscribe()
{
    // The target is made in OnInitDialog, so a dialog that was never initialised has nothing to
    // take back.
    if (m_target) {
        (void)EV_INBOX_UPDATE_NOTIFICATION.UnsubscribeWindow(m_target);
        (void)EV_CONTACT_NS_STATUS_CHANGE.UnsubscribeWindow(m_target);
    }
}

// Ends the arrival of new rows and clears the inbox-open flag when the dialog closes, without
// waiting for the object to be destroyed.
void CNewInboxDlg::done(int result)
{
    if (m_target)
        (void)EV_INBOX_UPDATE_NOTIFICATION.UnsubscribeWindow(m_target);
    SetInboxOpen(false);
    CVadroDlg::done(result);
}
