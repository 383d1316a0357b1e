/*
 * Drives the transfer window against the real transfer manager, hosted-upload pool and stream
 * manager, and reads back its rows, buttons and layout. A test usually starts transfers first,
 * opens the window, changes a transfer and then calls the refresh timer by hand, so nothing
 * depends on the timer's own pace. Work that ends on another thread is waited for before the
 * refresh, and results that come back through the window's thread need its events processed while
 * waiting. The fixture owns the managers and the window, and the window has to go before they are
 * stopped.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/TextFormat.h"
#include "core/threads/PPL_Event.h"
#include "database/dispatch/DBDispatch.h"
#include "database/people/BlockedContactObject.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QuietTransferHost.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/WaitFor.h"
#include "transfers/TransferManager.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "transfers/windows/ManageTrafficDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
const std::string kClip = "C1100000000000000000000000000001";
// The member the rows' transfers go to and come from, a contact of ours.
const std::string kPeer = StreamPeerPair::kViewer;
// Has no contact record, so the window shows this member as "(Unknown Contact)".
const std::string kOther = "B0B00000000000000000000000000002";
const std::string kAlbum = "A1B00000000000000000000000000001";

// The token repeats the id the queue gave, which ties the answer to its download. The tests use
// status "0000" for a file that is granted and "0001" for one that ends in an error.
DownloadRecord Answer(const std::string& id, std::int64_t size, const std::string& status = "0000")
{
    DownloadRecord answer;
    answer.FileGUID = kFile;
    answer.Token = id;
    answer.Size = size;
    answer.Status = status;
    return answer;
}

// Waits while the window's thread delivers what comes back to it.
template <class Condition>
bool WaitWithEvents(Condition condition)
{
    // The test runs on the window's thread, so replies queued for that thread would never arrive
    // if the wait only slept. They are delivered before each check of the condition.
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// A profile with one contact, the real transfer manager, hosted-upload pool
// and stream manager behind the window, and the cancel questions asked.
class ManageTrafficDlgTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // Qt allows one application object in a process, so one is made only when there is none
        // yet. It has to exist before any widget is created.
        if (QApplication::instance() == nullptr)
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        GetUiTheme().Init();
        DispatchFixture::SetUp();
        (void)UseMediaCache();
        m_contacts.reset(CSelfManagedCollection::Create("contacts"));
        // The window finds members' names through this global, so a test that expects "Robin"
        // depends on it. TearDown clears it before the collection is destroyed.
        ContactCollection.store(m_contacts.get());
        auto* contact = new CLiveContactObject(kPeer.c_str());
        auto* record = new CT_ContactBaseInfo;
        record->UserGUID.SetValue(kPeer);
        record->Alias.SetValue("Robin");
        contact->AttachRecord(record);
        m_contacts->AddObject(contact);
        // The cache is global and outlives a test, so it is started afresh here and again in
        // TearDown. Otherwise a member blocked in one test would still be blocked in the next.
        InitBlockedContactCache();
        // With the value 1 each question is asked. A test that wants the silent Yes sets its own
        // key to 0.
        for (const char* key : {"CancelAllDownloadWarning", "CancelAllDownStreamWarning", "CancelAllInviteWarning",
                                "CancelAllUploadWarning", "CancelAllUpStreamWarning"})
            m_settings.RegisterDWORD(key, "Warnings", 1, false);
        m_settings.RegisterDWORD("ActiveSlots", "Network", 0, false);
        m_settings.RegisterDWORD("TotalSlots", "Network", 4, false);
        m_settings.RegisterDWORD("StreamWriterTimeout", "Network", 60, false);
        m_streams.SetSettings(&m_settings);
        m_transfers.StartThread();
    }

    void TearDown() override
    {
        // The window holds pointers to the managers, so it goes first. The transfers and invites
        // are then stopped while the database they use is still open.
        m_dialog.reset();
        m_transfers.StopThread();
        m_invites.Stop();
        ContactCollection.store(nullptr);
        InitBlockedContactCache();
        DispatchFixture::TearDown();
    }

    // The window lists what exists when it is initialised. Transfers started later show up only
    // after OnTimer is called with the refresh timer. A second call replaces the window, so
    // references from the first are no longer valid.
    CManageTrafficDlg& Open()
    {
        CManageTrafficDlg::Sources sources;
        sources.transfers = &m_transfers;
        sources.streams = &m_streams;
        sources.invites = &m_invites;
        sources.settings = &m_settings;
        m_dialog = std::make_unique<CManageTrafficDlg>(sources, nullptr);
        m_dialog->InitDialog();
        return *m_dialog;
    }

    // Compares the id of each child, the placeholder included, and returns null when none matches.
    // The pointer should be fetched again after a refresh or a clear, since rows may have been
    // removed.
    QTreeWidgetItem* Row(CManageTrafficDlg::Group group, const std::string& id)
    {
        QTreeWidgetItem* const parent = m_dialog->GetGroupRow(group);
        for (int i = 0; i < parent->childCount(); ++i) {
            if (m_dialog->IdOfItem(group, parent->child(i)) == id)
                return parent->child(i);
        }
        return nullptr;
    }

    std::string Cell(CManageTrafficDlg::Group group, const std::string& id, int column)
    {
        QTreeWidgetItem* const row = Row(group, id);
        // A missing row gives a text no cell has, so a failed comparison says so instead of ending
        // in a null pointer.
        return row ? m_dialog->GetList(group)->GetItemData(row)->GetCellText(column) : "(no row)";
    }

    // A whole file from the member, asked of him and answered with `size`.
    std::string AnsweredDownload(const std::string& peer, std::int64_t size, RefPtr<CLiveDataSink>& sink,
                                 const std::string& name = "a.jpg", const std::string& status = "0000")
    {
        // Filled in by the queue and then used in the answer, so the download has to be queued
        // before its sink can be opened.
        std::string id;
        m_transfers.QueueFileDownload(kFile, peer, name, id);
        sink = m_transfers.OpenDownloadSink(Answer(id, size, status), peer);
        return id;
    }

    // The member's picture, sent to him whole or at the size asked (a
    // picture or a thumbnail).
    RefPtr<CLiveDataSource> Upload(const std::string& peer, std::string& id, std::array<int, 2> requested = {})
    {
        const std::filesystem::path path = m_home.path() / "sent.png";
        // The picture is drawn once for each home folder, and later uploads in the same test send
        // the same file.
        if (!std::filesystem::exists(path)) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
        }
        UploadRequest request;
        request.fileGuid = kFile;
        request.peerGuid = peer;
        request.path = path.string();
        request.isPicture = true;
        // Zeros ask for the whole file. The tests use 160 by 120 for a picture and 96 by 96 for a
        // thumbnail.
        request.requested[0] = requested[0];
        request.requested[1] = requested[1];
        request.albums = {{kAlbum, true}};
        const int kinds = TransferWholeFile | TransferPicture | TransferThumbnail;
        // OpenUploadSource returns a source but no id, so the id is found by comparing the lists
        // before and after the call: the one that was not there before is the new upload.
        std::set<std::string> before;
        m_transfers.CollectUploadIds(before, kinds);
        int actual[2] = {};
        RefPtr<CLiveDataSource> source = m_transfers.OpenUploadSource(request, actual);
        std::set<std::string> after;
        m_transfers.CollectUploadIds(after, kinds);
        // Left empty when no upload was added, which the caller can check for.
        id.clear();
        for (const std::string& made : after) {
            if (before.count(made) == 0)
                id = made;
        }
        return source;
    }

    // The BlockedContacts rows as "member name reason".
    static std::vector<std::string> BlockedRows()
    {
        // Reads the table into a fresh collection, so the result shows what was stored and not
        // what the blocked-contact cache believes.
        const std::unique_ptr<CSelfManagedCollection> list(CSelfManagedCollection::Create("blocked"));
        EXPECT_TRUE(DB_GetAllBlockedContacts(list.get()));
        std::vector<CLiveObject*> objects;
        list->GetObjects(objects);
        std::vector<std::string> rows;
        for (CLiveObject* object : objects) {
            const auto* contact = dynamic_cast<CBlockedContactObject*>(object);
            const CT_BlockedContacts* record = contact != nullptr ? contact->GetTableRecord() : nullptr;
            if (record != nullptr)
                rows.push_back(record->UserGUID.GetValue() + " " + record->UserName.GetValue() + " " +
                               record->ReasonBlockedFlag.GetValue());
        }
        // Comes after the strings have been copied out of the records, because the objects may not
        // be used once they are released.
        ReleaseLiveObjects(objects);
        return rows;
    }

    // Answers the next cancel question once it shows; records that it did.
    void AnswerQuestion(int answer)
    {
        // Has to be called before the action that asks. The timer is only queued here and fires
        // inside the question's own event loop, when that window is the active modal one. Were no
        // question open by then, the assertion would fail, though it leaves only the lambda.
        QTimer::singleShot(0, qApp, [this, answer] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            ++m_questions;
            window->done(answer);
        });
    }

    // QApplication keeps references to argc and argv, so they are members and are declared before
    // it, which makes them outlive it.
    int m_argc = 1;
    char m_name[16] = "traffic_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<CSelfManagedCollection> m_contacts;
    // The order of the members is also the order of their lifetimes. The managers use the clock
    // and the host, so they come after them, and the window comes after the managers, so it is
    // destroyed first.
    CLiveOption m_settings;
    FakeClock m_clock;
    QuietTransferHost m_host;
    CTransferManager m_transfers{m_host, m_clock};
    HostedUploadThreadPool m_invites;
    CMediaStreamMgr m_streams{m_clock};
    std::unique_ptr<CManageTrafficDlg> m_dialog;
    int m_questions = 0;
};

TEST_F(ManageTrafficDlgTest, NothingInProgressShowsFiveExpandedPlaceholders)
{
    CManageTrafficDlg& dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Transfers"));
    // The program's icon, round on a transparent corner, not on its key colour.
    const QImage icon = dialog.windowIcon().pixmap(32, 32).toImage();
    // A null image would make the pixel check below meaningless, so it is ruled out first.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    // Two groups share the title "Media Streams", so the trace in the loop uses the placeholder's
    // text, which differs for each group.
    const struct {
        CManageTrafficDlg::Group group;
        const char* title;
        const char* placeholder;
    } groups[] = {
        {CManageTrafficDlg::Downloads, "Downloads", "No current downloads"},
        {CManageTrafficDlg::DownStreams, "Media Streams", "No current down streams"},
        {CManageTrafficDlg::Invites, "Invites", "No current invites"},
        {CManageTrafficDlg::Uploads, "Uploads", "No current uploads"},
        {CManageTrafficDlg::UpStreams, "Media Streams", "No current up streams"},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.placeholder);
        QTreeWidgetItem* const group = dialog.GetGroupRow(g.group);
        CTreeListCtrl& list = *dialog.GetList(g.group);
        EXPECT_EQ(list.GetItemData(group)->GetCellText(0), g.title);
        ASSERT_EQ(group->childCount(), 1);
        // The tag in the first column marks the row as a placeholder, whatever its text says.
        EXPECT_EQ(list.GetItemValue(group->child(0), 0), CManageTrafficDlg::kPlaceholderRowTag);
        EXPECT_EQ(list.GetItemData(group->child(0))->GetCellText(0), g.placeholder);
        EXPECT_TRUE(CManageTrafficDlg::IsFinishedRow(group->child(0)));
        EXPECT_TRUE(group->isExpanded());
    }
    // A refresh with nothing in progress must find the placeholder already there and not add
    // another.
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(dialog.GetGroupRow(CManageTrafficDlg::Uploads)->childCount(), 1) << "one placeholder, not two";

    // The placeholder is a child: the group's question is still asked.
    CTreeListCtrl& downloads = *dialog.GetList(CManageTrafficDlg::Downloads);
    downloads.SelectItem(dialog.GetGroupRow(CManageTrafficDlg::Downloads));
    // Queued before CancelSelected, which does not return until the question has been answered.
    AnswerQuestion(IDYES);
    dialog.CancelSelected(true);
    EXPECT_EQ(m_questions, 1);
    // Selecting the placeholder itself enables neither command.
    downloads.SelectItem(dialog.GetGroupRow(CManageTrafficDlg::Downloads)->child(0));
    dialog.UpdateDialogControls(true);
    // An empty rectangle would mean the button was not laid out. The check makes sure the disabled
    // state below is that of a button in the window.
    EXPECT_FALSE(dialog.GetDlgItemRect(CManageTrafficDlg::kCancelDownload).isEmpty());
    EXPECT_FALSE(GetDlgItem(dialog, CManageTrafficDlg::kCancelDownload)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, CManageTrafficDlg::kBlockDownloadUser)->isEnabled());
}

TEST_F(ManageTrafficDlgTest, CancelAllAsksItsQuestionAndHonoursTheAnswer)
{
    RefPtr<CLiveDataSink> sink;
    // Size 10 and no bytes written, so the download is still under way when the window opens.
    const std::string id = AnsweredDownload(kPeer, 10, sink);
    ASSERT_NE(sink, nullptr);
    CManageTrafficDlg& dialog = Open();
    dialog.GetList(CManageTrafficDlg::Downloads)->SelectItem(dialog.GetGroupRow(CManageTrafficDlg::Downloads));
    dialog.UpdateDialogControls(true);
    EXPECT_TRUE(GetDlgItem(dialog, CManageTrafficDlg::kCancelDownload)->isEnabled()) << "group rows too";
    EXPECT_FALSE(GetDlgItem(dialog, CManageTrafficDlg::kBlockDownloadUser)->isEnabled());

    AnswerQuestion(IDNO);
    dialog.CancelSelected(true);
    EXPECT_EQ(m_questions, 1);
    DownloadInfo info;
    EXPECT_TRUE(m_transfers.GetDownloadInfo(id, info)) << "No cancels nothing";

    // A member who ticked the box is not asked again: Yes, unseen.
    m_settings.SetDWORD("CancelAllDownloadWarning", 0, true);
    // No answer is queued this time. The count staying at 1 shows that the question was skipped
    // and the download cancelled all the same.
    dialog.CancelSelected(true);
    EXPECT_EQ(m_questions, 1);
    // Cancelling moves the download from the active list to the finished one, so the same id now
    // fails the first lookup and succeeds in the second.
    EXPECT_FALSE(m_transfers.GetDownloadInfo(id, info));
    ASSERT_TRUE(m_transfers.GetFinishedDownloadInfo(id, info));
    EXPECT_EQ(info.state, TransferCancelled);
}

TEST_F(ManageTrafficDlgTest, DownloadRowsShowTheirEndsOnceAndKeepThemUntilCleared)
{
    RefPtr<CLiveDataSink> complete;
    RefPtr<CLiveDataSink> failed;
    RefPtr<CLiveDataSink> running;
    RefPtr<CLiveDataSink> unused;
    // Four downloads with four different fates: complete, cancelled, failed and still running.
    // Each comes from another member, which also gives the contact column a known and an unknown
    // name.
    const std::string done = AnsweredDownload(kPeer, 5, complete);
    const std::string cancelled = AnsweredDownload(kOther, 5, unused);
    const std::string error = AnsweredDownload("E0000000000000000000000000000003", 5, failed, "b.jpg", "0001");
    // Above 4 GiB, and a name with two dots shown by its lists' rule once.
    const std::int64_t huge = std::int64_t{5} << 30;
    const std::string active = AnsweredDownload("F0000000000000000000000000000004", huge, running, "trip.2025.avi");
    ASSERT_NE(complete, nullptr);
    ASSERT_NE(running, nullptr);
    // Five bytes of a five-byte file. The status is set only after the last byte has been written.
    EXPECT_EQ(complete->Write(reinterpret_cast<const std::uint8_t*>("hello"), 5), 5);
    complete->SetStatus(StreamCompleted);
    m_transfers.CancelDownload(cancelled);
    EXPECT_EQ(running->Write(reinterpret_cast<const std::uint8_t*>("abcd"), 4), 4);
    DownloadInfo info;
    // The end is recorded on another thread, so it is waited for. Opening the window earlier could
    // show the row still running.
    ASSERT_TRUE(WaitFor([&] { return m_transfers.GetFinishedDownloadInfo(done, info) && info.state == 6; }));

    CManageTrafficDlg& dialog = Open();
    const auto Downloads = CManageTrafficDlg::Downloads;
    EXPECT_EQ(Cell(Downloads, done, 3), "Complete");
    EXPECT_EQ(Cell(Downloads, cancelled, 3), "Cancelled");
    EXPECT_EQ(Cell(Downloads, error, 3), "Error");
    EXPECT_EQ(Cell(Downloads, active, 3), FormatProgressSize(4, huge));
    // Four bytes of 5 × 2^30 round to 0.0, and both numbers are shown in the unit of the total.
    EXPECT_EQ(Cell(Downloads, active, 3), "0.0 / 5.0 GB");
    EXPECT_EQ(Cell(Downloads, active, 0), "trip.2025");
    EXPECT_EQ(Cell(Downloads, done, 1), "Robin");
    EXPECT_EQ(Cell(Downloads, cancelled, 1), "(Unknown Contact)");
    EXPECT_EQ(Cell(Downloads, done, 2), "N/A") << "no rate";
    EXPECT_TRUE(CManageTrafficDlg::IsFinishedRow(Row(Downloads, done)));
    EXPECT_FALSE(CManageTrafficDlg::IsFinishedRow(Row(Downloads, active)));
    // Four downloads and four rows, so the placeholder is no longer counted among them.
    EXPECT_EQ(dialog.GetGroupRow(Downloads)->childCount(), 4) << "the placeholder went";

    // A finished row is written no more; an active one is.
    CTreeListCtrl& list = *dialog.GetList(Downloads);
    (void)list.SetItemText(Row(Downloads, done), 3, "stale");
    (void)list.SetItemText(Row(Downloads, active), 3, "stale");
    // Both cells were overwritten by hand, so whatever still reads "stale" afterwards was not
    // touched by the refresh.
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Downloads, done, 3), "stale");
    EXPECT_EQ(Cell(Downloads, active, 3), "0.0 / 5.0 GB");

    // Has to clear the manager's finished list as well as the rows. If the ids stayed there, the
    // next refresh would bring the rows back.
    dialog.ClearCompletedDownloads();
    EXPECT_EQ(Row(Downloads, done), nullptr);
    EXPECT_EQ(Row(Downloads, error), nullptr);
    EXPECT_NE(Row(Downloads, active), nullptr);
    std::set<std::string> finished;
    m_transfers.CollectFinishedDownloadIds(finished);
    EXPECT_TRUE(finished.empty());
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    // The one row left is the running download, whose presence was checked above.
    EXPECT_EQ(dialog.GetGroupRow(Downloads)->childCount(), 1);

    // One download cancelled from its row: the row stays and shows it.
    list.SelectItem(Row(Downloads, active));
    dialog.CancelSelected(true);
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Downloads, active, 3), "Cancelled");
    // The sink is held until the checks are over, so the row's last state comes from the
    // cancellation and not from the sink being released.
    running = nullptr;
}

TEST_F(ManageTrafficDlgTest, UploadRowsShowOnlyWhatWasSent)
{
    std::string id;
    const RefPtr<CLiveDataSource> source = Upload(kPeer, id);
    ASSERT_NE(source, nullptr);
    ASSERT_FALSE(id.empty());
    const std::int64_t size = source->GetSize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // What the reader takes from the source counts as sent: after this the row shows 10 bytes of
    // the file's size.
    ASSERT_EQ(source->Read(bytes.data(), 10), 10);
    CManageTrafficDlg& dialog = Open();
    const auto Uploads = CManageTrafficDlg::Uploads;
    EXPECT_EQ(Cell(Uploads, id, 0), "sent");
    EXPECT_EQ(Cell(Uploads, id, 1), "Robin");
    EXPECT_EQ(Cell(Uploads, id, 3), FormatProgressSize(10, size));
    // Reads exactly what is left, so the whole file has been sent before the source is marked
    // complete.
    ASSERT_EQ(source->Read(bytes.data(), static_cast<int>(size - 10)), static_cast<int>(size - 10));
    source->SetStatus(StreamCompleted);
    DownloadInfo info;
    // The upload reaches the finished list on the manager's own time, and only then can a refresh
    // show its end.
    ASSERT_TRUE(WaitFor([&] { return m_transfers.GetFinishedUploadInfo(id, info); }));
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Uploads, id, 3), "Done") << "never \"Complete\"";
    EXPECT_TRUE(CManageTrafficDlg::IsFinishedRow(Row(Uploads, id)));
    dialog.ClearCompletedUploads();
    EXPECT_EQ(Row(Uploads, id), nullptr);
    std::set<std::string> finished;
    m_transfers.CollectFinishedUploadIds(finished);
    EXPECT_TRUE(finished.empty());
}

TEST_F(ManageTrafficDlgTest, PicturesAndThumbnailsNeverShow)
{
    // Asked of the member and sent to him at a size: under way, and ended.
    std::string picture;
    std::string thumbnail;
    std::string ended;
    // These are added directly with their kind, because AnsweredDownload queues whole files, which
    // do show.
    m_transfers.AddDownload(kFile, kPeer, "p.jpg", TransferPicture, SinkPicturePipe, picture);
    m_transfers.AddDownload(kFile, kPeer, "t.jpg", TransferThumbnail, SinkMemory, thumbnail);
    m_transfers.AddDownload(kFile, kPeer, "e.jpg", TransferThumbnail, SinkMemory, ended);
    m_transfers.CancelDownload(ended);
    std::string sentPicture;
    std::string sentThumbnail;
    const RefPtr<CLiveDataSource> large = Upload(kPeer, sentPicture, {160, 120});
    const RefPtr<CLiveDataSource> small = Upload(kPeer, sentThumbnail, {96, 96});
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    // Ends one sent thumbnail, so that uploads too are covered both under way and ended.
    small->SetStatus(StreamCompleted);
    DownloadInfo info;
    ASSERT_TRUE(WaitFor([&] { return !m_transfers.GetUploadInfo(sentThumbnail, info); }));
    std::set<std::string> active;
    m_transfers.CollectDownloadIds(active, TransferPicture | TransferThumbnail);
    m_transfers.CollectUploadIds(active, TransferPicture | TransferThumbnail);
    // Proves that three small transfers really are under way. Without this, an empty window would
    // say nothing about whether they are hidden.
    ASSERT_EQ(active, (std::set<std::string>{picture, thumbnail, sentPicture}));

    CManageTrafficDlg& dialog = Open();
    for (const auto group : {CManageTrafficDlg::Downloads, CManageTrafficDlg::Uploads}) {
        QTreeWidgetItem* const parent = dialog.GetGroupRow(group);
        ASSERT_EQ(parent->childCount(), 1) << group;
        EXPECT_TRUE(dialog.IsPlaceholder(parent->child(0))) << group;
    }
}

TEST_F(ManageTrafficDlgTest, SpeedSortsByTheRateNotItsText)
{
    // Three invites whose rates' texts sort the other way round.
    std::vector<std::string> keys;
    for (const char* album : {"A", "B", "C"}) {
        HostedUploadRequest request;
        request.albumName = album;
        keys.push_back(m_invites.StartUpload({kFile}, request));
    }
    // With no servers to reach, the jobs end by themselves. Waiting for that keeps their own
    // progress from overwriting the rates set below.
    ASSERT_TRUE(WaitFor([&] {
        std::set<std::string> finished;
        m_invites.ListFinishedJobs(finished);
        return finished.size() == keys.size();
    }));
    // Given in neither rising nor falling order, so rows left in the order of this list would fail
    // both checks below.
    const std::int64_t rates[] = {1 << 20, 512, 2048};
    for (std::size_t i = 0; i < keys.size(); ++i)
        m_invites.UpdateJobProgress(keys[i], 6, 0, 1, static_cast<double>(rates[i]));
    CManageTrafficDlg& dialog = Open();
    const auto Invites = CManageTrafficDlg::Invites;
    CTreeListCtrl& list = *dialog.GetList(Invites);
    // Reads the column from the top row down, so the result shows the order on screen.
    const auto speeds = [&] {
        std::vector<std::string> shown;
        QTreeWidgetItem* const parent = dialog.GetGroupRow(Invites);
        for (int i = 0; i < parent->childCount(); ++i)
            shown.push_back(list.GetItemData(parent->child(i))->GetCellText(CManageTrafficDlg::kSpeedColumn));
        return shown;
    };
    const std::vector<std::string> ascending = {FormatTransferRate(512), FormatTransferRate(2048),
                                                FormatTransferRate(1 << 20)};
    // The first click on the column sorts upwards and the second reverses it, which is why the
    // second check reads the expected list backwards.
    emit list.GetHeader().sectionClicked(CManageTrafficDlg::kSpeedColumn);
    EXPECT_EQ(speeds(), ascending);
    emit list.GetHeader().sectionClicked(CManageTrafficDlg::kSpeedColumn);
    EXPECT_EQ(speeds(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

TEST_F(ManageTrafficDlgTest, InviteRowsFollowTheJobUntilItsLastState)
{
    HostedUploadRequest request;
    request.albumName = "Summer";
    const std::string key = m_invites.StartUpload({kFile, kClip}, request);
    // Without servers the job fails at once; its states are then driven here.
    ASSERT_TRUE(WaitFor([&] {
        std::set<std::string> finished;
        m_invites.ListFinishedJobs(finished);
        return finished.count(key) == 1;
    }));
    // The index counts from 0 and the text from 1, so index 0 of 3 is shown as "1 of 3".
    m_invites.UpdateJobProgress(key, 2, 0, 3, 0.0);
    CManageTrafficDlg& dialog = Open();
    const auto Invites = CManageTrafficDlg::Invites;
    EXPECT_EQ(Cell(Invites, key, 0), "Summer");
    EXPECT_EQ(Cell(Invites, key, 1), "N/A");
    EXPECT_EQ(Cell(Invites, key, 3), "Preparing files (1 of 3)");
    // An invite has nobody at the other end to block.
    dialog.GetList(Invites)->SelectItem(Row(Invites, key));
    dialog.UpdateDialogControls(true);
    EXPECT_FALSE(GetDlgItem(dialog, CManageTrafficDlg::kBlockUploadUser)->isEnabled());
    EXPECT_TRUE(GetDlgItem(dialog, CManageTrafficDlg::kCancelUpload)->isEnabled());
    // 2048 bytes a second divided by 1024 gives the "2.00 KB/s" expected below, and index 1 is the
    // second file.
    m_invites.UpdateJobProgress(key, 6, 1, 3, 2048.0);
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Invites, key, 3), "Sending file (2 of 3)");
    EXPECT_EQ(Cell(Invites, key, 2), "2.00 KB/s");
    // State 9 is a last state. The row takes its text once and, as the next step shows, ignores
    // progress reported afterwards.
    m_invites.UpdateJobProgress(key, 9, 1, 1, 0.0);
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Invites, key, 3), "Canceled");
    m_invites.UpdateJobProgress(key, 6, 2, 3, 0.0);
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(Invites, key, 3), "Canceled") << "the last state stays";
    dialog.ClearCompletedUploads();
    EXPECT_EQ(Row(Invites, key), nullptr);
}

TEST_F(ManageTrafficDlgTest, StreamRowsAreActiveThenClosedAndNamedByTheDatabase)
{
    CT_FileInfo clip;
    clip.FileGUID.SetValue(kClip);
    clip.Name.SetValue("clip.mp4");
    AddLocalFile(clip);
    // Holds the stream's source resolver until the test sets it, so the stream stays active with
    // no data for as long as the window is being checked.
    std::unique_ptr<PPL_Event> release(PPL_CreateEvent(true, false));
    m_streams.SetSourceResolver([&release](const std::string&, const std::string&, std::string& path) {
        (void)release->Wait(kWaitMs);
        path.clear();
        // Once released, the resolver fails without giving a path, so the stream ends without
        // media having been read.
        return platform::E_FAIL;
    });
    StreamPeerPair pair;
    ASSERT_TRUE(pair.Open());
    // The stream key is not returned, so it is taken from the list of active writers, which must
    // hold exactly this one.
    ASSERT_TRUE(m_streams.StartMediaWriter(kClip, kPeer, pair.outgoing));
    std::vector<std::string> keys;
    m_streams.ListActiveStreams(keys, CMediaStreamMgr::kWriterStream);
    ASSERT_EQ(keys.size(), 1u);
    const std::string key = keys.front();

    CManageTrafficDlg& dialog = Open();
    const auto UpStreams = CManageTrafficDlg::UpStreams;
    EXPECT_EQ(Cell(UpStreams, key, 1), "Robin");
    EXPECT_EQ(Cell(UpStreams, key, 2), "0 Bytes/s") << "active with no data yet";
    EXPECT_EQ(Cell(UpStreams, key, 3), "Active");
    EXPECT_EQ(Cell(UpStreams, key, 4), "N/A");
    // The name is looked up in the database and comes back through the window's events, so the
    // cell may show something else at first.
    EXPECT_TRUE(WaitWithEvents([&] { return Cell(UpStreams, key, 0) == "clip"; })) << Cell(UpStreams, key, 0);
    EXPECT_EQ(dialog.GetGroupRow(CManageTrafficDlg::DownStreams)->childCount(), 1) << "a writer is no reader";

    dialog.GetList(UpStreams)->SelectItem(Row(UpStreams, key));
    // False means the lower half of the window, with uploads, invites and streams going out. True
    // is the half with the downloads.
    dialog.CancelSelected(false);
    release->Set();
    // The cancelled writer can end only after the resolver has been let go, and it does so on its
    // own thread.
    ASSERT_TRUE(WaitFor([&] {
        std::vector<std::string> finished;
        m_streams.ListFinishedStreams(finished, CMediaStreamMgr::kWriterStream);
        return finished.size() == 1;
    }));
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    EXPECT_EQ(Cell(UpStreams, key, 2), "N/A");
    EXPECT_EQ(Cell(UpStreams, key, 3), "Closed");
    // The name found while the stream was active has to survive its end.
    EXPECT_EQ(Cell(UpStreams, key, 0), "clip");
    dialog.ClearCompletedUploads();
    EXPECT_EQ(Row(UpStreams, key), nullptr);
}

TEST_F(ManageTrafficDlgTest, BlockUserRecordsTheContactAndCancelsEverythingOfHis)
{
    RefPtr<CLiveDataSink> mine;
    RefPtr<CLiveDataSink> others;
    const std::string download = AnsweredDownload(kPeer, 10, mine);
    // A download from somebody else, which must still be running after the block.
    const std::string kept = AnsweredDownload(kOther, 10, others);
    std::string upload;
    const RefPtr<CLiveDataSource> source = Upload(kPeer, upload);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<PPL_Event> release(PPL_CreateEvent(true, false));
    // Keeps the member's stream open until the block has been checked. Otherwise it might end by
    // itself and seem to have been cancelled.
    m_streams.SetSourceResolver([&release](const std::string&, const std::string&, std::string& path) {
        (void)release->Wait(kWaitMs);
        path.clear();
        return platform::E_FAIL;
    });
    StreamPeerPair pair;
    ASSERT_TRUE(pair.Open());
    ASSERT_TRUE(m_streams.StartMediaWriter(kClip, kPeer, pair.outgoing));

    CManageTrafficDlg& dialog = Open();
    CTreeListCtrl& list = *dialog.GetList(CManageTrafficDlg::Downloads);
    list.SelectItem(Row(CManageTrafficDlg::Downloads, download));
    dialog.UpdateDialogControls(true);
    EXPECT_TRUE(GetDlgItem(dialog, CManageTrafficDlg::kBlockDownloadUser)->isEnabled());
    dialog.BlockUser(true);
    DownloadInfo info;
    // The block is recorded by the database, and its outcome returns through the window's events.
    // Once the download is gone, the checks below expect the upload and the stream to be gone as
    // well.
    ASSERT_TRUE(WaitWithEvents([&] { return !m_transfers.GetDownloadInfo(download, info); }));
    EXPECT_EQ(BlockedRows(), (std::vector<std::string>{kPeer + " Robin 0001"})) << "blocked by the member";
    EXPECT_FALSE(m_transfers.GetUploadInfo(upload, info)) << "his upload";
    EXPECT_TRUE(m_transfers.GetDownloadInfo(kept, info)) << "another member's download";
    EXPECT_NE(pair.outgoing->GetState(), PeerStreamOpen) << "his stream";
    // Only now may the resolver return, since the state of the stream has just been checked.
    release->Set();

    // Blocked already, known to the cache or only to the table (a cache not
    // loaded yet): nothing more is cancelled, and the row stays as it was.
    const std::string later = AnsweredDownload(kPeer, 10, mine);
    dialog.OnTimer(CManageTrafficDlg::kRefreshTimer);
    list.SelectItem(Row(CManageTrafficDlg::Downloads, later));
    // The first round finds the member in the cache. The second empties the cache beforehand, so
    // only the table can say that he is blocked.
    for (const bool cacheLoaded : {true, false}) {
        SCOPED_TRACE(cacheLoaded);
        if (!cacheLoaded)
            InitBlockedContactCache();
        dialog.BlockUser(true);
        // Sends off what the window has queued, lets the database finish, then delivers its reply.
        // Without the second round of events, a cancellation still on its way would go unnoticed.
        QCoreApplication::processEvents();
        ASSERT_TRUE(WaitForDatabaseIdle());
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_transfers.GetDownloadInfo(later, info));
        // Still one row: blocking the same member again must not add a second record.
        EXPECT_EQ(BlockedRows().size(), 1u);
    }
    // The writer closes the pair's stream as it ends: it goes before the
    // pair, as the session's streams go before its network core.
    m_streams.StopAllStreams();
}

TEST_F(ManageTrafficDlgTest, TheDownloadListKeepsItsHeightAndTheSizerBarMovesIt)
{
    CManageTrafficDlg& dialog = Open();
    // The window is shown before it is resized so that the layout runs on its real size.
    dialog.show();
    dialog.resize(700, 600);
    EXPECT_EQ(dialog.GetDlgItemRect(CManageTrafficDlg::kDownloadList).height(), 200);
    // Seven pixels round the halves and between their parts, 22-pixel labels
    // and a 3-pixel sizer bar.
    const QRect label = dialog.GetDlgItemRect(12496);
    const QRect list = dialog.GetDlgItemRect(CManageTrafficDlg::kDownloadList);
    const QRect block = dialog.GetDlgItemRect(CManageTrafficDlg::kBlockDownloadUser);
    const QRect sizer = dialog.GetDlgItemRect(CManageTrafficDlg::kSizerBar);
    EXPECT_EQ(label.left(), 7);
    EXPECT_EQ(label.height(), 22);
    // QRect::bottom() is the last row inside the rectangle, so a part directly below starts at
    // bottom() + 1. A gap of seven pixels makes that bottom() + 1 + 7.
    EXPECT_EQ(list.top(), label.bottom() + 1);
    EXPECT_EQ(block.top(), list.bottom() + 1 + 7);
    EXPECT_EQ(sizer.top(), block.bottom() + 1 + 7);
    EXPECT_EQ(sizer.height(), 3);
    // Measured from the last pixel of the window, width() - 1, less the margin of seven.
    EXPECT_EQ(dialog.GetDlgItemRect(IDCANCEL).right(), dialog.width() - 1 - 7);
    EXPECT_EQ(dialog.GetDlgItemRect(IDCANCEL).bottom(), dialog.height() - 1 - 7);
    EXPECT_EQ(dialog.GetDlgItemRect(12497).top(), sizer.bottom() + 1 + 7);
    EXPECT_GE(dialog.minimumWidth(), 450);
    EXPECT_GE(dialog.minimumHeight(), 200);

    LayoutNotify moved;
    moved.id = CManageTrafficDlg::kSizerBar;
    moved.code = WINMGR_SPLITTER_MOVED;
    // Forty pixels down turn the list's height of 200 into 240, which then has to survive the next
    // resize.
    moved.dy = 40;
    ASSERT_TRUE(dialog.OnWinMgr(CManageTrafficDlg::kSizerBar, moved));
    EXPECT_EQ(dialog.GetDlgItemRect(CManageTrafficDlg::kDownloadList).height(), 240);
    dialog.resize(760, 700);
    EXPECT_EQ(dialog.GetDlgItemRect(CManageTrafficDlg::kDownloadList).height(), 240) << "kept across resizes";
    // The added height of the window goes to the upload list, while the download list keeps what
    // the bar gave it.
    EXPECT_GT(dialog.GetDlgItemRect(CManageTrafficDlg::kUploadList).height(), 100);
    // At the smallest size allowed, the upload list must still have its 100 pixels and the button
    // its full width.
    dialog.resize(dialog.minimumSize());
    EXPECT_GE(dialog.GetDlgItemRect(CManageTrafficDlg::kUploadList).height(), 100);
    EXPECT_GE(dialog.GetDlgItemRect(IDCANCEL).width(), 90);
}

// Divides the bytes left by the rate and rounds to whole seconds: 1499 at 1000 a second gives 1,
// and 1500 gives 2. A rate of 0 gives an empty text. Hours do not turn into days, so 90,000
// seconds read "25:00:00", and they take a third digit when they need it.
TEST(ManageTrafficTimeTest, RemainingTimeCountsHoursPastADay)
{
    const struct {
        double rate;
        std::int64_t remaining;
        const char* text;
    } cases[] = {
        {0, 1000, ""},
        {1000, 1499, "00:00:01"},
        {1000, 1500, "00:00:02"}, // to the nearest second
        {1000, 3'661'000, "01:01:01"},
        {1000, 90'000'000, "25:00:00"},
        {1, 100 * 3600 + 59, "100:00:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CManageTrafficDlg::TimeRemainingText(c.rate, c.remaining), c.text) << c.rate << " " << c.remaining;
}

} // namespace
