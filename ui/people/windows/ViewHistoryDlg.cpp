/*
 * Shows a history of albums or files, with the details and viewers of the selected one. The
 * session holds the entries and their order; the rows are copies that carry the content's GUID, by
 * which they are matched to entries again. Choosing a sort order refills the upper list and
 * selects its first row, and that selection in turn fills the details, the preview and the
 * viewers. Update messages refresh one entry and its row in place, from the subscription in
 * OnInitDialog until done or the destructor ends it. One class serves both kinds, so controls of
 * the other kind are missing and lookups for them give null.
 */
#include "ui/people/windows/ViewHistoryDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/HistoryStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "imaging/LiveImageObject.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/VadroListCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>

namespace {

constexpr int kHistoryBanner = 16047;
constexpr int kEntryRole = Qt::UserRole;

// The two templates differ in their texts and the file's extra details. The
// upper list is wide enough for its columns whole, a name of 30 average
// characters among them; the details leave the pictures room for whole
// thumbnails.
int ViewHistoryTemplate(ViewHistoryKind kind)
{
    // Both templates are registered on the first call, whichever kind is asked for, and not again.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CViewHistoryDlg;
        constexpr int kWidth = 526;
        constexpr int kList = 365;              // the upper list's width
        constexpr int kX = 7 + kList + 7;       // the details' left
        // In numbers: the details begin at 7 + 365 + 7 = 379 and are 526 - 7 - 379 = 140 wide, and
        // their values begin at 379 + 52 = 431.
        constexpr int kDetails = kWidth - 7 - kX;
        constexpr int kValue = kX + 52;         // a detail's value
        constexpr int kUpperBottom = 176;
        for (const bool albums : {true, false}) {
            std::vector<DlgItemTemplate> items {
                {16021, K::Static, albums ? "Albums viewed" : "Files viewed and downloaded", 7, 4, kList, 10},
                {albums ? D::IDC_ALBUMS : D::IDC_FILES, K::Custom, "", 7, 16, kList, kUpperBottom - 16},
                {IDC_STATIC, K::Static, "Sort by:", kX, 17, 38, 10},
                {D::IDC_SORT, K::Custom, "", kX + 40, 15, kDetails - 40, 12},
                {IDC_STATIC, K::Static, "Description:", kX, 32, kDetails, 10},
                {D::IDC_DESCRIPTION, K::Static, "", kX, 42, kDetails, 24},
                {IDC_STATIC, K::Static, albums ? "Rating:" : "File size:", kX, 70, 50, 10},
                {albums ? D::IDC_RATING : D::IDC_FILE_SIZE, K::Static, "", kValue, 70, kDetails - 52, 10},
                {IDC_STATIC, K::Static, albums ? "# of Views:" : "# of Viewers:", kX, 81, 50, 10},
                {D::IDC_COUNT, K::Static, "", kValue, 81, kDetails - 52, 10},
                // Eight of the album's thumbnails, or the file's whole one.
                albums ? DlgItemTemplate {D::IDC_ALBUM_PREVIEW, K::Custom, "", kX, 94, kDetails, kUpperBottom - 94}
                       : DlgItemTemplate {D::IDC_FILE_PICTURE, K::Custom, "", kX, 122, kDetails, kUpperBottom - 122},
                {12125, K::Static, albums ? "Album viewers" : "File viewers", 7, 182, kWidth - 14, 10},
                {D::IDC_VIEWERS, K::Custom, "", 7, 194, kWidth - 14, 110},
                {D::IDC_CLEAR_HISTORY, K::OwnerDrawButton, "Clear &History", 7, 312, 70, 14},
                {IDOK, K::OwnerDrawButton, "&Close", kWidth - 7 - 55, 312, 55, 14},
            };
            // These rows fill the gap the file layout leaves above its picture: the last one ends
            // at 103 + 18 = 121 and the picture begins at 122.
            if (!albums) {
                items.push_back({IDC_STATIC, K::Static, "File date:", kX, 92, 50, 10});
                items.push_back({D::IDC_FILE_DATE, K::Static, "", kValue, 92, kDetails - 52, 10});
                items.push_back({IDC_STATIC, K::Static, "File info:", kX, 103, 50, 10});
                // A movie's line (size, bit rate and length) takes two lines.
                items.push_back({D::IDC_FILE_INFO, K::Static, "", kValue, 103, kDetails - 52, 18});
            }
            RegisterDialogTemplate(
                {albums ? D::kAlbumTemplateId : D::kImageTemplateId, "History", kWidth, 332, std::move(items)});
        }
        return true;
    }();
    (void)registered;
    return kind == ViewHistoryKind::Albums ? CViewHistoryDlg::kAlbumTemplateId : CViewHistoryDlg::kImageTemplateId;
}

