/*
 * Shows running and finished downloads, uploads, media streams and hosted invitation uploads as
 * five groups of rows in two tree lists, where the member can cancel them, clear finished ones or
 * block the other side. A timer drives the display: for each group, Refresh gathers ids from the
 * managers in m_sources, copies their values, then writes rows and the placeholder. The row maps
 * tie ids to tree items, and a row that is no longer live is skipped by later refreshes. A null
 * manager leaves its groups empty. Database work goes out through DB_CallThen and its answers come
 * back through m_calls. OnInitDialog must build the lists and group lines before the first
 * refresh.
 */
#include "transfers/windows/ManageTrafficDlg.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "core/text/TimeSpanFormat.h"
#include "core/text/TrafficStringIds.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathCmds.h"
#include "database/people/BlockedContactCache.h"
#include "database/people/BlockedContactCmds.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ContactHelpers.h"
#include "platform/qt/QtCallQueue.h"
#include "transfers/TransferManager.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/SizerBar.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/YesNoWarnDlg.h"

#include <QIcon>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr int kDownloadTrafficLabel = 12496;
constexpr int kUploadTrafficLabel = 12497;
// The two image numbers are positions in m_images, so they must keep the order in which
// OnInitDialog loads the pictures.
constexpr int kGroupImage = 0;
constexpr int kRowImage = 1;
// Item data role that WriteCells and UpdatePlaceholder set and IsFinishedRow reads. It lies above
// Qt::UserRole so that it cannot clash with the roles Qt uses itself.
constexpr int kFinishedRole = Qt::UserRole + 40;
constexpr int kWindowIcon = 100;
// Milliseconds between two refreshes, so a row can trail its manager by about half a second.
constexpr int kPeriodMs = 500;

// Called while the constructor works out the arguments for its base class, so the tree-list class
// and the template are registered before the base sees the template id. The once flag makes later
// dialogs skip the registration and just get the id.
int TrafficTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        RegisterTreeListClass();
        RegisterDialogTemplate(
            {CManageTrafficDlg::kTemplateId, "Manage Transfers", 407, 303,
             {
                 {kDownloadTrafficLabel, K::Static, "Download Traffic", 7, 7, 393, 8, 0},
                 {CManageTrafficDlg::kDownloadList, K::TreeList, "", 7, 48, 393, 78, 0},
                 {CManageTrafficDlg::kBlockDownloadUser, K::OwnerDrawButton, "Block User", 7, 131, 55, 14, 0},
                 {CManageTrafficDlg::kClearDownloads, K::OwnerDrawButton, "Clear all Completed Downloads", 68, 131,
                  118, 14, 0},
                 {CManageTrafficDlg::kCancelDownload, K::OwnerDrawButton, "Cancel Selected", 191, 131, 73, 14, 0},
                 {kUploadTrafficLabel, K::Static, "Upload Traffic", 7, 146, 393, 8, 0},
                 {CManageTrafficDlg::kUploadList, K::TreeList, "", 7, 198, 393, 79, 0},
                 {CManageTrafficDlg::kBlockUploadUser, K::OwnerDrawButton, "Block User", 7, 282, 55, 14, 0},
                 {CManageTrafficDlg::kClearUploads, K::OwnerDrawButton, "Clear all Completed Uploads", 68, 282, 118,
                  14, 0},
                 {CManageTrafficDlg::kCancelUpload, K::OwnerDrawButton, "Cancel Selected", 191, 282, 73, 14, 0},
                 {IDCANCEL, K::OwnerDrawButton, "Close", 350, 282, 50, 14, 0},
             }});
    });
    return CManageTrafficDlg::kTemplateId;
}

// Two halves, each a traffic label, its list and its row of buttons; the
// sizer bar between them moves their border. Entry 2 is the banner's height.
constexpr int kBannerEntry = 2;

