/*
 * Feeds hand-built request and reply messages to CClientResponseHandler and checks the outcome in
 * the calls a recording host received, the rows in the test database and the live contact and
 * remote album collections. The fixture seeds one contact, one album and file of this user and one
 * album of another member, so a test can tell what a reply may change from what must stay. Its
 * helpers build entries, wrap them in a request and a reply, and pack both with a result code and
 * the peer's id into the ArgList that ProcessReply takes. The messages and id texts stay owned by
 * the fixture, because the argument list is given pointers to them. Reading the host's record with
 * Take also empties it, so each check covers what happened since the previous Take. Replies are
 * mostly applied directly on a test thread; the last test also starts the handler's own thread and
 * feeds it through its event.
 */
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/AlbumChangeNotices.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactAlbumTreeCache.h"
#include "netcore/requests/IClientResponseHost.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

// One character repeated 32 times, so the first character is enough to name the peer in recorded
// calls: this one appears as "A".
const std::string kPeer(32, 'A');       // contact A, whose albums B browses
const std::string kPeerMachine(32, '1');
const std::string kStranger(32, 'C');   // another member's albums are stored here too
const std::string kOwnClient(32, 'B');  // this user
// The parent that seeded albums are linked to, and the value expected both as the parent of a
// contact's albums and as the PathGUID of a contact's files.
const std::string kRoot(32, '0');

// Gives 31 copies of fill and then last, 32 characters in all. Albums of one owner differ only in
// that final character, which is the part the recording host keeps of an album id.
std::string Id(char fill, char last) { return std::string(31, fill) + last; }

// Turns the handler's callbacks into short texts in one list, so a test can compare both the calls
// and their order with a single vector. The list is locked because callbacks can arrive from the
// handler's worker and from a thread that calls ProcessReply at the same time.
class RecordingHost : public IClientResponseHost {
public:
    void Log(const std::string& line) override { Add("log " + line); }
    void SetCollectionMessage(const std::string& albumId, unsigned stringId) override
    {
        // Keeps the character at index 31, so an id ending in 1 with string 6256 is recorded as
        // "message 1 6256". An id shorter than 31 characters would make substr throw.
        Add("message " + albumId.substr(31) + " " + std::to_string(stringId));
    }
    // The event argument is left out of the text, so tests check who is asked for albums but not
    // which event the answer would go to.
    void AskForAlbums(const std::string& peerId, CLiveEvent*) override { Add("ask " + peerId.substr(0, 1)); }
    void RequestPeerNetworkIdentity(const std::string& peerId) override { Add("identity " + peerId.substr(0, 1)); }
    void SetContactStatus(const std::string& peerId, const std::string& status) override
    {
        Add("status " + peerId.substr(0, 1) + " " + status);
    }
    // Answers without recording anything. Log lines that contain "Alice" therefore used this name,
    // while a line with the 32-character id did not.
    std::string GetContactDisplayName(const std::string&) override { return "Alice"; }
    void FireContactAlbumTreeChange(const std::string& peerId) override { Add("tree " + peerId.substr(0, 1)); }
    void FireRemoteAlbumUpdate(const std::string& albumId) override { Add("update " + albumId.substr(31)); }

    // Leaves the record as it is, so a loop can poll while another thread is still adding calls
    // and a later Take still returns them all.
    long Count(const std::string& call)
    {
        const std::lock_guard lock(m_mutex);
        return std::count(m_calls.begin(), m_calls.end(), call);
    }