QPixmap Icon(int id)
{
    return LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(id));
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CViewHistoryDlg::CViewHistoryDlg(ViewHistoryKind kind, QWidget* parent, CLiveOption* settings)
    : CVadroDlg(ViewHistoryTemplate(kind), parent,
                kind == ViewHistoryKind::Albums ? IDS_ALBUM_HISTORY_BANNER : IDS_FILE_HISTORY_BANNER, kHistoryBanner),
      m_session(kind, settings), m_previews(CurrentInstance<IThumbPreviewSource>::Get())
{
    OnCommandId(IDC_CLEAR_HISTORY, [this] { OnClearHistory(); });
    OnCommandId(IDOK, [this] { accept(); });
}

CViewHistoryDlg::~CViewHistoryDlg()
{
    // Covers a window that is destroyed without passing through done; after done this does
    // nothing.
    Unsubscribe();
    // The lists and the sort box outlive this part of the window: they call
    // back no more.
    for (const int id : {ContentsId(), IDC_VIEWERS, IDC_SORT})
        if (QWidget* const control = GetDlgItem(*this, id))
            control->disconnect(this);
}

QWidget* CViewHistoryDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_ALBUMS || item.id == IDC_FILES || item.id == IDC_VIEWERS)
        return new CVadroListCtrl(Theme());
    if (item.id == IDC_SORT)
        return new QComboBox;
    // Only the album template has this item, so in a file window AlbumPreview finds nothing and
    // ShowPreview goes on to the picture.
    if (item.id == IDC_ALBUM_PREVIEW)
        return CStaticThumbPreview::CreateOverCurrentSource(Theme(), 4, 2, 2, 4);
    if (item.id == IDC_FILE_PICTURE) {
        if (m_previews == nullptr)
            return nullptr; // the place stays blank
        auto* const picture = new CRoundPicture(Theme());
        // A double click counts only while a thumbnail is shown and a file is chosen. The handler
        // can use m_previews unchecked because the picture is made only when there is a source.
        connect(picture, &CStaticPic::PictureDoubleClicked, this, [this](const QImage* shown) {
            if (shown != nullptr && !m_fileGuid.empty())
                m_previews->OpenItemViewer(*this, m_fileGuid);
        });
        return picture;
    }
    return CVadroDlg::CreateDlgItem(item);
}

CStaticThumbPreview* CViewHistoryDlg::AlbumPreview() const
{
    return dynamic_cast<CStaticThumbPreview*>(GetDlgItem(*this, IDC_ALBUM_PREVIEW));
}

CRoundPicture* CViewHistoryDlg::FilePicture() const
{
    return dynamic_cast<CRoundPicture*>(GetDlgItem(*this, IDC_FILE_PICTURE));
}