// The table is static, so the returned pointer outlives the call. Groups nest: an entry with
// LAYOUT_COLUMNS or LAYOUT_ROWS runs up to its own LAYOUT_END_GROUP, and the two must stay
// balanced. An entry put in before the banner's one shifts its position, and kBannerEntry has to
// move with it.
LayoutEntry* TrafficLayout()
{
    static LayoutEntry table[] = {
        {LAYOUT_COLUMNS | LAYOUT_REST, 0, LayoutMargins(7, 0)},
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(0, 7)},
        {LAYOUT_FIXED, -1, 0}, // the banner's height, once it is made
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
        {LAYOUT_ROWS | LAYOUT_REST, 0, 0},
        {LAYOUT_FIXED, kDownloadTrafficLabel, 22},
        {LAYOUT_REST, CManageTrafficDlg::kDownloadList, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_FIT, CManageTrafficDlg::kBlockDownloadUser, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIT, CManageTrafficDlg::kClearDownloads, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIT, CManageTrafficDlg::kCancelDownload, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, CManageTrafficDlg::kSizerBar, 3},
        {LAYOUT_COLUMNS | LAYOUT_REST, 0, 0},
        {LAYOUT_ROWS | LAYOUT_REST, 0, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIXED, kUploadTrafficLabel, 22},
        {LAYOUT_REST, CManageTrafficDlg::kUploadList, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_FIT, CManageTrafficDlg::kBlockUploadUser, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIT, CManageTrafficDlg::kClearUploads, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIT, CManageTrafficDlg::kCancelUpload, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_FIXED, -1, 7},
        {LAYOUT_FIT, IDCANCEL, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
    return table;
}

// The stream manager's kind of a stream group's rows.
int StreamKind(CManageTrafficDlg::Group group)
{
    // Anything but DownStreams comes out as the writer kind, so callers must pass one of the two
    // stream groups.
    return group == CManageTrafficDlg::DownStreams ? CMediaStreamMgr::kReaderStream : CMediaStreamMgr::kWriterStream;
}

std::string Text(unsigned id)
{
    // An id without a string gives empty text, which leaves a cell blank instead of stopping the
    // refresh.
    return LoadStringResource(id).value_or(std::string());
}

// The rate, or "N/A" for no rate when asked to say so.
std::string RateText(double rate, bool notApplicableWhenNone)
{
    // The cast drops the fraction: a rate of 0.4 counts as a rate here and is formatted as 0,
    // while a rate of exactly 0 gives the "N/A" text when the flag is set.
    if (rate > 0 || !notApplicableWhenNone)
        return FormatTransferRate(static_cast<std::int64_t>(rate));
    return Text(IDS_TRAFFIC_NOT_APPLICABLE);
}

// Only an active transfer looks at the sizes: 300 of 1000 gives the progress text, 1000 of 1000
// the done text. ReadValues passes TransferActive for uploads, so an upload row shows one of these
// two. An unknown state gives an empty cell.
std::string TransferStatusText(int state, std::int64_t done, std::int64_t size)
{
    switch (state) {
    case TransferActive: return done == size ? Text(IDS_TRAFFIC_DONE) : FormatProgressSize(done, size);
    case TransferContacting: return Text(IDS_TRAFFIC_CONTACTING);
    case TransferQueued: return Text(IDS_TRAFFIC_QUEUED);
    case TransferOffline: return Text(IDS_TRAFFIC_OFFLINE);
    case TransferCancelled: return Text(IDS_TRAFFIC_CANCELLED);
    case TransferPaused: return Text(IDS_TRAFFIC_PAUSED);
    case TransferComplete: return Text(IDS_TRAFFIC_COMPLETE);
    case TransferError: return Text(IDS_TRAFFIC_ERROR);
    default: return {};
    }
}

std::string InviteStatusText(const HostedUploadJobStatus& job)
{
    std::string text;
    switch (job.state) {
    case 0: return Text(IDS_INVITE_QUEUED);
    // The index counts from 0 and the text from 1: index 2 with count 10 is shown as 3 and 10. If
    // the format fails, the cell is left empty rather than showing a partial text.
    case 2: return LoadFormatString(text, IDS_INVITE_PREPARING, job.index + 1, job.count) ? text : std::string();
    case 6: return LoadFormatString(text, IDS_INVITE_SENDING, job.index + 1, job.count) ? text : std::string();
    case 8: return Text(IDS_INVITE_DONE);
    case 9: return Text(IDS_INVITE_CANCELED);
    case 10: return Text(IDS_INVITE_FAILED);
    // States 1, 3, 4, 5 and 7 end up here and share one text, as they have none of their own;
    // anything below 0 or above 10 gives an empty cell.
    default: return job.state > 0 && job.state < 10 ? Text(IDS_INVITE_CONTACTING) : std::string();
    }
}

// Speed sorts by the number behind its text; the rest as the tree-list does.
int CompareTrafficRows(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params)
{
    if (params.column != CManageTrafficDlg::kSpeedColumn)
        return TreeListCompareItems(a, b, params);
    // WriteCells stores the whole rate as the cell's value next to its text. Comparing texts would
    // go wrong across units and digit counts: as text "900" sorts after "1200", as a number before
    // it.
    const std::int64_t first = a->GetCellValue(params.column);
    const std::int64_t second = b->GetCellValue(params.column);
    const int order = first < second ? -1 : (first > second ? 1 : 0);
    // Turning the sign serves the descending order, and equal rates stay 0 either way.
    return params.ascending ? order : -order;
}

// The file part of a file's local path, else of its stored name. On the
// database thread.
std::string ReadFilePathOrName(CLiveDB& database, const std::string& fileGuid)
{
    std::string text;
    CGetFilenameFromGuidCmd path(fileGuid, &text);
    // A path that cannot be read and one that is empty are treated alike: both fall back to the
    // name in the file's record.
    if (!path.Execute(database) || text.empty()) {
        CT_FileInfo record;
        CGetFileInfoCmd info(fileGuid, &record);
        // Success of the command alone is not enough: the record must also carry the guid asked
        // for, or its name is not used. With neither path nor name the result is empty.
        text = info.Execute(database) && record.FileGUID.GetValue() == fileGuid ? record.Name.GetValue()
                                                                                 : std::string();
    }
    // Either kind of slash ends the folder part, so "C:\music\a.mp3" and "/music/a.mp3" both give
    // "a.mp3". Text without a slash is returned whole.
    const std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Blocks the member on the database thread; 1 when he was not blocked
// before.
int AddBlockedContact(CLiveDB& database, const std::string& userGuid, const std::string& name)
{
    CT_BlockedContacts record;
    record.UserGUID.SetValue(userGuid);
    record.UserName.SetValue(name);
    record.DateBlocked.SetValue(GetUtcTimestampNow());
    record.ReasonBlockedFlag.SetValue("0001"); // blocked by the member himself
    CAddBlockedContactCmd add(&record);
    return add.Execute(database);
}

} // namespace

// Gives the time left as hours, minutes and seconds. Without a rate there is nothing to divide by,
// and the text is empty.
std::string CManageTrafficDlg::TimeRemainingText(double rate, std::int64_t remaining)
{
    if (rate <= 0)
        return {};
    // Adding half the rate before the division rounds to the nearest second, as the cast alone
    // would cut off: rate 100 with 250 left gives (50 + 250) / 100 = 3 seconds, where the plain
    // quotient 2.5 would become 2.
    const auto seconds = static_cast<std::int64_t>((rate * 0.5 + static_cast<double>(remaining)) / rate);
    // The hours are counted here rather than by the time span format, so they go on past a day:
    // 90000 seconds begin with "25:".
    return FormatString("%02lld:", static_cast<long long>(seconds / 3600)) + FormatTimeSpan(seconds, "%M:%S");
}

// What one refresh read about one row. ReadValues fills it from a manager and WriteCells puts it
// into the list, so the list is written without going back to the manager.
struct CManageTrafficDlg::RowValues {
    bool finished = false;
    // False once the row must not be written again.
    bool keepLive = true;
    // Left empty for a stream, whose text WriteCells looks up through fileGuid.
    std::string what;
    std::string peer;
    std::string speed;
    // The number behind the speed text, which CompareTrafficRows sorts by.
    std::int64_t rate = 0;
    std::string status;
    std::string remaining;
    std::string fileGuid; // of a stream, named once the database answers
};

// Only connects the commands and their enabling rules. The lists are made later, in OnInitDialog,
// so a rule that runs before then has to cope with null lists, which SelectedGroup does.
CManageTrafficDlg::CManageTrafficDlg(const Sources& sources, QWidget* parent)
    : CSizeableVadroDlg(TrafficTemplate(), parent, IDS_TRAFFIC_BANNER, IDB_MESSAGE_BANNER, TrafficLayout()),
      m_sources(sources), m_calls(std::make_unique<platform::QtCallQueue>(this))
{
    SetIdleUpdateUI(true);
    OnCommandId(kBlockDownloadUser, [this] { BlockUser(true); });
    OnCommandId(kBlockUploadUser, [this] { BlockUser(false); });
    OnCommandId(kClearDownloads, [this] { ClearCompletedDownloads(); });
    OnCommandId(kClearUploads, [this] { ClearCompletedUploads(); });
    OnCommandId(kCancelDownload, [this] { CancelSelected(true); });
    OnCommandId(kCancelUpload, [this] { CancelSelected(false); });
    OnCommandId(IDCANCEL, [this] { reject(); });
    // Both halves of the window follow the same two rules. The handlers capture the flag by value,
    // since they run long after the loop variable is gone.
    for (const bool downloads : {true, false}) {
        OnUpdateCommandId(downloads ? kBlockDownloadUser : kBlockUploadUser, [this, downloads](CCmdUI& ui) {
            QTreeWidgetItem* item = nullptr;
            const Group group = SelectedGroup(downloads, item);
            // Blocking needs one real row with a member behind it: a group line, an invitation and
            // the placeholder have none. BlockUser tests the group and the group line again for
            // itself.
            ui.Enable(group != kGroupCount && group != Invites && item != m_groups[group] && !IsPlaceholder(item));
        });
        OnUpdateCommandId(downloads ? kCancelDownload : kCancelUpload, [this, downloads](CCmdUI& ui) {
            QTreeWidgetItem* item = nullptr;
            // SelectedGroup fills in the item before the right side of the && reads it. Unlike
            // blocking, cancelling also works on a group line, which stands for the whole group,
            // and on invitations.
            ui.Enable(SelectedGroup(downloads, item) != kGroupCount && !IsPlaceholder(item));
        });
    }
}

// Defined here, where QtCallQueue is a complete type, as the unique_ptr needs that to delete it.
CManageTrafficDlg::~CManageTrafficDlg() = default;

// The order of steps matters. InitList hands out the address of m_images, so the pictures come
// first; the lists and group lines must stand before the first OnTimer, which uses them without a
// null test; and the banner's height must be in the layout table before the layout is computed.
bool CManageTrafficDlg::OnInitDialog()
{
    CSizeableVadroDlg::OnInitDialog();
    setWindowIcon(LoadIconSized(kWindowIcon, 32));
    m_images = {LoadMaskedPixmap(QStringLiteral(":/icons/14225.png")),
                LoadMaskedPixmap(QStringLiteral(":/icons/14226.png"))};

    m_downloadList = new CTreeListCtrl(Theme());
    // The last argument says how many of the three groups count. The download list has two, and
    // the repeated DownStreams merely fills the array.
    InitList(*m_downloadList, kDownloadList,
             {IDS_TRAFFIC_WHAT, IDS_TRAFFIC_FROM, IDS_TRAFFIC_DOWN_SPEED, IDS_TRAFFIC_DOWN_STATUS,
              IDS_TRAFFIC_DOWN_REMAINING},
             {Downloads, DownStreams, DownStreams}, 2);
    m_uploadList = new CTreeListCtrl(Theme());
    InitList(*m_uploadList, kUploadList,
             {IDS_TRAFFIC_UP_WHAT, IDS_TRAFFIC_TO, IDS_TRAFFIC_UP_SPEED, IDS_TRAFFIC_UP_STATUS,
              IDS_TRAFFIC_UP_REMAINING},
             {Invites, Uploads, UpStreams}, 3);
    // The buttons follow a new selection at once instead of waiting for some later update.
    for (CTreeListCtrl* list : {m_downloadList, m_uploadList})
        connect(list, &CTreeListCtrl::SelectionChanged, this, [this] { UpdateCommandState(); });

    m_sizerBar = new CSizerBar;
    (void)m_sizerBar->Create(this, &WinMgr(), kSizerBar, QRect(0, 0, width(), 3));
    m_sizerBar->show();
    // The layout starts below the banner, which the base made meanwhile.
    const CDialogBanner* const banner = GetBanner();
    // QRect::bottom() is the last line inside the rectangle, hence the + 1: a banner from 0 with
    // height 60 has bottom 59, and the layout starts at 60. A missing or hidden banner takes no
    // space.
    WinMgr().Table()[kBannerEntry].param =
        banner != nullptr && !banner->isHidden() ? banner->geometry().bottom() + 1 : 0;
    WinMgr().ComputeLayout(*this);
    WinMgr().MoveChildWindows(*this);
    MinMaxInfo limits;
    WinMgr().OnGetMinMaxInfo(*this, limits);
    // The smallest window size comes from the layout, so it is asked for only now that the
    // banner's height is part of it.
    setMinimumSize(limits.minTrackSize);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(kRefreshTimer); });
    m_timer->start(kPeriodMs);
    // The timer first fires after a full period; this call fills the lists before the window waits
    // for it.
    OnTimer(kRefreshTimer);
    return true;
}