    // Copies nothing: the list is moved out and an empty one put in its place under one lock, so a
    // call from another thread lands either in this result or in the next one.
    std::vector<std::string> Take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

private:
    void Add(std::string call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Guards m_calls, which is touched only in Count, Take and Add.
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

using Messages = std::vector<std::unique_ptr<ccm::message>>;

// B's profile with contact A, B's own album with a picture of B's, and a
// stranger's album; the session's contact and remote album collections.
class ClientResponseHandlerTest : public DispatchFixture {
protected:
    // A contact and the foreign rows must exist before any reply is applied: replies are matched
    // against the contact, and the seeded rows are what later checks expect to find unchanged.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // The globals get plain pointers while the fixture's unique_ptr members keep ownership, so
        // TearDown has to clear them again.
        ContactCollection.store(m_contacts.get());
        RemoteAlbumCollection.store(m_remote.get());
        AddContact(kPeer, "0002");

        StoreAlbum(m_ownAlbum, kOwnClient, true);
        StoreAlbum(m_strangerAlbum, kStranger, false);
        CT_FileInfo own;
        own.FileGUID.SetValue(m_ownFile);
        own.OwnerClientGUID.SetValue(kOwnClient);
        own.Name.SetValue("mine.jpg");
        own.IsLocalFile.Set(true);
        ASSERT_EQ(DB_AddRecord(&own), 1);
        // Gives this user's album exactly one file. A list wrongly applied to that album would
        // show up as a change in StoredFiles(m_ownAlbum).
        Link(m_ownAlbum, m_ownFile);
    }
    // Runs before the fixture's members are destroyed, so the globals are reset while the
    // collections still exist and are not left pointing at freed objects.
    void TearDown() override
    {
        ContactCollection.store(nullptr);
        RemoteAlbumCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // Puts the same record behind the live contact and into the database, so both start with the
    // same type flag and machine id. As in the other void helpers, a failing ASSERT returns from
    // the helper alone and not from its caller.
    void AddContact(const std::string& guid, const char* themToMe)
    {
        auto* object = new CLiveContactObject(guid.c_str());
        auto* record = new CT_ContactBaseInfo;
        record->UserGUID.SetValue(guid);
        record->MachineGUID.SetValue(kPeerMachine);
        record->ThemToMeTypeFlag.SetValue(themToMe);
        object->AttachRecord(record);
        m_contacts->AddObject(object);
        ASSERT_EQ(DB_AddRecord(record), 1);
    }

    // Writes two rows, the album and its link to the root. The name "kept" serves as a marker:
    // AlbumEntry would send "album " and the id, so a row that was overwritten is recognisable.
    static void StoreAlbum(const std::string& guid, const std::string& user, bool local)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumUserGUID.SetValue(user);
        album.AlbumName.SetValue("kept");
        album.AlbumTypeFlag.SetValue("0002");
        album.AlbumIsLocal.Set(local);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(kRoot);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    static void Link(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // Date and rating are parameters because the tests vary them to see which event follows: a new
    // date leads to an update of that album, a new rating to a tree event. The date is plain text
    // here, and some tests pass values such as "d" where only a difference matters.
    static std::unique_ptr<ccm::AlbumInfo> AlbumEntry(const std::string& guid, const std::string& date,
                                                      const std::string& rating = "0001")
    {
        auto info = std::make_unique<ccm::AlbumInfo>();
        info->AlbumGUID = guid;
        info->Name = "album " + guid;
        info->Type = "0010";
        info->Rating = rating;
        info->FileCount = 1;
        info->ModifiedDate = date;
        return info;
    }

    // The flag decides whether CanDownload is present at all, not its value: true sends an
    // explicit false, and false leaves the field unset, which the handler is expected to store as
    // downloadable.
    static std::unique_ptr<ccm::FileInfo> FileEntry(const std::string& guid, bool withCanDownload = true)
    {
        auto info = std::make_unique<ccm::FileInfo>();
        info->FileGUID = guid;
        info->Name = "file " + guid.substr(31) + ".jpg";
        // Larger than 4,294,967,295, the highest unsigned 32-bit value, so it comes back intact
        // from the database only if the size stays 64 bits wide all the way.
        info->Size = 5'000'000'000LL;
        info->DateTime = "20261212 10:00:00";
        info->ContentTypeFlag = "0001";
        if (withCanDownload)
            info->CanDownload = false;
        info->TransformationGUID = std::string(32, 'E');
        return info;
    }

    // The request and reply of one exchange, kept for the test's length.
    ccm::message& Request(std::unique_ptr<ccm::request> request)
    {
        // Each message has its own heap allocation, so the reference returned here stays valid
        // when a later call makes the vector grow; only the pointers move.
        m_messages.push_back(std::make_unique<ccm::message>());
        m_messages.back()->request = std::move(request);
        return *m_messages.back();
    }
    ccm::message& Reply(std::unique_ptr<ccm::response> response)
    {
        m_messages.push_back(std::make_unique<ccm::message>());
        m_messages.back()->response = std::move(response);
        return *m_messages.back();
    }

    // Packs the values in a fixed order: code, peer id, request, and then reply and signature
    // result only when the code is 0. With a code such as 38 the list ends after three values and
    // the reply argument is not used, so it may be null. The request and reply must outlive the
    // returned list, which is given their addresses.
    ArgList List(const std::string& peer, const ccm::message& request, const ccm::message* reply, int code = 0,
                 int signature = 0)
    {
        // The copy has its own allocation, so the c_str() pointer taken below remains valid after
        // the caller's string is gone and after the vector has grown.
        m_peerTexts.push_back(std::make_unique<std::string>(peer));
        ArgList args;
        args.AddValue(code);
        args.AddValue(m_peerTexts.back()->c_str());
        args.AddValue(&request);
        if (code == 0) {
            args.AddValue(reply);
            args.AddValue(signature);
        }
        return args;
    }

    // Applies an album list from the peer (nested as given).
    void ApplyAlbums(std::vector<std::unique_ptr<ccm::AlbumInfo>> albums, const std::string& peer = kPeer,
                     int signature = 0)
    {
        m_handler.ProcessReply(AlbumList(std::move(albums), peer, signature));
    }
    // Builds the arguments without applying them, so a test can prepare a reply on its own thread
    // and hand it to another. It appends to the unlocked vectors m_messages and m_peerTexts, so it
    // must not run on two threads at once.
    ArgList AlbumList(std::vector<std::unique_ptr<ccm::AlbumInfo>> albums, const std::string& peer = kPeer,
                      int signature = 0)
    {
        auto request = std::make_unique<ccm::request>();
        request->Add<ccm::GetAlbumInfoList>().GetHierarchy = true;
        auto response = std::make_unique<ccm::response>();
        response->Add<ccm::GetAlbumInfoListResponse>().AlbumInfos = std::move(albums);
        response->Add<ccm::ACK>();
        const ccm::message& sent = Request(std::move(request));
        const ccm::message& reply = Reply(std::move(response));
        return List(peer, sent, &reply, 0, signature);
    }

    // The asked and the answered album are separate parameters so that a test can send a reply
    // that names a different album than its request; in the ordinary case both are the same.
    void ApplyFiles(const std::string& asked, const std::string& answered,
                    std::vector<std::unique_ptr<ccm::FileInfo>> files)
    {
        auto request = std::make_unique<ccm::request>();
        request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = asked;
        auto response = std::make_unique<ccm::response>();
        auto& list = response->Add<ccm::GetAlbumFileInfoListResponse>();
        list.AlbumGUID = answered;
        list.FileInfos = std::move(files);
        response->Add<ccm::ACK>();
        const ccm::message& sent = Request(std::move(request));
        const ccm::message& reply = Reply(std::move(response));
        m_handler.ProcessReply(List(kPeer, sent, &reply));
    }

    // Returns null when no such album is stored, so the result can be tested directly for presence
    // or absence.
    static std::unique_ptr<CT_AlbumInfo> StoredAlbum(const std::string& guid)
    {
        auto album = std::make_unique<CT_AlbumInfo>();
        if (!DB_FindAlbumByGuid(guid, album.get()))
            album.reset();
        return album;
    }

    // Sorted, so that comparisons do not depend on the order in which the database returns the
    // links. It uses EXPECT because an ASSERT cannot be used in a function that returns a value.
    static std::vector<std::string> StoredFiles(const std::string& album)
    {
        std::vector<std::string> files;
        EXPECT_TRUE(DB_GetAlbumFileGuids(album, &files, false));
        std::sort(files.begin(), files.end());
        return files;
    }

    // Unlike StoredAlbum this does not return null for a missing row: it records a test failure
    // and hands back the record as the lookup left it.
    static std::unique_ptr<CT_FileInfo> StoredFile(const std::string& guid)
    {
        auto file = std::make_unique<CT_FileInfo>();
        EXPECT_TRUE(DB_GetFileInfo(guid, file.get()));
        EXPECT_TRUE(WaitForDatabaseIdle());
        return file;
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("contacts")};
    const std::unique_ptr<CSelfManagedCollection> m_remote{CSelfManagedCollection::Create("remote")};
    // Must be declared before the handler, which is constructed with a reference to it and is
    // destroyed first.
    RecordingHost m_host;
    CClientResponseHandler m_handler{m_host};
    std::vector<std::unique_ptr<ccm::message>> m_messages;
    std::vector<std::unique_ptr<std::string>> m_peerTexts;
    // Ends in 1 just like the contact's album Id('A', '1'), so the host's texts cannot tell the
    // two apart. Tests that involve both compare stored rows instead.
    const std::string m_ownAlbum = Id('B', '1');
    const std::string m_strangerAlbum = Id('C', '1');
    const std::string m_ownFile = Id('B', 'F');
};

// Braces cannot build this vector, since the elements of an initializer list are const and a
// unique_ptr cannot be copied out of them. A null second entry is left out, not added as an empty
// element.
std::vector<std::unique_ptr<ccm::AlbumInfo>> Albums(std::unique_ptr<ccm::AlbumInfo> a,
                                                    std::unique_ptr<ccm::AlbumInfo> b = nullptr)
{
    std::vector<std::unique_ptr<ccm::AlbumInfo>> list;
    list.push_back(std::move(a));
    if (b)
        list.push_back(std::move(b));
    return list;
}

} // namespace

// One list is applied again and again with small changes. Every step compares with the state the
// step before left behind, so the steps cannot be reordered.
TEST_F(ClientResponseHandlerTest, AlbumListsAreStoredBelowTheRootAndFollowedByTheTreeEvent)
{
    const std::string top = Id('A', '1');
    const std::string sub = Id('A', '2');
    const std::string other = Id('A', '3');
    // Builds new entries on each call because applying a list consumes it. The rating goes to the
    // top album and the date to its child, so the two kinds of change can be made separately.
    auto withChild = [&](const std::string& rating, const std::string& date) {
        auto parent = AlbumEntry(top, "20261201 00:00:00", rating);
        parent->AlbumInfos.push_back(AlbumEntry(sub, date));
        return Albums(std::move(parent), AlbumEntry(other, "20261201 00:00:00"));
    };
    ApplyAlbums(withChild("0001", "20261201 00:00:00"));
    // Updates follow the list depth first, the parent, its child and then the sibling, and a
    // single tree event comes after all of them.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"update 1", "update 2", "update 3", "tree A"}));
    for (const std::string& guid : {top, sub, other}) {
        const auto stored = StoredAlbum(guid);
        ASSERT_TRUE(stored) << guid;
        EXPECT_EQ(stored->AlbumUserGUID.GetValue(), kPeer);
        EXPECT_EQ(stored->AlbumMachineGUID.GetValue(), kPeerMachine);
        EXPECT_EQ(stored->AlbumReadStatusFlag.GetValue(), "0001");
        std::string parent;
        // The sub-album is nested in the list, yet its stored parent is the root too. The nesting
        // shows up in the tree cache, checked below as two top entries of which the first has one
        // child.
        EXPECT_EQ(DB_GetParentAlbumGuid(guid, &parent), 1);
        EXPECT_EQ(parent, kRoot) << "contact albums hang below the root";
    }
    EXPECT_EQ(m_remote->GetCount(), 3);
    const AlbumTree tree = GetContactAlbumTreeCache().Get(kPeer);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].children.size(), 1u);