void CViewHistoryDlg::ShowPreview(const std::string& contentGuid)
{
    // An album window is done here, as the preview control loads the album by itself. The rest
    // serves the file picture, and without either control there is nothing to show.
    if (CStaticThumbPreview* const preview = AlbumPreview()) {
        preview->SetAlbum(contentGuid);
        return;
    }
    if (FilePicture() == nullptr)
        return;
    // The GUID is set before the request, so that the answer can be compared with it even if it
    // comes at once. When file B is chosen while A's thumbnail is still on its way, m_fileGuid is
    // B by the time A's arrives, and A's is dropped.
    m_fileGuid = contentGuid;
    // Takes the former file's picture away at once, so it doesn't stand beside the new file's
    // details while the thumbnail is awaited.
    SetFilePicture(std::nullopt);
    if (!contentGuid.empty())
        m_previews->Thumbnail(contentGuid, *this, [this, contentGuid](std::optional<QImage> thumbnail) {
            if (contentGuid == m_fileGuid) // not another file's by now
                SetFilePicture(std::move(thumbnail));
        });
}

void CViewHistoryDlg::SetFilePicture(std::optional<QImage> thumbnail)
{
    CRoundPicture* const picture = FilePicture();
    if (picture == nullptr)
        return;
    // The control points into the kept thumbnail: let go of it first.
    picture->SetPicture(nullptr);
    m_filePicture = std::move(thumbnail);
    // The control gets a pointer into m_filePicture, not an image of its own. The member must
    // therefore change only through this method, which takes the pointer back first.
    picture->SetPicture(m_filePicture ? &*m_filePicture : nullptr);
    picture->update();
}

int CViewHistoryDlg::ContentsId() const
{
    return IsAlbums() ? IDC_ALBUMS : IDC_FILES;
}

CVadroListCtrl* CViewHistoryDlg::Contents() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, ContentsId()));
}

CVadroListCtrl* CViewHistoryDlg::Viewers() const
{
    return dynamic_cast<CVadroListCtrl*>(GetDlgItem(*this, IDC_VIEWERS));
}

QComboBox* CViewHistoryDlg::SortBox() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(*this, IDC_SORT));
}

const CViewHistoryDlg::HistoryUpdateEvent& CViewHistoryDlg::Event() const
{
    return IsAlbums() ? EV_ALBUM_UPDATE_NOTIFICATION : EV_IMAGE_UPDATE_NOTIFICATION;
}

bool CViewHistoryDlg::OnInitDialog()
{
    // While this is set, OnContentChosen returns at once, so no selection is acted on before the
    // session has loaded.
    m_initialising = true;
    CVadroDlg::OnInitDialog();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QComboBox* const sort = SortBox();
    sort->addItems({IsAlbums() ? QStringLiteral("Album name") : QStringLiteral("File name"),
                    QStringLiteral("Most popular"), QStringLiteral("Latest view date")});
    // The stored choice is set before the box is connected, so it doesn't start a sort of its own;
    // the call to OnSortChosen further down does the first fill.
    sort->setCurrentIndex(m_session.SortIndex());
    using Titles = std::array<unsigned, 3>;
    SetUpList(*Contents(), IsAlbums() ? Titles {IDS_ALBUM_HISTORY_NAME, IDS_ALBUM_HISTORY_DATE, IDS_ALBUM_HISTORY_MORE}
                                      : Titles {IDS_FILE_HISTORY_NAME, IDS_FILE_HISTORY_DATE, IDS_FILE_HISTORY_MORE});
    SetUpList(*Viewers(), IsAlbums() ? Titles {IDS_ALBUM_VIEWERS_NAME, IDS_ALBUM_VIEWERS_DATE, IDS_ALBUM_VIEWERS_MORE}
                                     : Titles {IDS_FILE_VIEWERS_NAME, IDS_FILE_VIEWERS_DATE, IDS_FILE_VIEWERS_MORE});
    (void)m_session.Load();
    // Must be cleared before the first fill below, or the first row would be selected without its
    // details and viewers.
    m_initialising = false;
    // Updates are subscribed to only after loading, so that OnMessage works on a loaded session
    // and on lists that have their columns.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    (void)Event().SubscribeWindow(m_window);
    // Connected ahead of the first fill, because it is this signal that carries the selection of
    // the first row to OnContentChosen.
    connect(Contents(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnContentChosen(current); });
    connect(sort, &QComboBox::currentIndexChanged, this, &CViewHistoryDlg::OnSortChosen);
    // Fills the list in the chosen order and selects its first row.
    OnSortChosen(sort->currentIndex());
    EnableDlgItem(IDC_CLEAR_HISTORY, Contents()->topLevelItemCount() > 0);
    QApplication::restoreOverrideCursor();
    return true;
}