// Puts a list in the place of its template item, gives it five columns and adds a line for each of
// its groups. The group lines are kept in m_groups, and the rest of the dialog recognises rows by
// having one of them as parent.
void CManageTrafficDlg::InitList(CTreeListCtrl& list, int id, const std::array<unsigned, 5>& titles,
                                 const std::array<Group, 3>& groups, int groupCount)
{
    (void)list.AttachToDlgItem(id, *this);
    list.SetImageList(&m_images, CTreeListCtrl::ImageListKind::Normal);
    list.SetSortCallback(CompareTrafficRows);
    // These add up to 480, the number taken from the list's width for the last column. A list 700
    // wide leaves it 220; one 500 wide would leave 20, which is raised to 60. A change here must
    // change the 480 too.
    const int widths[] = {180, 120, 90, 90};
    for (int column = 0; column < 4; ++column)
        list.InsertColumn(column, LoadResourceText(titles[static_cast<std::size_t>(column)]), 0, widths[column]);
    // The last column takes what the first four leave of the list's width.
    list.InsertColumn(4, LoadResourceText(titles[4]), 0, std::max(GetDlgItemRect(id).width() - 480, 60));
    // Indexed by Group, so the order must follow the enum, as in the tables of UpdatePlaceholder
    // and CancelSelected.
    static constexpr unsigned kGroupTitles[kGroupCount] = {IDS_TRAFFIC_DOWNLOADS, IDS_TRAFFIC_DOWN_STREAMS,
                                                           IDS_TRAFFIC_INVITES, IDS_TRAFFIC_UPLOADS,
                                                           IDS_TRAFFIC_UP_STREAMS};
    for (int i = 0; i < groupCount; ++i) {
        const Group group = groups[static_cast<std::size_t>(i)];
        m_groups[group] = list.InsertItem(Text(kGroupTitles[group]), kGroupImage, kGroupImage);
    }
}