    ApplyAlbums(withChild("0001", "20261201 00:00:00"));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{}) << "the same list again";
    // The same list after the peer's notice of a change, which its stamps in
    // whole seconds may not show: each album may have changed, once.
    GetAlbumChangeNotices().Note(kPeer);
    ApplyAlbums(withChild("0001", "20261201 00:00:00"));
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"update 1", "update 2", "update 3"})) << "after a notice";
    ApplyAlbums(withChild("0001", "20261201 00:00:00"));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{}) << "the notice is answered";
    ApplyAlbums(withChild("9999", "20261201 00:00:00"));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"tree A"}) << "a rating";
    ApplyAlbums(withChild("9999", "20261205 00:00:00"));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"update 2"}) << "a date: the album, not the tree";

    // The peer stops listing the sub-album and the other album.
    ApplyAlbums(Albums(AlbumEntry(top, "20261201 00:00:00", "9999")));
    // Two albums vanish with one tree event, and neither gets an update of its own. The top album
    // is unchanged and stays silent as well.
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"tree A"});
    EXPECT_FALSE(StoredAlbum(sub));
    EXPECT_FALSE(StoredAlbum(other));
    EXPECT_EQ(m_remote->GetCount(), 1);
    EXPECT_TRUE(StoredAlbum(m_ownAlbum)) << "this user's albums are not the peer's to prune";
    EXPECT_TRUE(StoredAlbum(m_strangerAlbum));
}

