#include "core/live/BaseCollection.h"
#include "core/live/LiveDataSink.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/GetRemoteThumbCmd.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "platform/image/Bitmap32.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/WaitFor.h"
#include "transfers/ITransferHost.h"
#include "transfers/RemotePullPools.h"
#include "transfers/TransferManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kAnn(32, 'A');
const std::string kBen(32, 'B');
const std::string kCat(32, 'C');
const std::string kMachine(32, 'E');

std::string FileOf(int i)
{
    const std::string number = std::to_string(i);
    return "F11E" + std::string(28 - number.size(), '0') + number;
}

std::string Jpeg(int width, int height)
{
    Bitmap32 pixels;
    EXPECT_TRUE(pixels.Create(width, height));
    std::size_t length = 0;
    const MallocBytes jpeg = CLiveImageEncoder().EncodeJpeg(pixels, length, 80);
    EXPECT_TRUE(jpeg);
    return jpeg ? std::string(reinterpret_cast<const char*>(jpeg.get()), length) : std::string();
}

class RecordingHost : public ITransferHost {
public:
    void RemoveFileFromAllCollections(const std::string&) override {}
    void RemoveFromSearchResults(const std::string&) override {}
    void LogWindow(const std::string& line) override
    {
        const std::lock_guard lock(m_mutex);
        m_log += line;
    }
    std::string GetContactDisplayName(const std::string& peer) override { return peer.substr(0, 4); }
    bool StoreCompletedDownload(const std::string&, const std::string&) override { return false; }
    std::string Log()
    {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::string m_log;
};

// Records the pulls a remote thumbnail pass issues: owner, then the items'
// numbers.
class RecordingIssuer : public IRemotePullIssuer {
public:
    bool IssueRemotePull(const std::string& ownerGuid, Pull pull) override
    {
        std::string line = ownerGuid.substr(0, 1) + ":";
        for (const auto& item : pull.items)
            line += " " + std::to_string(std::stoi(item->GetFileRecord()->FileGUID.GetValue().substr(4)));
        pulls.push_back(line);
        return true;
    }
    bool IsPullPending(const CLiveImageDescriptor&) const override { return false; }
    std::vector<std::string> pulls;
};

// Thumbnail items of other members' files in a view's collection, the image
// cache and the profile's thumbnail database.
class RemotePullTest : public DispatchFixture {
protected:
    void TearDown() override
    {
        m_items.clear();
        DispatchFixture::TearDown();
    }

    // Item i of the owner; no record makes an item whose file is unknown.
    void AddItem(int i, const std::string& owner, bool withRecord = true, const std::string& machine = {})
    {
        auto* const thumb = new CLiveThumbObject(FileOf(i).c_str());
        if (withRecord) {
            auto file = std::make_unique<CT_FileInfo>();
            file->FileGUID.SetValue(FileOf(i));
            file->OwnerClientGUID.SetValue(owner);
            file->OwnerMachineGUID.SetValue(machine);
            file->Name.SetValue("picture" + std::to_string(i) + ".jpg");
            thumb->SetFileRecord(file.release());
        }
        m_collection->AddObject(thumb);
        m_items.emplace_back(thumb);
        CLiveImageDescriptor descriptor;
        descriptor.SetFileGuidText(FileOf(i));
        descriptor.SetRequestedSize(96, 96);
        m_descriptors.push_back(descriptor);
    }