void CViewHistoryDlg::done(int result)
{
    // Unsubscribes first, so that no update can add or change rows once the lists are being
    // emptied.
    Unsubscribe();
    Viewers()->clear();
    Contents()->clear();
    CVadroDlg::done(result);
}

void CViewHistoryDlg::Unsubscribe()
{
    // m_window doubles as the mark of a live subscription: it is reset here, which lets done and
    // the destructor both call this.
    if (m_window) {
        (void)Event().UnsubscribeWindow(m_window);
        m_window.reset();
    }
}

void CViewHistoryDlg::SetUpList(CVadroListCtrl& list, const std::array<unsigned, 3>& titles)
{
    // Column 0 has no title and holds only the icon and, under kEntryRole, the GUID. The three
    // texts follow in columns 1 to 3.
    list.setColumnCount(4);
    list.setHeaderLabels(
        {QString(), LoadResourceText(titles[0]), LoadResourceText(titles[1]), LoadResourceText(titles[2])});
    list.setRootIsDecorated(false);
    list.setAllColumnsShowFocus(true);
    list.SetGridLines(true);
    list.InitSortHeader();
    const QFontMetrics metrics(list.font());
    const QString sample = LoadResourceText(IDS_AVERAGE_CHARS_SAMPLE);
    // The sample text's width divided by its length gives the average character. An empty sample
    // falls back to the font's own figure, which also avoids a division by zero.
    const int average = sample.isEmpty() ? metrics.averageCharWidth()
                                         : metrics.horizontalAdvance(sample) / static_cast<int>(sample.size());
    // A cell's text has the style's margin on either side.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    // 40 * 3 / 4 makes 30 average characters. With an average of 6 and margins of 6 the column is
    // 6 * 40 * 3 / 4 + 2 + 6 = 188 wide. Multiplying first keeps the integer division exact.
    const int nameWidth = average * 40 * 3 / 4 + 2 + margins;
    // The date column is measured with a sample of wide letters, not with the dates themselves, so
    // it needs no new fit when rows change.
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("Wew Wew 00, 0000 - 00:00")) + 2 + margins;
    list.header()->resizeSection(0, 24);
    list.header()->resizeSection(1, nameWidth);
    list.header()->resizeSection(2, dateWidth);
    // A stretched last section would take its width from the header and override the one
    // FitLastColumn sets.
    list.header()->setStretchLastSection(false);
    FitLastColumn(list);
}

void CViewHistoryDlg::FitLastColumn(CVadroListCtrl& list)
{
    // The last column takes the rest of the list's width, and more when its
    // texts need it (the list then scrolls sideways).
    const QHeaderView& header = *list.header();
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Takes the list's whole width rather than the viewport's and always leaves room for a scroll
    // bar, so the result is the same whether or not the bar shows. A list of 700 with a frame of
    // 1, columns of 188 and 150 and a bar of 16 leaves 700 - 2 - 188 - 150 - 16 - 25 = 319.
    int width = list.width() - 2 * list.frameWidth() - header.sectionSize(1) - header.sectionSize(2) - scrollBar - 25;
    const QFontMetrics metrics(list.font());
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list.topLevelItem(i)->text(3)) + margins);
    // In a narrow list the rest can be small or even negative; 40 is the least the column gets.
    list.header()->resizeSection(3, std::max(width, 40));
}