// A reply is stored in one transaction: a reader asking the database while
// a long list is stored sees all of it or none of it, never its first albums
// without its last.
TEST_F(ClientResponseHandlerTest, AReaderSeesAnAlbumListWholeOrNotAtAll)
{
    // Many rows make the store take long enough for the reader to have a chance of looking in the
    // middle of it.
    constexpr int kAlbums = 60;
    std::vector<std::string> guids;
    std::vector<std::unique_ptr<ccm::AlbumInfo>> albums;
    for (int i = 0; i < kAlbums; ++i) {
        char digits[3];
        // Two hex digits and the terminator fill the three characters: 0 gives "00" and the last
        // index, 59, gives "3B".
        std::snprintf(digits, sizeof(digits), "%02X", i);
        guids.push_back(std::string(30, 'D') + digits);
        albums.push_back(AlbumEntry(guids.back(), "20261201 00:00:00"));
    }
    ArgList reply = AlbumList(std::move(albums));

    std::atomic<bool> stored{false};
    std::thread writer([&] {
        m_handler.ProcessReply(reply);
        stored = true;
    });
    int halves = 0;
    bool sawWhole = false;
    while (!sawWhole) {
        // Must be read before the query. If it is true here, the query below starts after the
        // store has finished and has to see the whole list. Read afterwards, it could end the loop
        // on a query that ran just before the commit, and sawWhole would wrongly stay false.
        const bool done = stored.load();
        // Both albums are looked up within one database call. In two calls the commit could fall
        // between them, and a missing first album with a present last one would be counted as a
        // half-stored list.
        const auto seen = DB_Call([&](CLiveDB& database) {
            CT_AlbumInfo first;
            CT_AlbumInfo last;
            (void)CGetAlbumInfoFromAlbumGuidCmd(guids.front(), &first).Execute(database);
            (void)CGetAlbumInfoFromAlbumGuidCmd(guids.back(), &last).Execute(database);
            // The results of the two commands are ignored; a record whose id is still empty counts
            // as not found.
            return std::pair(!first.AlbumGUID.GetValue().empty(), !last.AlbumGUID.GetValue().empty());
        });
        ASSERT_TRUE(seen);
        if (seen->first != seen->second)
            ++halves;
        sawWhole = seen->first && seen->second;
        if (done)
            break;
    }
    writer.join();
    EXPECT_EQ(halves, 0);
    EXPECT_TRUE(sawWhole);
    EXPECT_EQ(m_remote->GetCount(), kAlbums);
}