// Both lists are made in OnInitDialog, so the result can be used only from then on.
CTreeListCtrl* CManageTrafficDlg::GetList(Group group) const
{
    return IsDownloadGroup(group) ? m_downloadList : m_uploadList;
}

void CManageTrafficDlg::OnTimer(int id)
{
    if (id != kRefreshTimer)
        return;
    for (const Group group : {Downloads, DownStreams, Invites, Uploads, UpStreams})
        Refresh(group);
}

// The ids that can still be cancelled; CancelGroup and CancelTransfersOfUser work from this set so
// that finished items are left alone. A null manager gives an empty set.
std::set<std::string> CManageTrafficDlg::ActiveIds(Group group) const
{
    std::set<std::string> ids;
    CTransferManager* const transfers = m_sources.transfers;
    CMediaStreamMgr* const streams = m_sources.streams;
    if (group == Downloads && transfers != nullptr) {
        transfers->CollectDownloadIds(ids, TransferWholeFile);
    } else if (group == Uploads && transfers != nullptr) {
        transfers->CollectUploadIds(ids, TransferWholeFile);
    } else if (group == Invites && m_sources.invites != nullptr) {
        m_sources.invites->ListActiveJobs(ids);
    } else if ((group == DownStreams || group == UpStreams) && streams != nullptr) {
        // The stream manager fills a vector; moving the keys into a set gives all groups the same
        // result type and drops duplicates.
        std::vector<std::string> keys;
        streams->ListActiveStreams(keys, StreamKind(group));
        ids.insert(keys.begin(), keys.end());
    }
    return ids;
}

// The active ids are taken first and the finished ones added to the same set. An item that ends
// between the two calls is then listed by both and kept once; asked the other way round, it could
// be missed by both. This relies on the managers adding to the set they are given.
std::set<std::string> CManageTrafficDlg::CollectIds(Group group) const
{
    std::set<std::string> ids = ActiveIds(group);
    CTransferManager* const transfers = m_sources.transfers;
    CMediaStreamMgr* const streams = m_sources.streams;
    if (group == Downloads && transfers != nullptr) {
        transfers->CollectFinishedDownloadIds(ids);
    } else if (group == Uploads && transfers != nullptr) {
        transfers->CollectFinishedUploadIds(ids);
    } else if (group == Invites && m_sources.invites != nullptr) {
        m_sources.invites->ListFinishedJobs(ids);
    } else if ((group == DownStreams || group == UpStreams) && streams != nullptr) {
        std::vector<std::string> keys;
        streams->ListFinishedStreams(keys, StreamKind(group));
        ids.insert(keys.begin(), keys.end());
    }
    return ids;
}