void CViewHistoryDlg::ShowContentRow(QTreeWidgetItem& row, const ViewHistoryEntry& entry)
{
    // The GUID ties the row to its entry. EntryOf and OnMessage find rows and entries by it, so a
    // row's position need not match the entry's index.
    row.setData(0, kEntryRole, Q(entry.contentGuid));
    row.setText(1, Q(IsAlbums() ? entry.name : GetDisplayFileName(entry.name)));
    row.setText(2, Q(FormatStoredDate(entry.latestDate)));
    row.setText(3, Q(m_session.CountsText(entry.views, entry.downloads)));
}

void CViewHistoryDlg::FillContents()
{
    CVadroListCtrl* const list = Contents();
    // Painting is held back until all rows are in and the last column fits, which spares the user
    // the half-filled states.
    list->setUpdatesEnabled(false);
    list->clear();
    const QPixmap privateAlbum = Icon(14128);
    const QPixmap publicAlbum = Icon(14130);
    const QPixmap file = Icon(14162);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_session.Entries().size()));
    for (const ViewHistoryEntry& entry : m_session.Entries()) {
        auto* const row = new QTreeWidgetItem;
        row->setIcon(0, IsAlbums() ? (entry.wasPrivate ? privateAlbum : publicAlbum) : file);
        ShowContentRow(*row, entry);
        rows.push_back(row);
    }
    // The rows are made without a parent and handed over in one call, which is cheaper than
    // inserting them singly. From here the list owns them.
    list->addTopLevelItems(rows);
    FitLastColumn(*list);
    list->setUpdatesEnabled(true);
}

int CViewHistoryDlg::EntryOf(const QTreeWidgetItem* item) const
{
    // A null item is normal here: the list reports it when no row is current.
    if (item == nullptr)
        return -1;
    // Searches by GUID at each call instead of keeping an index in the row, since sorting or
    // refreshing the session may move its entries.
    const std::string guid = item->data(0, kEntryRole).toString().toStdString();
    const auto& entries = m_session.Entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&guid](const ViewHistoryEntry& entry) { return entry.contentGuid == guid; });
    return found != entries.end() ? static_cast<int>(found - entries.begin()) : -1;
}

void CViewHistoryDlg::OnSortChosen(int index)
{
    // The session must take the new order first, because FillContents lists the entries just as
    // the session gives them.
    m_session.SetSort(index);
    FillContents();
    CVadroListCtrl* const list = Contents();
    // Making the first row current brings on OnContentChosen, so this method need not fill the
    // details itself. In an empty list nothing is selected.
    if (list->topLevelItemCount() > 0) {
        list->scrollToItem(list->topLevelItem(0));
        list->setCurrentItem(list->topLevelItem(0));
    }
}

void CViewHistoryDlg::OnContentChosen(QTreeWidgetItem* item)
{
    if (m_initialising)
        return;
    // Emptied before the lookup, so that a row without an entry doesn't keep the viewers of the
    // one before.
    Viewers()->clear();
    const int index = EntryOf(item);
    if (index < 0) {
        ClearDetails();
        return;
    }
    // Qt stacks override cursors, so this pair nests within the one in OnInitDialog, and the wait
    // cursor holds there until the outer restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowDetails(static_cast<std::size_t>(index));
    // The GUID is copied, so the session call below doesn't rest on a reference into the session's
    // own entries.
    const std::string guid = m_session.Entries()[static_cast<std::size_t>(index)].contentGuid;
    const QPixmap online = Icon(6128);
    const QPixmap offline = Icon(6127);
    for (const ViewHistoryViewer& viewer : m_session.Viewers(guid)) {
        auto* const row = new QTreeWidgetItem(Viewers());
        row->setIcon(0, viewer.online ? online : offline);
        row->setText(1, Q(viewer.name));
        row->setText(2, Q(FormatStoredDate(viewer.latestDate)));
        row->setText(3, Q(m_session.CountsText(viewer.views, viewer.others)));
    }
    // Fitted after the rows are in, since the width depends on their texts.
    FitLastColumn(*Viewers());
    QApplication::restoreOverrideCursor();
}