TEST_F(ClientResponseHandlerTest, FileListsAreStoredReadAndPruned)
{
    // The album has to be known as the contact's before its file lists can be stored. The events
    // this causes are then discarded, so they do not mix with those of the file lists.
    const std::string album = Id('A', '1');
    ApplyAlbums(Albums(AlbumEntry(album, "20261201 00:00:00")));
    (void)m_host.Take();
    std::vector<std::unique_ptr<ccm::FileInfo>> files;
    files.push_back(FileEntry(Id('F', '1')));
    // Only the first entry gets these two values, so the checks on the second file show whether
    // anything carries over from one entry to the next.
    files.back()->DecodeState = 2;
    files.back()->MediaDuration = 90;
    files.push_back(FileEntry(Id('F', '2'), false));
    ApplyFiles(album, album, std::move(files));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"message 1 6256"});
    EXPECT_EQ(StoredFiles(album), (std::vector<std::string>{Id('F', '1'), Id('F', '2')}));
    // An album list alone leaves this flag at "0001"; storing the album's files moves it to
    // "0002".
    EXPECT_EQ(StoredAlbum(album)->AlbumReadStatusFlag.GetValue(), "0002");
    const auto first = StoredFile(Id('F', '1'));
    EXPECT_EQ(first->Size.GetValue(), 5'000'000'000LL);
    EXPECT_EQ(first->OwnerClientGUID.GetValue(), kPeer);
    EXPECT_EQ(first->OwnerMachineGUID.GetValue(), kPeerMachine);
    EXPECT_EQ(first->PathGUID.GetValue(), kRoot);
    EXPECT_FALSE(first->CanDownload.IsSet());
    EXPECT_EQ(first->DecodeState.GetValue(), 2);
    EXPECT_EQ(first->MediaDuration.GetValue(), 90);
    const auto second = StoredFile(Id('F', '2'));
    EXPECT_TRUE(second->CanDownload.IsSet()) << "no CanDownload reads as downloadable";
    EXPECT_EQ(second->DecodeState.GetValue(), 0) << "nothing of the file listed before";
    EXPECT_EQ(second->MediaDuration.GetValue(), 0);

    // The vector was moved from, so it is cleared to a known empty state before being filled
    // again.
    files.clear();
    files.push_back(FileEntry(Id('F', '2')));
    ApplyFiles(album, album, std::move(files));
    EXPECT_EQ(StoredFiles(album), std::vector<std::string>{Id('F', '2')}) << "a file the peer removed";
    ApplyFiles(album, album, {});
    // One call for each of the two lists: the one with a file gives 6256, the empty one 8022. The
    // empty list also removes the last remaining link.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"message 1 6256", "message 1 8022"}));
    EXPECT_TRUE(StoredFiles(album).empty());
}