    static void StoreThumbnail(int i, const std::string& bytes)
    {
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(FileOf(i));
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, bytes.data(), static_cast<int>(bytes.size())));
    }

    std::vector<std::string> Pass()
    {
        RecordingIssuer issuer;
        Pass(issuer);
        return issuer.pulls;
    }

    // A view's pass over every item, its pulls going to the issuer.
    void Pass(IRemotePullIssuer& issuer)
    {
        IRemoteThumbRequester::Batch batch;
        for (const auto& item : m_items)
            batch.objects.push_back(item);
        batch.descriptors = m_descriptors;
        batch.collection = m_collection.get();
        batch.lookup = GetDBDispatch();
        batch.cache = &m_cache;
        CGetRemoteThumbCmd command(std::move(batch), issuer);
        (void)RunForResult(command); // the pulls it asked for are what the tests read
    }

    IRemotePullIssuer::Pull PullOf(std::size_t first, std::size_t count)
    {
        IRemotePullIssuer::Pull pull;
        for (std::size_t i = first; i < first + count; ++i) {
            pull.items.push_back(m_items[i]);
            pull.descriptors.push_back(m_descriptors[i]);
        }
        pull.collection = m_collection.get();
        pull.database = GetDBDispatch();
        pull.cache = &m_cache;
        return pull;
    }

    // The waiting thumbnail downloads by file.
    std::map<std::string, std::string> WaitingDownloads()
    {
        std::set<std::string> ids;
        m_transfers.CollectDownloadIds(ids, TransferThumbnail);
        std::map<std::string, std::string> byFile;
        for (const std::string& id : ids) {
            DownloadInfo info;
            if (m_transfers.GetDownloadInfo(id, info) && info.state != TransferActive)
                byFile[info.fileGuid] = id;
        }
        return byFile;
    }

    // The waiting thumbnail downloads, one per request made.
    std::size_t WaitingDownloadCount()
    {
        std::set<std::string> ids;
        m_transfers.CollectDownloadIds(ids, TransferThumbnail);
        return static_cast<std::size_t>(std::count_if(ids.begin(), ids.end(), [this](const std::string& id) {
            DownloadInfo info;
            return m_transfers.GetDownloadInfo(id, info) && info.state != TransferActive;
        }));
    }

    // The member answers the download with the bytes, whole.
    void Answer(const std::string& id, const std::string& file, const std::string& bytes,
                const std::string& status = "0000", const std::string& sender = kAnn)
    {
        DownloadRecord answer;
        answer.FileGUID = file;
        answer.Token = id;
        answer.Status = status;
        answer.Size = static_cast<std::int64_t>(bytes.size());
        answer.Sender = sender;
        const RefPtr<CLiveDataSink> sink = m_transfers.OpenDownloadSink(answer);
        if (status != "0000") {
            EXPECT_EQ(sink, nullptr);
            return;
        }
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
        sink->SetStatus(StreamCompleted);
    }

    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    std::unique_ptr<CSelfManagedCollection> m_collection{CSelfManagedCollection::Create("remote thumbs")};
    std::vector<CLiveObjectPtr<CLiveThumbObject>> m_items;
    std::vector<CLiveImageDescriptor> m_descriptors;
    RecordingHost m_host;
    CTransferManager m_transfers{m_host};
    FakeClock m_clock;
};

} // namespace

// What is missing goes to its owners in pulls of at most 24, the owners in
// the byte order of their GUIDs, each owner's items in item order.
TEST_F(RemotePullTest, MissingThumbnailsArePulledByOwnerInBatchesOf24)
{
    for (int i = 0; i < 53; ++i)
        AddItem(i, i % 20 == 7 ? kAnn : kBen);
    std::vector<std::string> expected = {"A: 7 27 47"};
    std::vector<int> ben;
    for (int i = 0; i < 53; ++i)
        if (i % 20 != 7)
            ben.push_back(i);
    ASSERT_EQ(ben.size(), 50u);
    for (std::size_t first = 0; first < ben.size(); first += 24) {
        std::string line = "B:";
        for (std::size_t i = first; i < std::min(first + 24, ben.size()); ++i)
            line += " " + std::to_string(ben[i]);
        expected.push_back(line);
    }
    EXPECT_EQ(Pass(), expected) << "24, 24 and 2 of B's";
}

// Cached and stored pictures are shown without a pull; a stored thumbnail
// that is no JPEG, or an item without a record, ends nothing: the pass goes
// on and pulls what it cannot show.
TEST_F(RemotePullTest, LocalPicturesAreShownAndBadOnesDoNotEndThePass)
{
    for (int i = 0; i < 5; ++i)
        AddItem(i, kAnn, i != 2);
    auto cached = std::make_unique<CLiveImageObject>();
    cached->SetWidth(96);
    CLiveImageObject* const shown = m_cache.Add(m_descriptors[0], std::move(cached));
    StoreThumbnail(1, Jpeg(96, 72));
    StoreThumbnail(3, "no picture");
    ASSERT_TRUE(WaitForDatabaseIdle());

    EXPECT_EQ(Pass(), std::vector<std::string>{"A: 3 4"});
    EXPECT_EQ(m_items[0]->GetImage(), shown);
    ASSERT_NE(m_items[1]->GetImage(), nullptr);
    EXPECT_EQ(m_items[1]->GetImage()->GetHeight(), 72);
    EXPECT_EQ(m_cache.Lookup(m_descriptors[1]), m_items[1]->GetImage());
}