// Returns false when the group's manager is null or knows the id neither as active nor as
// finished, and Refresh then leaves that id out for this round.
bool CManageTrafficDlg::ReadValues(Group group, const std::string& id, RowValues& values) const
{
    CTransferManager* const transfers = m_sources.transfers;
    CMediaStreamMgr* const streams = m_sources.streams;
    const std::string notApplicable = Text(IDS_TRAFFIC_NOT_APPLICABLE);
    switch (group) {
    case Downloads:
    case Uploads: {
        DownloadInfo info;
        const bool downloads = group == Downloads;
        if (transfers == nullptr)
            return false;
        // Active before finished, as in CollectIds: a transfer that ended since its id was
        // collected is still found by the second lookup.
        if (downloads ? transfers->GetDownloadInfo(id, info) : transfers->GetUploadInfo(id, info))
            values.finished = false;
        else if (downloads ? transfers->GetFinishedDownloadInfo(id, info) : transfers->GetFinishedUploadInfo(id, info))
            values.finished = true;
        else
            return false;
        // A finished transfer is written this one last time, and its row keeps those values.
        values.keepLive = !values.finished;
        // The manager keeps names as given; they are shown as lists show them.
        values.what = GetDisplayFileName(info.displayName);
        values.peer = GetContactDisplayName(info.peerGuid);
        values.speed = RateText(info.rate, true);
        values.rate = static_cast<std::int64_t>(info.rate);
        // An upload is shown by what it sent, whatever ended it.
        values.status = TransferStatusText(downloads ? info.state : TransferActive, info.received, info.expectedSize);
        values.remaining = TimeRemainingText(info.rate, info.expectedSize - info.received);
        return true;
    }
    case DownStreams:
    case UpStreams: {
        StreamSummary summary;
        if (streams == nullptr)
            return false;
        if (streams->GetActiveStreamInfo(id, summary))
            values.finished = false;
        else if (group == DownStreams ? streams->GetFinishedReaderInfo(id, summary)
                                      : streams->GetFinishedWriterInfo(id, summary))
            values.finished = true;
        else
            return false;
        values.keepLive = !values.finished;
        // A stream knows its file by guid alone, so the name is left to WriteCells, which may have
        // to wait for the database.
        values.fileGuid = summary.item;
        values.peer = GetContactDisplayName(summary.peer);
        // A closed stream shows no speed, and its sort value is 0 to match, so it does not stand
        // among the running ones by an old rate.
        values.speed = values.finished ? notApplicable : FormatTransferRate(static_cast<std::int64_t>(summary.rate));
        values.rate = values.finished ? 0 : static_cast<std::int64_t>(summary.rate);
        values.status = Text(values.finished ? IDS_TRAFFIC_STREAM_CLOSED : IDS_TRAFFIC_STREAM_ACTIVE);
        values.remaining = notApplicable;
        return true;
    }
    case Invites: {
        HostedUploadJobStatus job;
        HostedUploadThreadPool* const invites = m_sources.invites;
        if (invites == nullptr)
            return false;
        // Being in the finished list and having reached the last state are two things for a job.
        // One found there in state 6 gets finished set but stays live, so the row is written again
        // until state 8, 9 or 10 arrives.
        if (invites->GetActiveJob(id, job))
            values.finished = false;
        else if (invites->GetFinishedJob(id, job))
            values.finished = true;
        else
            return false;
        // A cancelled job is finished before its session hears of it: the
        // row follows it until its last state.
        values.keepLive = job.state < 8 || job.state > 10;
        values.what = job.name;
        values.peer = notApplicable;
        values.speed = RateText(job.rate, true);
        values.rate = static_cast<std::int64_t>(job.rate);
        values.status = InviteStatusText(job);
        values.remaining = notApplicable;
        return true;
    }
    default: return false;
    }
}

// Splits the ids into known and new rows, writes both, then puts the placeholder right. It does
// not remove rows: an item leaves the list through ClearFinished.
void CManageTrafficDlg::Refresh(Group group)
{
    // Copied from the managers first (each takes its own lock for the copy),
    // then the rows are written with no lock held.
    RowMap& rows = MapOf(group);
    std::vector<std::pair<std::string, RowValues>> updates;
    std::vector<std::pair<std::string, RowValues>> additions;
    for (const std::string& id : CollectIds(group)) {
        const auto row = rows.find(id);
        // The row already holds its final values, so its manager is not even asked again.
        if (row != rows.end() && !row->second.live)
            continue;
        RowValues values;
        if (!ReadValues(group, id, values))
            continue;
        (row != rows.end() ? updates : additions).emplace_back(id, std::move(values));
    }

    for (const auto& [id, values] : updates) {
        // The first loop found this id in the map and nothing has erased it since, so at() does
        // not throw.
        Row& row = rows.at(id);
        WriteCells(group, id, row.item, values);
        // Set after the write, so the values that end a row's life still reach the list.
        row.live = values.keepLive;
    }
    for (const auto& [id, values] : additions)
        AddRow(group, id, values);
    // Comes last because it goes by the number of children the group has once the new rows are in.
    UpdatePlaceholder(group);
}

void CManageTrafficDlg::AddRow(Group group, const std::string& id, const RowValues& values)
{
    CTreeListCtrl& list = *GetList(group);
    QTreeWidgetItem* const item = list.InsertItem(values.what, kRowImage, kRowImage, m_groups[group]);
    MapOf(group)[id] = Row{item, values.keepLive};
    WriteCells(group, id, item, values);
    // New rows open their group only the first time. If the member folds it afterwards, further
    // rows do not unfold it.
    if (!m_expanded[group]) {
        m_expanded[group] = true;
        list.Expand(m_groups[group], true);
    }
}