void CViewHistoryDlg::ShowDetails(std::size_t index)
{
    // A label the template lacks is passed over rather than being an error.
    const auto set = [this](int id, const std::string& text) {
        if (auto* const label = qobject_cast<QLabel*>(GetDlgItem(*this, id)))
            label->setText(Q(text));
    };
    const ViewHistoryEntry& entry = m_session.Entries()[index];
    set(IDC_DESCRIPTION, entry.description);
    ShowPreview(entry.contentGuid);
    // IDC_COUNT means different things: for an album it is the entry's number of views, for a file
    // the number of viewers the session counts.
    if (IsAlbums()) {
        set(IDC_RATING, m_session.DetailsRating(entry));
        set(IDC_COUNT, std::to_string(entry.views));
        return;
    }
    set(IDC_FILE_SIZE, FormatFileSize(entry.fileSize));
    // The file's own date: the entry's date is the last view's.
    const std::string fileDate = m_session.FileDate(index);
    set(IDC_FILE_DATE, fileDate.empty() ? std::string() : FormatStoredDate(fileDate));
    set(IDC_FILE_INFO, m_session.DetailsFileInfo(entry));
    set(IDC_COUNT, std::to_string(m_session.CountViewers(index)));
}

void CViewHistoryDlg::ClearDetails()
{
    // Runs through the labels of both kinds; those not in this window are skipped, so no case for
    // the kind is needed.
    for (const int id : {IDC_DESCRIPTION, IDC_RATING, IDC_FILE_SIZE, IDC_COUNT, IDC_FILE_DATE, IDC_FILE_INFO})
        if (auto* const label = qobject_cast<QLabel*>(GetDlgItem(*this, id)))
            label->clear();
    ShowPreview({});
}

void CViewHistoryDlg::OnClearHistory()
{
    // The order matters: with no rows the session isn't asked to clear at all. If its Clear
    // returns false, the lists and details stay as they are.
    if (Contents()->topLevelItemCount() == 0 || !m_session.Clear())
        return;
    Viewers()->clear();
    Contents()->clear();
    ClearDetails();
    EnableDlgItem(IDC_CLEAR_HISTORY, Contents()->topLevelItemCount() > 0);
}

void CViewHistoryDlg::OnMessage(const platform::Message& message)
{
    const auto notice = Event().Pop(message);
    // Besides being readable, the notice must name this window's kind; an album window ignores an
    // image notice and the other way round.
    if (!notice || std::get<0>(*notice) != (IsAlbums() ? "ALBUM_Notification" : "IMAGE_Notification"))
        return;
    const std::string& guid = std::get<1>(*notice);
    // The session is brought up to date first and the row is then drawn from its entry. Without an
    // index there is nothing to show and the list stays untouched.
    const std::optional<std::size_t> index = m_session.Refresh(guid);
    if (!index)
        return;
    CVadroListCtrl* const list = Contents();
    const ViewHistoryEntry& entry = m_session.Entries()[*index];
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* const row = list->topLevelItem(i);
        if (row->data(0, kEntryRole).toString().toStdString() != guid)
            continue;
        // The row is rewritten where it stands, even if its new date or count would sort it
        // elsewhere. It moves only when the list is next filled.
        ShowContentRow(*row, entry);
        FitLastColumn(*list);
        // Only the selected content has its details and viewers on view, so only then are they
        // loaded again; the selection itself doesn't change and would send no signal.
        if (row == list->currentItem())
            OnContentChosen(row);
        return;
    }
    // A content seen for the first time joins at the end.
    auto* const row = new QTreeWidgetItem(list);
    row->setIcon(0, IsAlbums() ? Icon(entry.wasPrivate ? 14128 : 14130) : Icon(14162));
    ShowContentRow(*row, entry);
    FitLastColumn(*list);
    // The list may have been empty until now, with the button disabled since the window opened or
    // the history was cleared.
    EnableDlgItem(IDC_CLEAR_HISTORY, true);
}