// A pull registers a thumbnail download per item, takes what arrives as a
// JPEG at most twice the size asked, caches it, stores it and shows it; a
// refused picture or one too large leaves its item without.
TEST_F(RemotePullTest, PulledPicturesAreCheckedCachedStoredAndShown)
{
    for (int i = 0; i < 3; ++i)
        AddItem(i, kAnn);
    m_transfers.StartThread();
    CRemotePullPools pools(m_transfers, m_host, m_clock);
    pools.Start();
    ASSERT_TRUE(pools.IssueRemotePull(kAnn, PullOf(0, 3)));
    std::map<std::string, std::string> waiting;
    ASSERT_TRUE(WaitFor([&] { return (waiting = WaitingDownloads()).size() == 3; }));
    Answer(waiting[FileOf(0)], FileOf(0), Jpeg(96, 64));
    Answer(waiting[FileOf(1)], FileOf(1), Jpeg(400, 300)); // more than twice 96 x 96
    Answer(waiting[FileOf(2)], FileOf(2), "", "0032");
    ASSERT_TRUE(WaitFor([&] { return m_items[0]->GetImage() != nullptr && WaitingDownloads().empty(); }));
    pools.Stop(); // waits for the pull's end
    ASSERT_TRUE(WaitForDatabaseIdle());

    EXPECT_EQ(m_items[0]->GetImage()->GetWidth(), 96);
    EXPECT_EQ(m_items[0]->GetImage()->GetHeight(), 64);
    EXPECT_EQ(m_items[1]->GetImage(), nullptr);
    EXPECT_EQ(m_items[2]->GetImage(), nullptr);
    const CT_FileGUIDToThumbnail rows;
    EXPECT_EQ(GetLiveThumbDB()->Count(rows, &rows.FileGUID, FileOf(0)), 1) << "stored as the file's thumbnail";
    EXPECT_EQ(GetLiveThumbDB()->Count(rows, &rows.FileGUID, FileOf(1)), 0);
    EXPECT_EQ(m_host.Log().find("timed out"), std::string::npos);
    m_transfers.StopThread();
}

// A member that does not answer for 30 s ends the pull: its downloads fail,
// and so do the member's others that received nothing, while one whose
// bytes flow goes on. A stop ends a waiting pull at once.
TEST_F(RemotePullTest, ASilentMemberTimesOutAndAStopEndsAWaitingPull)
{
    for (int i = 0; i < 3; ++i)
        AddItem(i, kAnn);
    m_transfers.StartThread();
    std::string flowing;
    std::string silent;
    m_transfers.AddDownload(FileOf(10), kAnn, "flowing.jpg", TransferPicture, SinkMemory, flowing);
    m_transfers.AddDownload(FileOf(11), kAnn, "silent.jpg", TransferPicture, SinkMemory, silent);
    DownloadRecord answer;
    answer.FileGUID = FileOf(10);
    answer.Token = flowing;
    answer.Status = "0000";
    answer.Size = 1000;
    answer.Sender = kAnn;
    const RefPtr<CLiveDataSink> sink = m_transfers.OpenDownloadSink(answer);
    ASSERT_NE(sink, nullptr);
    const std::uint8_t some[10] = {};
    ASSERT_EQ(sink->Write(some, 10), 10);

    CRemotePullPools pools(m_transfers, m_host, m_clock);
    pools.Start();
    ASSERT_TRUE(pools.IssueRemotePull(kAnn, PullOf(0, 2)));
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloads().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return m_clock.AwaitWaiters(1); }));
    m_clock.Advance(CRemotePullPools::kAnswerTimeout - std::chrono::milliseconds(1));
    EXPECT_EQ(WaitingDownloads().size(), 2u) << "not yet";
    m_clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(WaitFor([&] { return m_host.Log().find("Transfer failure: timed out\n") != std::string::npos; }));
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloads().empty(); }));
    DownloadInfo info;
    EXPECT_TRUE(WaitFor([&] { return !m_transfers.GetDownloadInfo(silent, info); })) << "it received nothing";
    EXPECT_TRUE(m_transfers.GetDownloadInfo(flowing, info)) << "its bytes flow";

    ASSERT_TRUE(pools.IssueRemotePull(kAnn, PullOf(2, 1)));
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloads().size() == 1; }));
    pools.Stop();
    EXPECT_TRUE(WaitingDownloads().empty()) << "the stopped pull's download is cancelled";
    EXPECT_FALSE(pools.IssueRemotePull(kAnn, PullOf(2, 1))) << "stopped";
    EXPECT_EQ(pools.GetPoolCount(), 0u);
    m_transfers.CancelAllTransfers();
    m_transfers.StopThread();
}