void CManageTrafficDlg::WriteCells(Group group, const std::string& id, QTreeWidgetItem* item,
                                   const RowValues& values)
{
    CTreeListCtrl& list = *GetList(group);
    std::string what = values.what;
    if (!values.fileGuid.empty()) {
        // Remembers which file the stream's row shows, so that OnStreamFileName can find the row
        // when the name arrives.
        m_streamFiles[id] = values.fileGuid;
        // Empty until the database has answered. A live row is written again with each refresh and
        // picks the name up from the cache then.
        what = StreamFileName(values.fileGuid);
    }
    (void)list.SetItemText(item, 0, what);
    (void)list.SetItemText(item, 1, values.peer);
    (void)list.SetItemText(item, 2, values.speed);
    (void)list.SetItemValue(item, 2, values.rate);
    (void)list.SetItemText(item, 3, values.status);
    (void)list.SetItemText(item, 4, values.remaining);
    item->setData(0, kFinishedRole, values.finished);
}

// Keeps a line such as "no downloads" in a group that has no rows, and takes it out again once
// there are some.
void CManageTrafficDlg::UpdatePlaceholder(Group group)
{
    static constexpr unsigned kPlaceholderTexts[kGroupCount] = {IDS_TRAFFIC_NO_DOWNLOADS, IDS_TRAFFIC_NO_DOWN_STREAMS,
                                                                IDS_TRAFFIC_NO_INVITES, IDS_TRAFFIC_NO_UPLOADS,
                                                                IDS_TRAFFIC_NO_UP_STREAMS};
    CTreeListCtrl& list = *GetList(group);
    QTreeWidgetItem* const parent = m_groups[group];
    // A placeholder alone makes the count 1, which fits neither branch, so it stays through later
    // refreshes. A real row raises the count to 2, and a placeholder at the front is then deleted.
    if (parent->childCount() == 0) {
        // Inserted before it is set up, since Qt can span the first column only for an item that
        // is already in a tree.
        QTreeWidgetItem* const placeholder =
            list.InsertItem(Text(kPlaceholderTexts[group]), kRowImage, kRowImage, parent);
        (void)list.SetItemValue(placeholder, 0, kPlaceholderRowTag);
        placeholder->setData(0, kFinishedRole, true);
        // A line of its own across the row: it has no sender, speed or status.
        placeholder->setFirstColumnSpanned(true);
        // Without this a folded group would hide the line that says it is empty.
        list.Expand(parent, true);
    } else if (parent->childCount() > 1 && IsPlaceholder(parent->child(0))) {
        (void)list.DeleteItem(parent->child(0));
    }
}

// The tag is looked at only for children of a group line. A group line itself, like a null item,
// is no placeholder.
bool CManageTrafficDlg::IsPlaceholder(QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return false;
    for (const Group group : {Downloads, DownStreams, Invites, Uploads, UpStreams}) {
        if (item->parent() == m_groups[group])
            return GetList(group)->GetItemValue(item, 0) == kPlaceholderRowTag;
    }
    return false;
}

bool CManageTrafficDlg::IsFinishedRow(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, kFinishedRole).toBool();
}

// Tree items do not carry their id, so the group's map is searched for the pointer. Group lines
// and placeholders are not in the map and give an empty id, which CancelOne and PeerOf take as
// nothing to do.
std::string CManageTrafficDlg::IdOfItem(Group group, QTreeWidgetItem* item) const
{
    for (const auto& [id, row] : MapOf(group)) {
        if (row.item == item)
            return id;
    }
    return {};
}

// Returns the selected item through the reference and its group as the result; kGroupCount means
// nothing usable is selected. A group line counts as part of its own group, so callers compare the
// item with m_groups to tell the line from a row.
CManageTrafficDlg::Group CManageTrafficDlg::SelectedGroup(bool downloadList, QTreeWidgetItem*& item) const
{
    CTreeListCtrl* const list = downloadList ? m_downloadList : m_uploadList;
    item = list != nullptr ? list->GetSelectedItem() : nullptr;
    if (item == nullptr)
        return kGroupCount;
    for (const Group group : {Downloads, DownStreams, Invites, Uploads, UpStreams}) {
        if (item == m_groups[group] || item->parent() == m_groups[group])
            return group;
    }
    return kGroupCount;
}

void CManageTrafficDlg::CancelSelected(bool downloadList)
{
    static constexpr unsigned kQuestions[kGroupCount] = {IDS_TRAFFIC_CANCEL_DOWNLOADS, IDS_TRAFFIC_CANCEL_DOWN_STREAMS,
                                                         IDS_TRAFFIC_CANCEL_INVITES, IDS_TRAFFIC_CANCEL_UPLOADS,
                                                         IDS_TRAFFIC_CANCEL_UP_STREAMS};
    static constexpr const char* kQuestionKeys[kGroupCount] = {
        "CancelAllDownloadWarning", "CancelAllDownStreamWarning", "CancelAllInviteWarning", "CancelAllUploadWarning",
        "CancelAllUpStreamWarning"};
    QTreeWidgetItem* item = nullptr;
    const Group group = SelectedGroup(downloadList, item);
    if (group == kGroupCount)
        return;
    // A single row is cancelled without a question, while a group line asks first. For the
    // placeholder IdOfItem finds no id, and CancelOne then does nothing.
    if (item != m_groups[group]) {
        // The row stays; the next refresh shows what the cancel did.
        CancelOne(group, IdOfItem(group, item));
        return;
    }
    if (item->childCount() == 0)
        return;
    CYesNoWarnDlg question(kQuestions[group], kQuestionKeys[group], this, m_sources.settings);
    if (question.DoModal() == IDYES)
        CancelGroup(group);
}

