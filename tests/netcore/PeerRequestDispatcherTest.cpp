/*
 * Sends hand-built ccm messages through DispatchPeerRequest and checks both the reply and the
 * calls made on a host that only records them. The fixture first writes albums, grants, a group
 * and files to the database, then publishes its contact and album collections and its options
 * through global state, which TearDown takes back. A test picks the sending peer and a signature
 * level: grants count at level 0, level 2 sees what is public, and level 3 is refused state
 * changes. Replies and host calls are condensed to short strings, so an expectation compares
 * content and order in one step.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/StreamDescriptor.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/UserSettingsScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace peer_request_dispatcher_test {

// Gives a 32-character key: Id('A', '1') is 31 times A followed by 1. Helpers read the last
// character back as the album's name and the first as a short form of the key, so both positions
// matter.
std::string Id(char fill, char last) { return std::string(31, fill) + last; }

const std::string kOwn(32, '8');     // this member, A
const std::string kMachine(32, '9');
const std::string kB(32, 'B');       // a contact that A's private albums grant
const std::string kC(32, 'C');       // a contact without grants
const std::string kStranger(32, 'D'); // no contact at all
const std::string kGroup(32, 'E');
// Parent of the top-level albums, and also the transformation text that the picture test expects
// for a request that names none.
const std::string kRoot(32, '0');

// Albums, listed in this order below the root: "<digit>" names them.
const std::string kPub = Id('A', '1');        // public
const std::string kPrivDirect = Id('A', '2'); // private, grants B
const std::string kPrivGroup = Id('A', '3');  // private, grants B's group
const std::string kPrivNone = Id('A', '4');   // private, grants nobody
const std::string kPrivTop = Id('A', '5');    // private, grants B, holds kPubSub
const std::string kPubSub = Id('A', '6');     // public sub-album of kPrivTop
const std::string kOther = Id('A', '7');      // another kind

// Session of member A as the dispatcher's surroundings see it. Members are initialised in
// declaration order, so options has to stay above identity, which is built from it, and is
// destroyed after it.
class SessionHost : public IWatchedFolderHost {
public:
    SessionHost()
    {
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kOwn, false);
        // The chat test sets this to 1 to have a stranger's message refused with 1005, and back to
        // 0 to let it through.
        options.RegisterDWORD("ChatAvailability", "Profile", 0, false);
        options.RegisterString("OnlineStatus", "Network", "0001", false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    // No collection comes from here; the fixture publishes its albums through LocalAlbumCollection
    // instead.
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
    tulk::test::UserSettingsScope identity{options};
};

// Turns each action the dispatcher asks for into one line of text in calls, with the peer cut to
// its first character. Questions such as HasFreeSlot are answered from plain fields that a test
// sets, and leave no line.
class RecordingHost : public IPeerRequestHost {
public:
    std::string GetClientGUID() override { return kOwn; }
    // Differs from the OnlineStatus option, which holds 0001, so a reply carrying 0003 shows that
    // the host was asked.
    std::string GetOnlineStatus() override { return "0003"; }
    void ShowChatMessage(const std::string& p, const std::string& text) override { Add("chat " + P(p) + " " + text); }
    void ShowChatInvite(const std::string& p, const ccm::SendChatInvite&) override { Add("invite " + P(p)); }
    void ShowChatWriting(const std::string& p) override { Add("writing " + P(p)); }
    // Writes one line per picture in the order received. substr(30) keeps the last two characters
    // of the file key, so FileId("6") shows as 60, and " refused 13" is added only when Refusal is
    // not zero.
    void SendClientImage(const std::string& p, const std::vector<ImageRequestItem>& items) override
    {
        for (const ImageRequestItem& item : items)
            Add("image " + P(p) + " " + item.FileGUID.substr(30) + " " + item.Token + " " + item.TransformationGUID
                + " " + std::to_string(item.ResX) + "x" + std::to_string(item.ResY)
                + (item.Refusal != 0 ? " refused " + std::to_string(item.Refusal) : std::string()));
        for (const ImageRequestItem& item : items)
            signatures.push_back(item.SenderSignature);
    }
    void AskForAlbums(const std::string& p) override { Add("albums " + P(p)); }
    void RequestPeerNetworkIdentity(const std::string& p) override { Add("identity " + P(p)); }
    void SendInformPeerType(const std::string& p) override { Add("type " + P(p)); }
    void SetContactStatus(const std::string& p, const std::string& s) override { Add("status " + P(p) + " " + s); }
    void PollPendingActions() override { Add("poll"); }
    void RequestPeerProfile(const std::string& p) override { Add("profile " + P(p)); }
    void RequestPeerAvatarList(const std::string& p) override { Add("avatars " + P(p)); }
    void ApplyPeerUserAction(const std::string& p, const ccm::UserAction&) override { Add("user action " + P(p)); }
    void ApplyPeerContactAction(const std::string& p, const ccm::ContactAction&) override
    {
        Add("contact action " + P(p));
    }
    void AcceptCouponClaim(const std::string& p, const ccm::ClaimCoupon&) override { Add("coupon " + P(p)); }
    void StoreReceivedComment(const std::string& p, const ccm::SendComment&) override { Add("comment " + P(p)); }
    void StoreShareNotice(const std::string& p, const ccm::ShareNotify&) override { Add("share " + P(p)); }
    // Derives a value that can be recognised from the album: kPub gives T1, which the file listing
    // then shows as 2/T1. The key needs at least 31 characters, or substr throws.
    std::string GetAlbumTransformationGuid(const std::string&, const std::string& albumId) override
    {
        return "T" + albumId.substr(31);
    }
    bool HasStreamToPeer(const std::string&) override { return streaming; }
    // With total at 0 this is false whatever active holds, which gives the case of a host without
    // slots.
    bool HasFreeSlot() override { return active < total; }
    std::uint32_t GetTotalSlots() override { return total; }
    // Records only whether the stream id has 32 characters, so the expected text does not depend
    // on the id itself. The descriptor is overwritten by each call, so a test can read back just
    // the latest one.
    void StartMediaStream(const std::string& p, const std::string& file, const std::string& descriptor,
                          const std::string& streamId) override
    {
        Add("stream " + P(p) + " " + file.substr(30) + (streamId.size() == 32 ? " id" : " no id"));
        lastDescriptor = descriptor;
    }

    std::vector<std::string> calls;
    // The SenderSignature of each picture queued.
    std::vector<int> signatures;
    // Starting a stream changes none of these three fields, so a test's cases do not influence
    // each other through them.
    bool streaming = false;
    std::uint32_t active = 0;
    std::uint32_t total = 2;
    std::string lastDescriptor;

private:
    static std::string P(const std::string& peer) { return peer.substr(0, 1); }
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// A's profile: the albums above with their grants, a group holding B, files
// of every decode state, contacts B and C, and A's session around them.
class PeerRequestDispatcherTest : public DispatchFixture {
protected:
    // Database rows come first, because the album collection is filled from them further down. The
    // contacts are added last, each to the live collection and to the database.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        Album(kPub, kRoot, "0002");
        Album(kPrivDirect, kRoot, "0003");
        Album(kPrivGroup, kRoot, "0003");
        Album(kPrivNone, kRoot, "0003");
        Album(kPrivTop, kRoot, "0003");
        Album(kPubSub, kPrivTop, "0002");
        Album(kOther, kRoot, "0006");
        CT_LocalPaths folder;
        // The same path key is used by File for its file and local file rows, which places these
        // files in this folder.
        folder.PathGUID.SetValue(std::string(32, '7'));
        folder.PathName.SetValue("/media/shared");
        ASSERT_EQ(DB_AddRecord(&folder), 1);
        // The first argument goes with the kind of grantee: 0 with a contact's key, 1 with a
        // group's key.
        ASSERT_EQ(DB_AddAlbumPermit(0, kPrivDirect, kB), 1);
        ASSERT_EQ(DB_AddAlbumPermit(1, kPrivGroup, kGroup), 1);
        ASSERT_EQ(DB_AddAlbumPermit(0, kPrivTop, kB), 1);
        // B has no permit of its own on kPrivGroup. This membership row is what makes album 3
        // appear in B's listing at level 0.
        CT_GroupToContainedContacts member;
        member.GroupGUID.SetValue(kGroup);
        member.UserGUID.SetValue(kB);
        ASSERT_EQ(DB_AddRecord(&member), 1);

        File("1", kPub, "0003", 1);  // a video not ready for peers
        File("2", kPub, "0001", 1);  // a picture: its state does not matter
        File("3", kPub, "0001", 4);  // never listed
        File("4", kPub, "0003", 2);  // a ready video
        // B may have file 5 through the grant on its album at level 0, while file 6 sits in the
        // album without grants and stands for a refused file in the tests below.
        File("5", kPrivDirect, "0001", 0);
        File("6", kPrivNone, "0001", 0);

        // The globals receive raw pointers while the fixture keeps ownership, so they must be
        // reset before the fixture's members are destroyed.
        ContactCollection.store(m_contacts.get());
        LocalAlbumCollection.store(m_local.get());
        ASSERT_TRUE(tulk::test::FetchAlbumRows(kOwn, kMachine, m_local.get()));
        ASSERT_TRUE(WaitForDatabaseIdle());
        AddContact(kB, "0002", "0002");
        // C differs from B in the second flag, MeToThemTypeFlag. The relation test starts from
        // this 0001 and sees it become 0003.
        AddContact(kC, "0002", "0001");
        GetPeerAccessPolicy().SetUserSettings(&m_session.options);
    }
    // Runs before the fixture's members are destroyed. Clearing the three pointers here keeps the
    // policy and the globals from pointing at a dead session or dead collections.
    void TearDown() override
    {
        GetPeerAccessPolicy().SetUserSettings(nullptr);
        ContactCollection.store(nullptr);
        LocalAlbumCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // Writes the album and its link to the parent as two rows. The name is the last character of
    // the key, which is why listings read as "1 2 3".
    static void Album(const std::string& guid, const std::string& parent, const std::string& kind)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumUserGUID.SetValue(kOwn);
        album.AlbumMachineGUID.SetValue(kMachine);
        album.AlbumName.SetValue(guid.substr(31));
        album.AlbumTypeFlag.SetValue(kind);
        album.AlbumIsLocal.Set(true);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // A one-character name gives 32 characters in all: "5" becomes 30 times F followed by 50. A
    // longer name would break that length and the two-character short form in the recorded calls.
    static std::string FileId(const std::string& name) { return std::string(30, 'F') + name + "0"; }

    // Writes three rows joined by the same file key: the file itself, its place in an album and
    // its local copy. The state goes into DecodeState, which decides together with the kind
    // whether the file is listed.
    static void File(const std::string& name, const std::string& album, const std::string& kind, int state)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(FileId(name));
        file.Name.SetValue(name);
        file.ContentTypeFlag.SetValue(kind);
        file.DecodeState.SetValue(state);
        file.PathGUID.SetValue(std::string(32, '7'));
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(FileId(name));
        ASSERT_EQ(DB_AddRecord(&link), 1);
        CT_LocalFiles local;
        local.PathGUID.SetValue(std::string(32, '7'));
        local.Filename.SetValue(name + ".bin");
        local.FileGUID.SetValue(FileId(name));
        ASSERT_EQ(DB_AddRecord(&local), 1);
    }

    // One record serves both sides: it is attached to the live object in m_contacts and then
    // written to the database, so the two start out equal.
    void AddContact(const std::string& guid, const char* themToMe, const char* meToThem)
    {
        auto* object = new CLiveContactObject(guid.c_str());
        auto* record = new CT_ContactBaseInfo;
        record->UserGUID.SetValue(guid);
        record->ThemToMeTypeFlag.SetValue(themToMe);
        record->MeToThemTypeFlag.SetValue(meToThem);
        record->StatusFlag.SetValue("0001");
        record->Username.SetValue("member");
        object->AttachRecord(record);
        m_contacts->AddObject(object);
        ASSERT_EQ(DB_AddRecord(record), 1);
    }

    // The lookup hands out a counted reference that is given back at once. The returned record is
    // therefore usable only while the contact stays in the collection; an unknown key gives null.
    static CT_ContactBaseInfo* Contact(CBaseCollection& contacts, const std::string& guid)
    {
        CLiveObject* object = nullptr;
        if (!contacts.GetObjectByKey(guid.c_str(), &object))
            return nullptr;
        object->Release(); // the collection keeps it
        return dynamic_cast<CLiveContactObject*>(object)->GetTableRecord();
    }

    // Runs one request and keeps its reply for the test.
    const ccm::response* Dispatch(std::unique_ptr<ccm::request> request, const std::string& peer, int level)
    {
        ccm::message sent;
        sent.request = std::move(request);
        // The request dies with sent on return, but the reply stays in m_replies until the test
        // ends. Each message is allocated separately, so pointers from earlier calls survive when
        // the vector grows. The result is null if the dispatcher set no response.
        m_replies.push_back(std::make_unique<ccm::message>());
        DispatchPeerRequest(m_host, peer.c_str(), &sent, m_replies.back().get(), level);
        return m_replies.back()->response.get();
    }

    // Builds a request with a single default payload. The pointer stored in out leads into that
    // request, so its fields must be filled in before the request is handed to Dispatch, which
    // destroys it on return.
    template <class Payload>
    static std::unique_ptr<ccm::request> One(Payload** out = nullptr)
    {
        auto request = std::make_unique<ccm::request>();
        Payload& payload = request->Add<Payload>();
        if (out)
            *out = &payload;
        return request;
    }

    // Writes the ACK code, then code:context:description for each error, with the context cut to
    // one character. A missing description shows as - and an empty one as a pair of quotes, so the
    // two stay distinct: "0 1005:F:-" is ACK code 0 with one 1005 error for a key starting with F
    // and no description.
    static std::string Errors(const ccm::response* response)
    {
        std::string text;
        const ccm::ACK* ack = response ? response->Get<ccm::ACK>() : nullptr;
        if (!ack)
            return "no ACK";
        text = std::to_string(ack->ACKCode);
        for (const auto& error : ack->Errors)
            text += " " + std::to_string(error->ErrorCode) + ":" + error->ErrorContext.substr(0, 1) + ":"
                    + (error->ErrorDescription ? "\"" + *error->ErrorDescription + "\"" : "-");
        return text;
    }

    // Calls itself for sub-albums and puts them in brackets, so album 5 holding 6 becomes 5(6).
    // The last entry is found by comparing pointers and gets no space after it; an empty list
    // gives an empty string.
    static std::string Names(const std::vector<std::unique_ptr<ccm::AlbumInfo>>& albums)
    {
        std::string text;
        for (const auto& album : albums) {
            text += album->Name;
            if (!album->AlbumInfos.empty())
                text += "(" + Names(album->AlbumInfos) + ")";
            text += album.get() == albums.back().get() ? "" : " ";
        }
        return text;
    }

    // Passing nullopt leaves GetHierarchy unset in the request, which lets a test tell an absent
    // field from an explicit false.
    std::string AlbumList(const std::string& peer, int level, std::optional<bool> hierarchy)
    {
        ccm::GetAlbumInfoList* asked = nullptr;
        auto request = One<ccm::GetAlbumInfoList>(&asked);
        asked->GetHierarchy = hierarchy;
        const ccm::response* response = Dispatch(std::move(request), peer, level);
        const auto* list = response ? response->Get<ccm::GetAlbumInfoListResponse>() : nullptr;
        EXPECT_EQ(Errors(response), "0");
        for (const auto& album : list->AlbumInfos)
            EXPECT_EQ(album->FileCount, 1);
        return list ? Names(list->AlbumInfos) : "none";
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("contacts")};
    const std::unique_ptr<CSelfManagedCollection> m_local{CSelfManagedCollection::Create("local")};
    SessionHost m_session;
    // The scopes refer to the objects declared just above them. Members are destroyed in reverse
    // order, so each scope ends before the object it installed goes away.
    const CurrentInstance<IWatchedFolderHost>::Scope m_sessionScope{m_session};
    TestFileObjectMaker m_maker;
    const CurrentInstance<IFileObjectMaker>::Scope m_makerScope{m_maker};
    RecordingHost m_host;
    std::vector<std::unique_ptr<ccm::message>> m_replies;
};

// At level 0 B gets 2 and 5 by its own permits, 3 through the group, and 6 inside 5. Album 4
// grants nobody and 7 is of another kind, so neither shows up. C is a contact but has no grants,
// and sees no more than the stranger does.
TEST_F(PeerRequestDispatcherTest, AlbumListsShowWhatEachSenderMaySeeAtEachLevel)
{
    struct Case {
        std::string peer;
        int level;
        const char* flat;
        const char* nested;
    };
    const Case cases[] = {
        {kB, 0, "1 2 3 5 6", "1 2 3 5(6)"},
        {kB, 2, "1", "1"}, // a private album hides its public sub-album
        {kB, 3, "1", "1"},
        {kC, 0, "1", "1"},
        {kStranger, 0, "1", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlbumList(c.peer, c.level, false), c.flat) << c.peer[0] << " level " << c.level;
        EXPECT_EQ(AlbumList(c.peer, c.level, std::nullopt), c.flat) << "absent reads as false";
        EXPECT_EQ(AlbumList(c.peer, c.level, true), c.nested) << c.peer[0] << " level " << c.level;
    }
}

TEST_F(PeerRequestDispatcherTest, AlbumFilesAreListedByDecodeStateAndRefusedByVisibility)
{
    // Returns each listed file as name/transformation with a space after it, and puts the
    // condensed ACK into errors. The album key is echoed even when the request is refused, so it
    // is checked for every call.
    auto files = [&](const std::string& album, const std::string& peer, int level, std::string* errors) {
        ccm::GetAlbumFileInfoList* asked = nullptr;
        auto request = One<ccm::GetAlbumFileInfoList>(&asked);
        asked->AlbumGUID = album;
        const ccm::response* response = Dispatch(std::move(request), peer, level);
        const auto* list = response->Get<ccm::GetAlbumFileInfoListResponse>();
        EXPECT_EQ(list->AlbumGUID, album);
        *errors = Errors(response);
        std::string names;
        for (const auto& file : list->FileInfos)
            names += file->Name + "/" + file->TransformationGUID.value_or("-") + " ";
        return names;
    };
    std::string errors;
    // Of the four files in kPub, 1 drops out as a video in state 1 and 3 because of state 4. That
    // leaves picture 2 and the ready video 4.
    EXPECT_EQ(files(kPub, kStranger, 2, &errors), "2/T1 4/T1 ");
    EXPECT_EQ(errors, "0");
    EXPECT_EQ(files(kPrivDirect, kB, 0, &errors), "5/T2 ");
    // The same album and peer as the call before, but at level 2 the permit no longer counts. The
    // list comes back empty with error 1005, while the ACK code itself stays 0.
    EXPECT_EQ(files(kPrivDirect, kB, 2, &errors), "");
    EXPECT_EQ(errors, "0 1005:A:-");
    // No album has this key, and that is reported as 1006 rather than the 1005 of a hidden album.
    EXPECT_EQ(files(Id('9', '9'), kB, 0, &errors), "");
    EXPECT_EQ(errors, "0 1006:9:-");
}

TEST_F(PeerRequestDispatcherTest, FileInfoAndPicturesAnswerInRequestOrder)
{
    ccm::GetFileInfo* info = nullptr;
    auto request = One<ccm::GetFileInfo>(&info);
    info->FileGUIDs = {FileId("6"), FileId("2"), Id('9', '9')};
    const ccm::response* response = Dispatch(std::move(request), kB, 0);
    ASSERT_EQ(response->Get<ccm::GetFileInfoResponse>()->FileInfos.size(), 1u);
    EXPECT_EQ(response->Get<ccm::GetFileInfoResponse>()->FileInfos[0]->Name, "2");
    // For files, a private one and an unknown one get the same code 1005, unlike albums. Both
    // errors keep the order in which the keys were asked for.
    EXPECT_EQ(Errors(response), "0 1005:F:- 1005:9:-");

    ccm::RequestImage* images = nullptr;
    auto pictures = One<ccm::RequestImage>(&images);
    for (const char* name : {"5", "6", "2"}) {
        images->RequestImageInfos.push_back(std::make_unique<ccm::RequestImageInfo>());
        images->RequestImageInfos.back()->FileGUID = FileId(name);
        images->RequestImageInfos.back()->Token = "tok" + std::string(name);
        images->RequestImageInfos.back()->ResX = 640;
        images->RequestImageInfos.back()->ResY = 480;
    }
    images->RequestImageInfos[2]->TransformationGUID = std::string(32, '3');
    EXPECT_EQ(Errors(Dispatch(std::move(pictures), kB, 0)), "0 1005:F:-");
    // The refused picture 6 still reaches the host, in its place between the others and marked
    // with 13, besides causing the 1005 in the ACK.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"image B 50 tok5 " + kRoot + " 640x480",
                                                      "image B 60 tok6 " + kRoot + " 640x480 refused 13",
                                                      "image B 20 tok2 " + std::string(32, '3') + " 640x480"}));
}

// The upload of a queued picture decides what the sender may have of it
// again, the whole file included: it is told how the request's signature held.
TEST_F(PeerRequestDispatcherTest, AQueuedPictureCarriesTheSignatureOfItsRequest)
{
    // Level and recorded signature are not the same scale: 0 and 2 pass through unchanged, but
    // level 3 is recorded as 1.
    for (const auto& [level, signature] : {std::pair{0, 0}, std::pair{2, 2}, std::pair{3, 1}}) {
        ccm::RequestImage* images = nullptr;
        auto whole = One<ccm::RequestImage>(&images);
        images->RequestImageInfos.push_back(std::make_unique<ccm::RequestImageInfo>());
        images->RequestImageInfos.back()->FileGUID = FileId("2");
        images->RequestImageInfos.back()->Token = "whole";
        EXPECT_EQ(Errors(Dispatch(std::move(whole), kB, level)), "0");
        // Holds as long as the host records nothing except pictures, one line and one signature
        // each. Any other call would make the sizes differ.
        ASSERT_EQ(m_host.signatures.size(), m_host.calls.size());
        EXPECT_EQ(m_host.signatures.back(), signature) << "level " << level;
    }
}

// Refusal for access, 1005, is expected even with slots free, and 1009 appears only for a peer
// that has access. An existing stream to the peer gets past full slots, yet not past a total of 0.
TEST_F(PeerRequestDispatcherTest, MediaStreamsNeedAccessBeforeASlot)
{
    struct Case {
        std::string peer;
        std::string file;
        int level;
        bool streaming;
        std::uint32_t active;
        std::uint32_t total;
        const char* errors;
    };
    const Case cases[] = {
        {kStranger, "5", 2, false, 0, 2, "1 1005::\"\""},  // a private file, slots free
        {kB, "5", 2, false, 0, 2, "1 1005::\"\""},         // the grant needs level 0
        {kB, "5", 0, false, 2, 2, "1 1009::\"\""},         // no slot free
        {kB, "5", 0, true, 2, 2, "0"},                      // already streaming to B
        {kB, "5", 0, true, 0, 0, "1 1009::\"\""},          // no slots at all
        {kStranger, "4", 2, false, 1, 2, "0"},              // a public file, a slot free
    };
    for (const Case& c : cases) {
        m_host.streaming = c.streaming;
        m_host.active = c.active;
        m_host.total = c.total;
        ccm::RequestMediaStream* asked = nullptr;
        auto request = One<ccm::RequestMediaStream>(&asked);
        asked->FileGUID = FileId(c.file);
        asked->Token = "T0K";
        EXPECT_EQ(Errors(Dispatch(std::move(request), c.peer, c.level)), c.errors) << c.peer[0] << " " << c.file;
    }
    // Two of the six cases succeed, the fourth for B and the sixth for the stranger; the refused
    // ones leave no call behind.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"stream B 50 id", "stream D 40 id"}));
    // The descriptor kept is that of the last stream started, hence file 4. Its XML is parsed back
    // to check the file key and the token.
    ccm::StreamDescriptor descriptor;
    LoadXmlFromString(m_host.lastDescriptor, descriptor);
    ASSERT_TRUE(descriptor.MediaStream);
    EXPECT_EQ(descriptor.MediaStream->FileGUID, FileId("4"));
    EXPECT_EQ(descriptor.MediaStream->Token, "T0K");

    // A local contact is served beyond the free slots.
    Contact(*m_contacts, kB)->IsLocal.Set(true);
    // These are the values of the third case above, which ended in 1009. Only the contact's
    // IsLocal flag has changed.
    m_host.streaming = false;
    m_host.active = 2;
    m_host.total = 2;
    ccm::RequestMediaStream* asked = nullptr;
    auto request = One<ccm::RequestMediaStream>(&asked);
    asked->FileGUID = FileId("5");
    EXPECT_EQ(Errors(Dispatch(std::move(request), kB, 0)), "0");
}

TEST_F(PeerRequestDispatcherTest, DispatchOrderRefusalsAndTheStateChangesAFailedSignatureMayNotMake)
{
    ccm::message empty;
    ccm::message reply;
    // Called directly instead of through Dispatch, since here the message has no request object at
    // all. That is answered with 1000, while a request object without a payload further down gets
    // no response.
    DispatchPeerRequest(m_host, kB.c_str(), &empty, &reply, 0);
    EXPECT_EQ(Errors(reply.response.get()), "1 1000::\"No request message\"");
    EXPECT_EQ(Errors(Dispatch(One<ccm::SendImage>(), kB, 0)), "1 1000::\"\"");
    EXPECT_EQ(Dispatch(std::make_unique<ccm::request>(), kB, 0), nullptr) << "no known payload: no response";

    // Status before relation type, whatever the slots' order.
    ccm::OnlineStatusUpdate* status = nullptr;
    auto both = One<ccm::OnlineStatusUpdate>(&status);
    status->StatusCode = "0002";
    // The second payload is neither answered nor acted upon: one request yields one response, and
    // the only host call is the status.
    both->Add<ccm::InformPeerType>().Type = "0002";
    const ccm::response* answered = Dispatch(std::move(both), kB, 0);
    EXPECT_TRUE(answered->Get<ccm::OnlineStatusUpdateResponse>());
    EXPECT_FALSE(answered->Get<ccm::InformPeerTypeResponse>());
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"status B 0002"});
    m_host.calls.clear();

    // Level 3 changes nothing and asks for the sender's identity again.
    auto refused = [&](std::unique_ptr<ccm::request> request) {
        EXPECT_EQ(Errors(Dispatch(std::move(request), kB, 3)), "1 1005::\"\"");
    };
    refused(One<ccm::OnlineStatusUpdate>());
    refused(One<ccm::InformPeerType>());
    refused(One<ccm::NotifySlotCount>());
    refused(One<ccm::NotifyUserAction>());
    refused(One<ccm::NotifyContactAction>());
    refused(One<ccm::ClaimCoupon>());
    refused(One<ccm::SendComment>());
    refused(One<ccm::ShareNotify>());
    // The round brackets build eight equal entries, one for each refused request above. A ninth
    // request type added there needs the count raised.
    EXPECT_EQ(m_host.calls, std::vector<std::string>(8, "identity B"));
    m_host.calls.clear();
    // Level 2 is served as before; reading requests are served at level 3.
    EXPECT_EQ(Errors(Dispatch(One<ccm::ClaimCoupon>(), kB, 2)), "0");
    EXPECT_EQ(Dispatch(One<ccm::GetOnlineStatus>(), kB, 3)->Get<ccm::GetOnlineStatusResponse>()->StatusCode, "0003");
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"coupon B"});
}

TEST_F(PeerRequestDispatcherTest, RelationTypeCannotBeRaisedByThePeer)
{
    ccm::InformPeerType* type = nullptr;
    auto request = One<ccm::InformPeerType>(&type);
    type->Type = "0002";
    const ccm::response* response = Dispatch(std::move(request), kC, 0);
    EXPECT_FALSE(response->Get<ccm::InformPeerTypeResponse>()->HasPrivateAccess);
    // C asked for 0002 but ends at 0003, up from 0001 in SetUp, and gets no private access.
    EXPECT_EQ(Contact(*m_contacts, kC)->MeToThemTypeFlag.GetValue(), "0003");
    EXPECT_EQ(m_host.calls, std::vector<std::string>{}) << "an online contact is not asked for";

    auto fromSelf = One<ccm::InformPeerType>(&type);
    type->Type = "0002";
    // A request that carries this member's own key as sender gets no response.
    EXPECT_EQ(Dispatch(std::move(fromSelf), kOwn, 0), nullptr);

    auto fromStranger = One<ccm::InformPeerType>(&type);
    type->Type = "0002";
    EXPECT_FALSE(Dispatch(std::move(fromStranger), kStranger, 0)->Get<ccm::InformPeerTypeResponse>()->HasPrivateAccess);
    // The request itself created this contact. It starts with 0003 and 0001, not with the type the
    // stranger claimed, and the host is asked once for its identity.
    const CT_ContactBaseInfo* added = Contact(*m_contacts, kStranger);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->MeToThemTypeFlag.GetValue(), "0003");
    EXPECT_EQ(added->ThemToMeTypeFlag.GetValue(), "0001");
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"identity D"});
}

// Refusals come from three sources here: level 3 even for a contact, ChatAvailability 1 for anyone
// not confirmed, and the member's own OnlineStatus 0004 even for B at level 0.
TEST_F(PeerRequestDispatcherTest, ChatFollowsThePolicyAndReachesTheWindowThroughTheHost)
{
    ccm::SendChatMessage* chat = nullptr;
    auto message = [&](const std::string& text) {
        auto request = One<ccm::SendChatMessage>(&chat);
        chat->Message = text;
        return request;
    };
    EXPECT_EQ(Errors(Dispatch(message("hi"), kB, 3)), "1 1005::-");
    EXPECT_EQ(Errors(Dispatch(message("hi"), kB, 2)), "0");
    EXPECT_EQ(Errors(Dispatch(One<ccm::NotifyPendingChatMessage>(), kB, 0)), "0");

    m_session.options.SetDWORD("ChatAvailability", 1, true);
    EXPECT_EQ(Errors(Dispatch(message("who?"), kStranger, 0)), "1 1005::-");
    m_session.options.SetDWORD("ChatAvailability", 0, true);
    EXPECT_EQ(Errors(Dispatch(message("hello"), kStranger, 0)), "0");
    const CT_ContactBaseInfo* added = Contact(*m_contacts, kStranger);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ThemToMeTypeFlag.GetValue(), "0004") << "a chatting stranger becomes a request";
    m_session.options.SetDWORD("ChatAvailability", 1, true);
    EXPECT_EQ(Errors(Dispatch(message("again"), kStranger, 0)), "1 1005::-") << "a request is not confirmed";
    m_session.options.SetDWORD("ChatAvailability", 0, true);
    m_session.options.SetString("OnlineStatus", "0004", true);
    EXPECT_EQ(Errors(Dispatch(message("busy?"), kB, 0)), "1 1005::-");
    m_session.options.SetString("OnlineStatus", "0001", true);
    // This sender is not among the contacts, and its notice is answered with 1001 instead of 1005
    // and does not reach the host.
    EXPECT_EQ(Errors(Dispatch(One<ccm::NotifyPendingChatMessage>(), Id('5', '5'), 0)), "1 1001::-");

    // No refused message appears. The stranger's identity is requested before its first accepted
    // text is shown.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"chat B hi", "writing B", "identity D", "chat D hello"}));
}

TEST_F(PeerRequestDispatcherTest, BuildersOnTwoThreadsAtOnceEachWaitForTheDatabase)
{
    // The core's delivery thread and the server response thread (a relayed
    // request) may both build at once; each blocks on the database alone.
    auto build = [&](const std::string& peer, int level, std::vector<std::string>& out) {
        for (int i = 0; i < 20; ++i) {
            // Each round uses its own messages rather than Dispatch, because that helper appends
            // to m_replies, which has no lock.
            ccm::message sent;
            sent.request = std::make_unique<ccm::request>();
            sent.request->Add<ccm::GetAlbumInfoList>().GetHierarchy = true;
            ccm::message reply;
            DispatchPeerRequest(m_host, peer.c_str(), &sent, &reply, level);
            const auto* list = reply.response ? reply.response->Get<ccm::GetAlbumInfoListResponse>() : nullptr;
            out.push_back(list ? Names(list->AlbumInfos) : "none");
        }
    };
    std::vector<std::string> granted;
    std::vector<std::string> stranger;
    std::thread other([&] { build(kStranger, 2, stranger); });
    build(kB, 0, granted);
    // Both result vectors may be read only after this join; until then the other thread can still
    // be appending to its own.
    other.join();
    EXPECT_EQ(granted, std::vector<std::string>(20, "1 2 3 5(6)"));
    EXPECT_EQ(stranger, std::vector<std::string>(20, "1"));
}

} // namespace peer_request_dispatcher_test