// With a session's maker and the album's collection open, a listing leaves one
// object per file in listed order, each carrying the row stored for it: a
// file listed twice keeps its first place and takes the later entry.
TEST_F(ClientResponseHandlerTest, FileListsMakeOneObjectPerFileCarryingItsRow)
{
    const std::string album = Id('A', '1');
    ApplyAlbums(Albums(AlbumEntry(album, "20261201 00:00:00")));
    CLiveCollectionManager collections;
    // Makes the manager current until the end of the test. The scope is declared after the object
    // it refers to, so it ends before that object is destroyed; the maker below follows the same
    // order.
    const CurrentInstance<CLiveCollectionManager>::Scope currentCollections(collections);
    tulk::test::TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope currentMaker(maker);
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create(album.c_str()));

    std::vector<std::unique_ptr<ccm::FileInfo>> files;
    files.push_back(FileEntry(Id('F', '1')));
    files.push_back(FileEntry(Id('F', '2')));
    files.push_back(FileEntry(Id('F', '3')));
    // From here on entries repeat. The listed order is F1, F2, F3, F1, F2, F1, which must reduce
    // to F1, F2, F3, with the size 7 from the second F2 and the name and duration from the third
    // F1.
    files.push_back(FileEntry(Id('F', '1')));
    files.push_back(FileEntry(Id('F', '2')));
    files.back()->Size = 7;
    files.push_back(FileEntry(Id('F', '1')));
    files.back()->Name = "renamed.jpg";
    files.back()->MediaDuration = 42;
    ApplyFiles(album, album, std::move(files));

    std::vector<GuidKey> keys;
    shown->GetKeys(keys);
    std::vector<std::string> order;
    for (const GuidKey& key : keys)
        order.emplace_back(key.text);
    EXPECT_EQ(order, (std::vector<std::string>{Id('F', '1'), Id('F', '2'), Id('F', '3')}));
    for (const std::string& guid : order) {
        CLiveObject* object = nullptr;
        ASSERT_TRUE(shown->GetObjectByKey(guid.c_str(), &object)) << guid;
        CLiveObjectPtr<CLiveObject> held;
        // Passes the reference obtained from the lookup to a smart pointer, so it is released on
        // every way out of the loop body, including a failing ASSERT.
        held.Attach(object);
        const CT_FileInfo* record = maker.FileRecordOf(*object);
        ASSERT_NE(record, nullptr) << guid;
        const auto stored = StoredFile(guid);
        EXPECT_EQ(record->Name.GetValue(), stored->Name.GetValue()) << guid;
        EXPECT_EQ(record->MediaDuration.GetValue(), stored->MediaDuration.GetValue()) << guid;
        EXPECT_EQ(record->OwnerClientGUID.GetValue(), kPeer) << guid;
        EXPECT_EQ(record->Size.GetValue(), stored->Size.GetValue()) << guid;
    }
    // The loop above only shows that object and row agree, which would also hold if both had kept
    // the first entry. These checks pin the values to the later one.
    EXPECT_EQ(StoredFile(Id('F', '1'))->Name.GetValue(), "renamed.jpg");
    EXPECT_EQ(StoredFile(Id('F', '1'))->MediaDuration.GetValue(), 42);
    EXPECT_EQ(StoredFile(Id('F', '2'))->Size.GetValue(), 7);
}