// The ids are a copy taken after the question was answered: items that started while it was open
// are included, and the managers may change their own lists during the loop.
void CManageTrafficDlg::CancelGroup(Group group)
{
    for (const std::string& id : ActiveIds(group))
        CancelOne(group, id);
}

// Passes the cancel on to the manager that owns the item and leaves the row alone. An empty id or
// a null manager makes it do nothing.
void CManageTrafficDlg::CancelOne(Group group, const std::string& id)
{
    if (id.empty())
        return;
    switch (group) {
    case Downloads:
        if (m_sources.transfers != nullptr)
            m_sources.transfers->CancelDownload(id);
        break;
    case Uploads:
        if (m_sources.transfers != nullptr)
            m_sources.transfers->CancelUpload(id);
        break;
    case DownStreams:
    // Both directions end through the same call, so the kind of stream does not matter here.
    case UpStreams:
        if (m_sources.streams != nullptr)
            m_sources.streams->StopStream(id);
        break;
    case Invites:
        if (m_sources.invites != nullptr)
            m_sources.invites->CancelJob(id);
        break;
    default: break;
    }
}

// Takes rows out of the list and the maps; ids that never got a row are skipped. The tree item is
// deleted while the map entry still holds its pointer, then the entry goes, so no pointer to a
// deleted item is left in the map.
void CManageTrafficDlg::ClearFinished(Group group, const std::vector<std::string>& ids)
{
    RowMap& rows = MapOf(group);
    for (const std::string& id : ids) {
        const auto row = rows.find(id);
        if (row == rows.end())
            continue;
        (void)GetList(group)->DeleteItem(row->second.item);
        rows.erase(row);
        // Otherwise a name that arrives late would still be looked up for a stream whose row is
        // gone. The name itself stays cached for other streams of the file.
        m_streamFiles.erase(id);
    }
}

// For each manager the finished ids are listed, their rows removed, and only then is the manager
// told to forget them. Cleared first, it would have no ids left to give and the rows would stay;
// not cleared at all, it would have its items added again by the next refresh.
void CManageTrafficDlg::ClearCompletedDownloads()
{
    if (CTransferManager* const transfers = m_sources.transfers) {
        std::set<std::string> finished;
        transfers->CollectFinishedDownloadIds(finished);
        ClearFinished(Downloads, {finished.begin(), finished.end()});
        transfers->ClearFinishedDownloads();
    }
    if (CMediaStreamMgr* const streams = m_sources.streams) {
        std::vector<std::string> finished;
        streams->ListFinishedStreams(finished, StreamKind(DownStreams));
        ClearFinished(DownStreams, finished);
        streams->ClearFinishedReaders();
    }
}

// Follows the same order as ClearCompletedDownloads for the three managers behind the upload list.
// A group emptied here gets its placeholder at the next refresh.
void CManageTrafficDlg::ClearCompletedUploads()
{
    if (HostedUploadThreadPool* const invites = m_sources.invites) {
        std::set<std::string> finished;
        invites->ListFinishedJobs(finished);
        ClearFinished(Invites, {finished.begin(), finished.end()});
        invites->ClearFinishedJobs();
    }
    if (CTransferManager* const transfers = m_sources.transfers) {
        std::set<std::string> finished;
        transfers->CollectFinishedUploadIds(finished);
        ClearFinished(Uploads, {finished.begin(), finished.end()});
        transfers->ClearFinishedUploads();
    }
    if (CMediaStreamMgr* const streams = m_sources.streams) {
        std::vector<std::string> finished;
        streams->ListFinishedStreams(finished, StreamKind(UpStreams));
        ClearFinished(UpStreams, finished);
        streams->ClearFinishedWriters();
    }
}

// Asks the managers for the peer's guid, since the row holds just a display name. The result is
// empty for invitations, for an empty or unknown id and for a null manager.
std::string CManageTrafficDlg::PeerOf(Group group, const std::string& id) const
{
    if (id.empty())
        return {};
    if ((group == Downloads || group == Uploads) && m_sources.transfers != nullptr) {
        CTransferManager& transfers = *m_sources.transfers;
        DownloadInfo info;
        // The finished lookup runs only when the active one fails, so a row can be used for
        // blocking after its transfer has ended.
        const bool found = group == Downloads
                               ? transfers.GetDownloadInfo(id, info) || transfers.GetFinishedDownloadInfo(id, info)
                               : transfers.GetUploadInfo(id, info) || transfers.GetFinishedUploadInfo(id, info);
        return found ? info.peerGuid : std::string();
    }
    if ((group == DownStreams || group == UpStreams) && m_sources.streams != nullptr) {
        CMediaStreamMgr& streams = *m_sources.streams;
        StreamSummary summary;
        const bool found = streams.GetActiveStreamInfo(id, summary) ||
                           (group == DownStreams ? streams.GetFinishedReaderInfo(id, summary)
                                                 : streams.GetFinishedWriterInfo(id, summary));
        return found ? summary.peer : std::string();
    }
    return {};
}