// A pull asks the contact online on the machine that holds its files, and
// that contact's answer is taken; with nobody online there, the owner.
TEST_F(RemotePullTest, APullAsksTheContactOnlineOnTheMachineOfItsFiles)
{
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("contacts")};
    struct Current {
        explicit Current(CBaseCollection* collection) { ContactCollection.store(collection); }
        ~Current() { ContactCollection.store(nullptr); }
    } current(contacts.get());
    std::map<std::string, CT_ContactBaseInfo*> records;
    for (const auto& [guid, status] : {std::pair{kAnn, kContactStatusOffline}, std::pair{kCat, "0002"}}) {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->MachineGUID.SetValue(kMachine);
        record->StatusFlag.SetValue(status);
        records[guid] = record.get();
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*contacts, std::move(record)), 0);
    }
    for (int i = 0; i < 2; ++i)
        AddItem(i, kAnn, true, kMachine);
    m_transfers.StartThread();
    CRemotePullPools pools(m_transfers, m_host, m_clock);
    pools.Start();

    ASSERT_TRUE(pools.IssueRemotePull(kAnn, PullOf(0, 1)));
    std::map<std::string, std::string> waiting;
    ASSERT_TRUE(WaitFor([&] { return (waiting = WaitingDownloads()).size() == 1; }));
    DownloadInfo info;
    ASSERT_TRUE(m_transfers.GetDownloadInfo(waiting[FileOf(0)], info));
    ASSERT_EQ(info.peerGuid, kCat) << "the owner is offline; his machine is served by the contact online on it";
    Answer(waiting[FileOf(0)], FileOf(0), Jpeg(96, 64), "0000", kCat);
    ASSERT_TRUE(WaitFor([&] { return m_items[0]->GetImage() != nullptr; }));

    records[kCat]->StatusFlag.SetValue(kContactStatusOffline);
    ASSERT_TRUE(pools.IssueRemotePull(kAnn, PullOf(1, 1)));
    ASSERT_TRUE(WaitFor([&] { return (waiting = WaitingDownloads()).size() == 1; }));
    ASSERT_TRUE(m_transfers.GetDownloadInfo(waiting[FileOf(1)], info));
    EXPECT_EQ(info.peerGuid, kAnn) << "nobody online on the machine: the owner";

    pools.Stop();
    m_transfers.CancelAllTransfers();
    m_transfers.StopThread();
}

// A view that asks again while a pull of its items still waits for the
// member (after a sort, say) downloads nothing twice; once that pull has
// ended, the items are pulled anew.
TEST_F(RemotePullTest, ItemsAPullStillAwaitsAreNotPulledTwice)
{
    for (int i = 0; i < 4; ++i)
        AddItem(i, kAnn);
    m_transfers.StartThread();
    CRemotePullPools pools(m_transfers, m_host, m_clock);
    pools.Start();
    const CLiveObjectPtr<CLiveThumbObject> fourth = m_items.back();
    m_items.pop_back();
    const CLiveImageDescriptor fourthDescriptor = m_descriptors.back();
    m_descriptors.pop_back();
    Pass(pools);
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloads().size() == 3; }));
    EXPECT_TRUE(pools.IsPullPending(m_descriptors[0]));
    Pass(pools);
    // A pull of the fourth item behind the second pass's: its download shows
    // that pass's pull, had there been one, ran first.
    IRemotePullIssuer::Pull other;
    other.items.push_back(fourth);
    other.descriptors.push_back(fourthDescriptor);
    other.cache = &m_cache;
    ASSERT_TRUE(pools.IssueRemotePull(kAnn, std::move(other)));
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloadCount() >= 4; }));
    EXPECT_EQ(WaitingDownloadCount(), 4u) << "the first three are asked for once";

    ASSERT_TRUE(WaitFor([&] { return m_clock.AwaitWaiters(2); }));
    m_clock.Advance(CRemotePullPools::kAnswerTimeout);
    ASSERT_TRUE(WaitFor([&] { return WaitingDownloads().empty(); }));
    ASSERT_TRUE(WaitFor([&] { return !pools.IsPullPending(m_descriptors[0]); }));
    Pass(pools);
    EXPECT_TRUE(WaitFor([&] { return WaitingDownloadCount() == 3; })) << "the ended pull's items go again";
    pools.Stop();
    m_transfers.CancelAllTransfers();
    m_transfers.StopThread();
}