TEST_F(ClientResponseHandlerTest, HostileRepliesChangeNothingOfThisUsersOrAnotherMembers)
{
    const std::string album = Id('A', '1');
    // A forged reply (its signature does not verify): ignored, identity asked again.
    ApplyAlbums(Albums(AlbumEntry(album, "20261201 00:00:00")), kPeer, 1);
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"identity A"});
    EXPECT_FALSE(StoredAlbum(album));

    // A list that names this user's album and a stranger's: neither is taken over.
    ApplyAlbums(Albums(AlbumEntry(m_ownAlbum, "20261209 00:00:00"), AlbumEntry(m_strangerAlbum, "x")));
    for (const std::string& guid : {m_ownAlbum, m_strangerAlbum}) {
        const auto stored = StoredAlbum(guid);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->AlbumName.GetValue(), "kept");
        EXPECT_EQ(stored->AlbumUserGUID.GetValue(), guid == m_ownAlbum ? kOwnClient : kStranger);
    }
    // The refused entries must not reach the live collection either.
    EXPECT_EQ(m_remote->GetCount(), 0);

    ApplyAlbums(Albums(AlbumEntry(album, "20261201 00:00:00")));
    // A file list for this user's album, one answering another album than asked,
    // and one that slips this user's file into the peer's album.
    ApplyFiles(m_ownAlbum, m_ownAlbum, {});
    std::vector<std::unique_ptr<ccm::FileInfo>> files;
    files.push_back(FileEntry(Id('F', '1')));
    ApplyFiles(album, m_ownAlbum, std::move(files));
    files.clear();
    files.push_back(FileEntry(m_ownFile));
    files.push_back(FileEntry(Id('F', '3')));
    ApplyFiles(album, album, std::move(files));
    // The empty list sent for this album would have unlinked its file had it been applied.
    EXPECT_EQ(StoredFiles(m_ownAlbum), std::vector<std::string>{m_ownFile});
    // The refusal is per entry: this user's file is passed over while F3 from the same list is
    // stored. F1 is missing because its reply named another album than the request.
    EXPECT_EQ(StoredFiles(album), std::vector<std::string>{Id('F', '3')});
    const auto own = StoredFile(m_ownFile);
    // The peer's entry for this id carried the name "file F.jpg", so the seeded name shows that
    // the row was not overwritten.
    EXPECT_EQ(own->Name.GetValue(), "mine.jpg");
    EXPECT_EQ(own->OwnerClientGUID.GetValue(), kOwnClient);

    // Malformed ids and a member that is no contact are passed over.
    ApplyAlbums(Albums(AlbumEntry("../../etc", "d"), AlbumEntry(Id('D', '1'), "d")), kStranger);
    // This id is well formed, so it is the sender, who is not among the contacts, that keeps it
    // from being stored.
    EXPECT_FALSE(StoredAlbum(Id('D', '1')));
    ApplyAlbums(Albums(AlbumEntry("not a guid", "d"), AlbumEntry(album, "d")));
    EXPECT_TRUE(StoredAlbum(album)) << "the malformed entry is skipped, the rest applied";
    EXPECT_TRUE(StoredAlbum(m_ownAlbum));
}

TEST_F(ClientResponseHandlerTest, RefusalsAndFailuresAreLoggedAndShown)
{
    auto request = std::make_unique<ccm::request>();
    request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = Id('A', '1');
    const ccm::message& sent = Request(std::move(request));
    // There is no reply to read, so the album shown in the message has to come from the request.
    m_handler.ProcessReply(List(kPeer, sent, nullptr, 38));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"message 1 8221"}) << "a time-out is shown, not logged";

    auto response = std::make_unique<ccm::response>();
    auto& ack = response->Add<ccm::ACK>();
    ack.ACKCode = 1;
    ack.AddError().ErrorCode = 1003;
    const ccm::message& refused = Reply(std::move(response));
    m_handler.ProcessReply(List(kPeer, sent, &refused));
    // Code 1003 has a log sentence of its own, followed by the returned code. Because the request
    // was for a file list, its album also gets a message.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"log Client: Alice is not connected to routing server.\n",
                                                       "log Client: Alice - returned code: 1003\n",
                                                       "message 1 8221"}));

    auto other = std::make_unique<ccm::response>();
    auto& otherAck = other->Add<ccm::ACK>();
    otherAck.ACKCode = 1;
    otherAck.AddError().ErrorCode = 1005;
    otherAck.Errors.back()->ErrorDescription = "no";
    auto chat = std::make_unique<ccm::request>();
    chat->Add<ccm::SendChatMessage>();
    const ccm::message& chatSent = Request(std::move(chat));
    const ccm::message& otherReply = Reply(std::move(other));
    m_handler.ProcessReply(List(kPeer, chatSent, &otherReply));
    // Has neither a request nor a response set, which must be logged and not dereferenced. It is a
    // local of the test body, so the pointer given to the argument list stays valid through the
    // call.
    const ccm::message empty;
    m_handler.ProcessReply(List(kPeer, chatSent, &empty));
    // Code 1005 is logged as a fault with the peer's raw id and the description, then with the
    // display name. A chat request names no album, so no collection message follows.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"log Client (" + kPeer + ") FAULT Error:\n  1005: no\n\n",
                                                       "log Client: Alice - returned code: 1005\n",
                                                       "log Invalid response received from client!\n"}));

    // A list answer is applied whatever its ACK says, and logs nothing.
    auto listRequest = std::make_unique<ccm::request>();
    listRequest->Add<ccm::GetAlbumInfoList>();
    auto list = std::make_unique<ccm::response>();
    list->Add<ccm::GetAlbumInfoListResponse>().AlbumInfos = Albums(AlbumEntry(Id('A', '5'), "d"));
    list->Add<ccm::ACK>().ACKCode = 1;
    const ccm::message& listSent = Request(std::move(listRequest));
    const ccm::message& listReply = Reply(std::move(list));
    m_handler.ProcessReply(List(kPeer, listSent, &listReply));
    EXPECT_TRUE(StoredAlbum(Id('A', '5')));
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"update 5", "tree A"}));
}