// Goes from the selected row to its id, to the peer's guid, to the contact's name, and then adds
// the block entry on the database thread. The cancelling waits for the answer to that.
void CManageTrafficDlg::BlockUser(bool downloadList)
{
    QTreeWidgetItem* item = nullptr;
    const Group group = SelectedGroup(downloadList, item);
    if (group == kGroupCount || group == Invites || item == m_groups[group])
        return;
    const std::string userGuid = PeerOf(group, IdOfItem(group, item));
    // A member the cache knows as blocked needs no further work. If the cache has no answer, he
    // counts as not blocked and the database's result decides.
    if (userGuid.empty() || BlockedContactCache::Get().Find(userGuid).value_or(false))
        return;
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    // The block entry stores a name, so a user without a contact record is not added.
    if (record == nullptr)
        return;
    // The name is an own copy, captured by value like the guid, because the database thread uses
    // both after this method may have returned.
    const std::string name = GetContactRecordDisplayName(record);
    // The row is added on the database thread; the transfers are cancelled
    // once it was new, so blocking a blocked member again changes nothing.
    (void)DB_CallThen([userGuid, name](CLiveDB& database) { return AddBlockedContact(database, userGuid, name); },
                      m_calls->Poster(),
                      [this, userGuid](int added) {
                          if (added == 1)
                              CancelTransfersOfUser(userGuid);
                      });
}

// Covers both lists whichever one the block was started from, so blocking the sender of a download
// also stops uploads and streams to him. Invitations are left out because PeerOf has no peer for
// them.
void CManageTrafficDlg::CancelTransfersOfUser(const std::string& userGuid)
{
    // Finished transfers cannot be cancelled: only the active ones are asked.
    for (const Group group : {Downloads, DownStreams, Uploads, UpStreams}) {
        for (const std::string& id : ActiveIds(group)) {
            if (PeerOf(group, id) == userGuid)
                CancelOne(group, id);
        }
    }
}

// Returns the cached name, or empty text while the answer is still on its way.
std::string CManageTrafficDlg::StreamFileName(const std::string& fileGuid)
{
    const auto known = m_fileNames.find(fileGuid);
    if (known != m_fileNames.end())
        return known->second;
    // insert() reports true only for the first request. Live rows come here twice a second, and
    // two streams may share a file, yet the database is asked once per guid.
    if (m_namesAsked.insert(fileGuid).second) {
        const bool asked =
            DB_CallThen([fileGuid](CLiveDB& database) { return ReadFilePathOrName(database, fileGuid); },
                        m_calls->Poster(),
                        [this, fileGuid](std::string name) { OnStreamFileName(fileGuid, name); });
        if (!asked)
            m_fileNames[fileGuid] = {}; // no database: the rows stay nameless
    }
    return {};
}

// Caches the answer, even an empty one, so a file without a name is not asked for again.
void CManageTrafficDlg::OnStreamFileName(const std::string& fileGuid, const std::string& name)
{
    const std::string shown = name.empty() ? std::string() : GetDisplayFileName(name);
    m_fileNames[fileGuid] = shown;
    // Finished rows are written no more, so the name goes into every row of
    // the file here.
    for (const auto& [key, file] : m_streamFiles) {
        if (file != fileGuid)
            continue;
        // The stream's key does not tell its direction, so both maps are tried.
        for (const Group group : {DownStreams, UpStreams}) {
            const auto row = MapOf(group).find(key);
            if (row != MapOf(group).end() && row->second.item->parent() == m_groups[group])
                (void)GetList(group)->SetItemText(row->second.item, 0, shown);
        }
    }
}

void CManageTrafficDlg::UpdateCommandState()
{
    // Runs the enabling rules set in the constructor, so the buttons match the new selection.
    UpdateDialogControls(true);
}

// Size queries for the two lists and the Close button are answered here, and for other items the
// answer is false. Any other notification goes to the base class first.
bool CManageTrafficDlg::OnWinMgr(int id, LayoutNotify& notify)
{
    if (notify.code == WINMGR_SIZE_QUERY) {
        LayoutSizeInfo& info = notify.sizeInfo;
        switch (id) {
        case IDCANCEL: info.minWidth = 90; return true;
        case kDownloadList:
            // -1 means no layout has asked yet, and 200 is the starting height. Afterwards the
            // list asks for the height it last had: if it was laid out 260 high, the next layout
            // is asked for 260.
            if (m_downloadHeight == -1)
                m_downloadHeight = 200;
            info.minWidth = 450;
            info.minHeight = 100;
            info.desiredHeight = m_downloadHeight;
            return true;
        case kUploadList:
            // No desired height is given for the upload list, just its minimum.
            info.minWidth = 450;
            info.minHeight = 100;
            return true;
        default: return false;
        }
    }
    if (!CSizeableVadroDlg::OnWinMgr(id, notify))
        return false;
    // Read after the base has handled the notification, which may have changed the list's size;
    // read earlier, the old height would be stored.
    RememberDownloadHeight();
    return true;
}

void CManageTrafficDlg::resizeEvent(QResizeEvent* event)
{
    CSizeableVadroDlg::resizeEvent(event);
    // The base class handles the new size first, so the height stored is the one that follows from
    // it.
    RememberDownloadHeight();
}

void CManageTrafficDlg::RememberDownloadHeight()
{
    // While the height is -1 it is left so. A resize that comes before the first size query would
    // otherwise store the height from the template, and the starting height of 200 would not be
    // used. The list is also null until OnInitDialog has made it.
    if (m_downloadHeight != -1 && m_downloadList != nullptr)
        m_downloadHeight = GetDlgItemRect(kDownloadList).height();
}