TEST_F(ClientResponseHandlerTest, RelationTypeAndStatusReachTheContact)
{
    auto status = std::make_unique<ccm::response>();
    status->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0003";
    auto type = std::make_unique<ccm::response>();
    type->Add<ccm::InformPeerTypeResponse>().HasPrivateAccess = false;
    const ccm::message& sent = Request(std::make_unique<ccm::request>());
    const ccm::message& statusReply = Reply(std::move(status));
    const ccm::message& typeReply = Reply(std::move(type));
    m_handler.ProcessReply(List(kPeer, sent, &statusReply));
    m_handler.ProcessReply(List(kPeer, sent, &typeReply));
    m_handler.ProcessReply(List(kPeer, sent, &typeReply)); // no change: no albums asked
    // The contact starts with type "0002", so the first type reply changes it and asks for albums
    // once; the identical second one finds nothing to change.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"status A 0003", "ask A"}));
    auto stored = std::make_unique<CT_ContactBaseInfo>();
    stored->UserGUID.SetValue(kPeer);
    CLiveObject* object = nullptr;
    ASSERT_TRUE(m_contacts->GetObjectByKey(kPeer.c_str(), &object));
    EXPECT_EQ(dynamic_cast<CLiveContactObject*>(object)->GetTableRecord()->ThemToMeTypeFlag.GetValue(), "0003");
    // Gives back the reference that GetObjectByKey handed out.
    object->Release();
}

TEST_F(ClientResponseHandlerTest, TheThreadAppliesRepliesFiredOnItsEventAndStopsWithRepliesQueued)
{
    m_handler.Stop(); // never started: nothing
    ASSERT_EQ(m_handler.Start(), 1);
    CLiveEvent* const event = m_handler.GetResultEvent();
    ASSERT_NE(event, nullptr);
    // The global accessor returns the event only between Start and Stop, whereas the handler
    // itself still has it afterwards.
    EXPECT_EQ(GetClientResponseEvent(), event);
    auto response = std::make_unique<ccm::response>();
    response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0002";
    const ccm::message& sent = Request(std::make_unique<ccm::request>());
    const ccm::message& reply = Reply(std::move(response));
    // A window's thread applies album lists while the worker drains the event.
    std::vector<ArgList> lists;
    // The same album with the dates d0 to d4, so each list differs from the one before and is not
    // skipped as unchanged. All arguments are built before the second thread starts, since the
    // helpers append to unlocked vectors.
    for (int i = 0; i < 5; ++i)
        lists.push_back(AlbumList(Albums(AlbumEntry(Id('A', '7'), "d" + std::to_string(i)))));
    std::vector<ArgList> fired;
    for (int i = 0; i < 50; ++i)
        fired.push_back(List(kPeer, sent, &reply));
    std::thread windows([&] {
        for (const ArgList& list : lists)
            m_handler.ProcessReply(list);
    });
    for (const ArgList& list : fired)
        event->Fire(list);
    windows.join();
    // Stop only once the worker has applied one, so the test does not lean
    // on how far it got.
    for (int i = 0; i < 1000 && m_host.Count("status A 0002") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_handler.Stop();
    EXPECT_EQ(m_handler.GetResultEvent(), event) << "kept for threads that found the handler before the stop";
    EXPECT_EQ(GetClientResponseEvent(), nullptr);
    const std::vector<std::string> calls = m_host.Take();
    // The number depends on how far the worker got. The wait above guarantees at least one unless
    // it timed out, and 50 replies were fired, so 50 is the upper limit.
    const auto statuses = std::count(calls.begin(), calls.end(), "status A 0002");
    EXPECT_GT(statuses, 0);
    EXPECT_LE(statuses, 50) << "replies still queued at Stop are dropped";
    EXPECT_TRUE(StoredAlbum(Id('A', '7')));
}
