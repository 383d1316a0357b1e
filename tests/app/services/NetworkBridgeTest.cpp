/*
 * Runs the client's network-facing services against a real database, settings and contact
 * collection in a temporary home. The common fixture installs a recording application as the
 * current one, and the event handler and database bridge are then called the way the network core
 * calls them. Results are read from the return codes, the live objects, the stored rows and the
 * fired events. Transfer cases also make a transfer manager current, because the handler finds it
 * that way. A derived fixture adds download albums and a download folder to check where finished
 * files are stored.
 */
#include "app/services/LiveStreamHandle.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "app/services/TransferHost.h"
#include "app/services/VadroDatabaseImpl.h"
#include "app/services/VadroNetEventHandlerImpl.h"
#include "core/live/ArgListQueue.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/albums/LivePrePopObject.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageEncoder.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/shared/UiBridge.h"
#include "platform/QueueMessageTarget.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/CcmMessage.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "transfers/TransferManager.h"
#include "ui/controls/UiEvents.h"
#include "tests/support/RecordingNetworkApplication.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

const std::string kOwn = "A11CE000000000000000000000000001";
// SetUp stores this one as a contact; kStranger starts without a record.
const std::string kFriend = "B0B00000000000000000000000000002";
const std::string kStranger = "5724A000000000000000000000000009";
// Serves both as the parent given to new albums and as the GUID of the one path row that stored
// files share.
const std::string kRoot(32, '0');

// Counts the firings of one named event and keeps their lists' first values.
class EventTap {
public:
    // Only firings after construction are seen, so a tap has to exist before the call it watches.
    explicit EventTap(const NamedUiEvent& event) : m_event(event.Event())
    {
        m_cookie = m_event->SubscribeQueue(&m_queue, 1);
    }
    // Runs before the members are destroyed, so the event lets go of m_queue while the queue still
    // exists.
    ~EventTap() { (void)m_event->Unsubscribe(m_cookie); }
    // The texts of every firing (owned std::string values).
    std::vector<std::vector<std::string>> TextLists()
    {
        // Reading uses the firings up: a second call, or a following Count, reports only what came
        // since. Each value is read as a std::string pointer and dereferenced, so this suits only
        // events whose values are all strings.
        std::vector<std::vector<std::string>> lists;
        Drain([&](const ArgList& args) {
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < args.size(); ++i)
                texts.push_back(*args.Get<const std::string*>(i));
            lists.push_back(texts);
        });
        return lists;
    }
    // Counts and discards, so successive calls give the firings since the last look, not a running
    // total.
    std::size_t Count()
    {
        std::size_t n = 0;
        Drain([&](const ArgList&) { ++n; });
        return n;
    }

private:
    template <class Use>
    void Drain(Use use)
    {
        std::uint32_t message = 0;
        ArgList delivery;
        // A wait of 0 never blocks. Only firings already queued are taken, which makes a count of
        // 0 meaningful directly after a synchronous call.
        while (m_queue.Wait(&message, &delivery, 0) == 1) {
            // The queue only signals that something was fired; the values are fetched from the
            // event with this subscriber's cookie and must be released after use.
            if (ArgList* const args = m_event->PopArgs(m_cookie)) {
                use(*args);
                args->Release();
            }
            delivery.Release();
            // Each wait starts with a fresh list, so nothing from the previous delivery is carried
            // over.
            delivery = ArgList();
        }
    }

    CLiveEvent* m_event;
    ArgListQueue m_queue;
    std::uint32_t m_cookie = 0;
};

// A JPEG of the size, its pixels a gradient.
std::string JpegBytes(int width, int height)
{
    // The same size gives the same pixels on each call, which lets callers compare a sent length
    // with the length of a second encoding.
    Bitmap32 pixels;
    EXPECT_TRUE(pixels.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const p = pixels.Pixel(x, y);
            // The cast keeps the low eight bits, so wide pictures repeat the gradient: x = 300
            // gives 44.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    std::size_t length = 0;
    const MallocBytes jpeg = CLiveImageEncoder().EncodeJpeg(pixels, length, 80);
    EXPECT_TRUE(jpeg);
    // The encoder's buffer is freed on return, so the bytes are copied out. A failed encoding has
    // already been reported and gives an empty string.
    return jpeg ? std::string(reinterpret_cast<const char*>(jpeg.get()), length) : std::string();
}

// Common ground for the bridge cases: one signed-in user with one contact. The application,
// handler and database bridge are real, and the recorder stands in front of the application to log
// what passes through it.
class NetworkBridgeTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\BridgeTest", nullptr));
        // Each option is registered with its default before a value is set or the services read
        // it.
        for (const char* name : {"ClientGUID", "ScreenName", "PublicKey", "HomeProxyHostname", "HomeProxyNodeID"})
            m_user.RegisterString(name, "Network", "", false);
        m_user.RegisterString("OnlineStatus", "Network", "0001", false);
        for (const char* name : {"DisableAttemptLocalNetwork", "HomeProxyPort", "ListenPort"})
            m_user.RegisterDWORD(name, "Network", 0, false);
        m_user.SetString("ClientGUID", kOwn, true);
        m_user.SetString("ScreenName", "Alice", true);
        m_user.SetDWORD("ListenPort", 6100, true);
        // The services reach the options through global pointers to these members, so TearDown has
        // to clear them before the members go.
        SetServiceSettings(&m_global, &m_user);
        // Everything that asks for the current application from here on gets the recorder.
        m_scope.emplace(m_recorder);
        m_contacts.reset(CSelfManagedCollection::Create("ContactCollection"));
        // A global raw pointer to a collection the fixture owns; contact lookups go through it.
        ContactCollection = m_contacts.get();
        AddContact(kFriend, "0003", "Bobby");
    }
    void TearDown() override
    {
        // Undone in reverse: the global pointer is cleared before its collection is deleted, and
        // the recorder stops being current before the settings are taken away.
        ContactCollection = nullptr;
        m_contacts.reset();
        m_scope.reset();
        SetServiceSettings(nullptr, nullptr);
        DispatchFixture::TearDown();
    }
    // Puts a contact in both places the services look, the database and the live collection. A
    // failed assertion here leaves only this helper, not the calling test.
    void AddContact(const std::string& guid, const std::string& themToMe, const std::string& name)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue(name);
        record->Alias.SetValue(name);
        record->MeToThemTypeFlag.SetValue("0001");
        record->ThemToMeTypeFlag.SetValue(themToMe);
        record->StatusFlag.SetValue("0001");
        // The row is written while the record is still owned here; AddRecordObject takes it over
        // below.
        ASSERT_TRUE(DB_AddContactInfoNow(record.get()));
        ASSERT_TRUE(WaitForDatabaseIdle());
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
    }
    // An own album of the type holding one stored file of the bytes.
    void AddPicture(const std::string& album, const std::string& type, const std::string& file,
                    const std::string& bytes, const std::string& extension = "")
    {
        // The file is really written, then described by rows for its album, folder, name and local
        // path. Size in pixels and content type stay unset, so cases that depend on them update
        // the row afterwards.
        const std::string folder = m_home.path().string() + "/";
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a row mentions them.
        std::ofstream(folder + file + extension, std::ios::binary) << bytes;
        CT_AlbumInfo record;
        record.AlbumGUID.SetValue(album);
        record.AlbumUserGUID.SetValue(kOwn);
        record.AlbumName.SetValue(album);
        record.AlbumTypeFlag.SetValue(type);
        record.AlbumIsLocal.Set(true);
        ASSERT_TRUE(tulk::test::AddAlbumRow(&record, kRoot));
        CT_LocalPaths path;
        path.PathGUID.SetValue(kRoot);
        path.PathName.SetValue(folder);
        (void)DB_AddRecord(&path); // one row for every file
        CT_FileInfo info;
        info.FileGUID.SetValue(file);
        info.Name.SetValue(file + extension);
        info.PathGUID.SetValue(kRoot);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        CT_LocalFiles local;
        local.PathGUID.SetValue(kRoot);
        local.Filename.SetValue(file + extension);
        local.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&info), 1);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        ASSERT_EQ(DB_AddRecord(&local), 1);
        // Callers may query at once, so the helper returns only when the queued database work is
        // done.
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    CT_ContactBaseInfo* Record(const std::string& guid)
    {
        // Gives null for an unknown GUID, which the cases use to show that no contact was made.
        // Otherwise the returned record is borrowed and is valid only while the contact stays in
        // the collection.
        CLiveObject* const object = FindContactObject(guid.c_str());
        if (object == nullptr)
            return nullptr;
        object->Release(); // the collection keeps it alive
        return dynamic_cast<CLiveContactObject*>(object)->GetTableRecord();
    }

    // Members are destroyed in reverse order, so the options declared below are gone before the
    // home folder they use.
    TempHome m_settingsHome;
    CLiveOption m_global;
    CLiveOption m_user;
    CNetworkApplication m_app;
    // Built from m_app and its request dispatcher, and so declared after it.
    RecordingNetworkApplication m_recorder{m_app, m_app.PeerRequests()};
    // Optional so that SetUp and TearDown decide when the recorder is current, not the fixture's
    // constructor and destructor.
    std::optional<CurrentInstance<INetworkApplication>::Scope> m_scope;
    std::unique_ptr<CSelfManagedCollection> m_contacts;
    RefPtr<VadroNetEventHandlerImpl> m_handler = MakeRefCounted<VadroNetEventHandlerImpl>();
    RefPtr<VadroDatabaseImpl> m_database = MakeRefCounted<VadroDatabaseImpl>();
};

TEST_F(NetworkBridgeTest, OffersBecomeNetworkEntriesAndTheNextListTakesTheirAlbums)
{
    CLiveCollectionManager collections;
    // Made current before the collections are created, so that the application can find the
    // entries collection by its key.
    const CurrentInstance<CLiveCollectionManager>::Scope collectionsScope{collections};
    const std::unique_ptr<CSelfManagedCollection> entries{
        CSelfManagedCollection::Create(kNetworkEntriesCollectionKey)};
    const std::unique_ptr<CSelfManagedCollection> own{CSelfManagedCollection::Create("OwnAlbums")};
    // Holds a plain pointer to a local collection, which is why it is set back to null at the end.
    LocalAlbumCollection.store(own.get());

    m_app.AddPrePopulatedEntry("Cats", true, "/offers/cats.zrp");
    std::vector<CLiveObject*> objects;
    entries->GetObjects(objects);
    ASSERT_EQ(objects.size(), 1u);
    auto* const entry = dynamic_cast<CLivePrePopObject*>(objects.front());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "Cats");
    EXPECT_EQ(entry->GetFlag(), 1);
    EXPECT_EQ(entry->GetLocalPath(), "/offers/cats.zrp");

    // The album the pane made for it, stored and live.
    const std::string album(32, 'C');
    // The helper serves here for an offer's package: type 1001 and another extension, but the same
    // rows.
    AddPicture(album, "1001", std::string(32, 'D'), "package", ".zrp");
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumGUID.SetValue(album);
    ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*own, std::move(record)), 0);
    // The link from the entry to its album is what lets the removal below find and delete that
    // album.
    entry->SetAlbumGuid(album);
    // GetObjects handed out references. They are given back before the removal, and the entry
    // pointer is not used after this.
    ReleaseLiveObjects(objects);

    m_app.RemovePrePopulatedEntries();
    // The removal has to reach three places: the entry, the live album and the stored album row.
    EXPECT_EQ(entries->GetCount(), 0);
    EXPECT_FALSE(own->ContainsKey(album.c_str()));
    CT_AlbumInfo stored;
    EXPECT_FALSE(DB_FindAlbumByGuid(album, &stored));
    LocalAlbumCollection.store(nullptr);
}

TEST_F(NetworkBridgeTest, ALocalAnnouncementNeverRenamesAKnownContact)
{
    EventTap discovery(EV_LOCAL_PEER_DISCOVERY);
    // Both announced names differ from the stored ones, so either being copied would show below.
    // Only the local mark may change.
    m_handler->OnLocalPeerFound(kFriend, "mallory", "Mallory");
    ASSERT_NE(Record(kFriend), nullptr);
    EXPECT_EQ(Record(kFriend)->Username.GetValue(), "Bobby");
    EXPECT_EQ(Record(kFriend)->Alias.GetValue(), "Bobby");
    EXPECT_TRUE(Record(kFriend)->IsLocal.IsSet());
    EXPECT_EQ(discovery.Count(), 0u) << "a confirmed contact is no discovery";

    // An unknown member does get a record, with the announced user name, and fires one discovery.
    m_handler->OnLocalPeerFound(kStranger, "carol", "Carol");
    ASSERT_NE(Record(kStranger), nullptr);
    EXPECT_EQ(Record(kStranger)->Username.GetValue(), "carol");
    EXPECT_EQ(discovery.TextLists(), (std::vector<std::vector<std::string>>{{kStranger, "carol", "Carol"}}));

    // The user's own announcement comes back from the network too and must neither make a contact
    // nor fire anything.
    m_handler->OnLocalPeerFound(kOwn, "alice", "Alice");
    EXPECT_EQ(Record(kOwn), nullptr);
    EXPECT_EQ(discovery.Count(), 0u);

    m_user.SetDWORD("DisableAttemptLocalNetwork", 1, true);
    // The first announcement set the mark, so it is cleared to show that a disabled local network
    // leaves it alone.
    Record(kFriend)->IsLocal.Set(false);
    m_handler->OnLocalPeerFound(kFriend, "bob", "Bob");
    EXPECT_FALSE(Record(kFriend)->IsLocal.IsSet());
}

TEST_F(NetworkBridgeTest, PeerRequestsReachTheDispatcherWithTheSendersProof)
{
    // The level is not the status value: verified becomes 0, failed becomes 3 and unknown becomes
    // 2.
    const std::pair<SignatureStatus, int> cases[] = {{SignatureValid, 0}, {SignatureInvalid, 3}, {SignatureUnknown, 2}};
    for (const auto& [status, level] : cases) {
        ccm::message request;
        ccm::message reply;
        // The recorder notes the call and passes it on, so both the level and the real
        // dispatcher's answer can be checked. The request is empty, hence the "(none)" in the log.
        m_recorder.Answer(kFriend, request, status, reply);
        EXPECT_EQ(m_recorder.Calls().back(), "peer request (none) from " + kFriend + " at level " + std::to_string(level));
        // The dispatcher answered: a message without a request part is refused.
        const ccm::ACK* ack = reply.response ? reply.response->Get<ccm::ACK>() : nullptr;
        ASSERT_NE(ack, nullptr);
        EXPECT_EQ(ack->ACKCode, 1);
        ASSERT_EQ(ack->Errors.size(), 1u);
        EXPECT_EQ(ack->Errors[0]->ErrorCode, 1000);
    }
}

TEST_F(NetworkBridgeTest, ALostHomeProxyAsksForTheRoutingFailure)
{
    EventTap failure(EV_CO_ROUTING_SERVER_FAIL);
    // The count is taken without waiting, so the event must fire before the handler returns.
    m_handler->OnHomeProxyError(VNC_CommFailure);
    EXPECT_EQ(failure.Count(), 1u);
}

TEST_F(NetworkBridgeTest, IdentitiesOfTheUserAndOfContacts)
{
    m_user.SetString("HomeProxyHostname", "proxy.example", true);
    m_user.SetDWORD("HomeProxyPort", 7000, true);
    m_user.SetString("HomeProxyNodeID", "node-7", true);
    PeerNetworkIdentity own;
    // The user's own identity comes from the settings; there is no contact record for this GUID.
    // The listening port 6100 was set in SetUp.
    ASSERT_EQ(m_database->GetPeerIdentity(kOwn, kPeerIdentityAll, own), VNC_OK);
    EXPECT_EQ(own.internalAddress, "localhost");
    EXPECT_EQ(own.homeProxyHost, "proxy.example");
    EXPECT_EQ(own.homeProxyPort, 7000);
    // The route to the own id then finds the own home proxy by its node id,
    // with no name to resolve.
    EXPECT_EQ(own.homeProxyNodeId, "node-7");
    EXPECT_EQ(own.internalPort, 6100);
    EXPECT_EQ(own.screenName, "Alice");
    EXPECT_EQ(own.clientVersion, "2.0.0.1");

    PeerNetworkIdentity found;
    // The mask says what the caller needs: with the hosts bit a contact without addresses counts
    // as not found, while mask 0 is content with the contact itself.
    EXPECT_EQ(m_database->GetPeerIdentity(kFriend, kIdentityHosts, found), VNC_NoRecord) << "no addresses yet";
    EXPECT_EQ(m_database->GetPeerIdentity(kFriend, 0, found), VNC_OK);
    EXPECT_EQ(m_database->GetPeerIdentity(kStranger, 0, found), VNC_NoRecord);

    // Every field filled here is only a proposal; the mask given to UpdatePeerIdentity decides
    // which are taken. The screen name is filled without its bit to show that it is left alone.
    PeerNetworkIdentity update;
    update.internalAddress = "10.0.0.2";
    update.externalAddress = "203.0.113.2";
    update.homeProxyHost = "proxy";
    update.clientVersion = "2.0.0.9";
    update.statusCode = "0002";
    update.screenName = "ignored";
    EventTap status(EV_CONTACT_NS_STATUS_CHANGE);
    ASSERT_EQ(m_database->UpdatePeerIdentity(kFriend, kIdentityHosts | kIdentityVersion | kIdentityStatus, update),
              VNC_OK);
    EXPECT_EQ(m_database->GetPeerIdentity(kFriend, kIdentityHosts, found), VNC_OK);
    EXPECT_EQ(found.clientVersion, "2.0.0.9");
    EXPECT_EQ(found.screenName, "Bobby") << "the alias bit was not set";
    EXPECT_EQ(found.statusCode, "0002");
    // One update of several groups fires a single status event.
    EXPECT_EQ(status.Count(), 1u);
    CT_ContactBaseInfo stored;
    // The change must reach the stored row as well as the live record read above.
    ASSERT_TRUE(DB_GetContactInfo(kFriend, &stored));
    EXPECT_EQ(stored.Version.GetValue(), "2.0.0.9");
    EXPECT_EQ(m_database->UpdatePeerIdentity(kStranger, kIdentityVersion, update), VNC_NoRecord);
}

// The network core reads a contact's addresses while an identity answer
// rewrites them: a reader sees the old identity or the new one, never a
// host of one with the port of the other.
TEST_F(NetworkBridgeTest, AContactsIdentityIsReadAndWrittenWhole)
{
    PeerNetworkIdentity identities[2];
    for (int i = 0; i < 2; ++i) {
        identities[i].internalAddress = "10.0.0." + std::to_string(i + 1);
        identities[i].externalAddress = "203.0.113." + std::to_string(i + 1);
        identities[i].homeProxyHost = "proxy" + std::to_string(i + 1);
        // Every field differs between the two identities, the ports being 6000 and 6001, so a
        // mixture is visible in whichever field it occurs.
        identities[i].internalPort = identities[i].externalPort = identities[i].homeProxyPort = 6000 + i;
    }
    constexpr int kWrites = 300;
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done.load()) {
            PeerNetworkIdentity read;
            // The contact starts without addresses, so reads before the first write are skipped
            // and not counted as mixed.
            if (m_database->GetPeerIdentity(kFriend, 0, read) != VNC_OK || read.internalAddress.empty())
                continue;
            const int from = read.internalAddress == identities[0].internalAddress ? 0 : 1;
            const PeerNetworkIdentity& whole = identities[from];
            if (read.externalAddress != whole.externalAddress || read.homeProxyHost != whole.homeProxyHost
                || read.internalPort != whole.internalPort || read.externalPort != whole.externalPort
                || read.homeProxyPort != whole.homeProxyPort)
                ++mixed;
        }
    });
    int written = 0;
    // The index alternates 0, 1, 0, 1, so each write changes every field. The comparison adds 1
    // for each accepted write.
    for (int i = 0; i < kWrites; ++i)
        written += m_database->UpdatePeerIdentity(kFriend, kIdentityHosts | kIdentityPorts, identities[i % 2]) == VNC_OK;
    // Must come before the join, since the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(written, kWrites);
    EXPECT_EQ(mixed.load(), 0);
}

TEST_F(NetworkBridgeTest, PeerRepliesRunWithTheSessionAndCarryTheirEvent)
{
    EXPECT_EQ(GetClientResponseEvent(), nullptr);
    // The event exists only between start and stop: null before, set while replies run, and null
    // again afterwards.
    ASSERT_TRUE(m_app.StartPeerReplies());
    EXPECT_NE(GetClientResponseEvent(), nullptr) << "the senders of peer requests hear their answers";
    m_app.StopPeerReplies();
    EXPECT_EQ(GetClientResponseEvent(), nullptr);
}

TEST_F(NetworkBridgeTest, ChatFromPeersIsPostedToTheMainFrame)
{
    const auto frame = std::make_shared<platform::QueueMessageTarget>();
    m_app.SetChatWindow(frame);
    // Sends one chat request straight to the application's dispatcher and tells whether the answer
    // holds a chat response.
    auto chat = [&](SignatureStatus status, const std::string& text) {
        ccm::message request;
        request.request = std::make_unique<ccm::request>();
        request.request->Add<ccm::SendChatMessage>().Message = text;
        ccm::message reply;
        m_app.PeerRequests().Answer(kFriend, request, status, reply);
        return reply.response && reply.response->Get<ccm::SendChatMessageResponse>();
    };
    // The forged message goes first: had it been posted, it would head the queue and the text
    // check below would read it in place of "hello".
    EXPECT_FALSE(chat(SignatureInvalid, "forged")) << "a failed signature never chats";
    EXPECT_TRUE(chat(SignatureValid, "hello"));
    const auto message = frame->Wait(std::chrono::milliseconds(kWaitMs));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->id, UiBridge::kChatMessage);
    // The message carries the address of its payload in lParam, and a ChatPost is the type that
    // goes with this message id.
    const auto* post = reinterpret_cast<const UiBridge::ChatPost*>(message->lParam);
    EXPECT_EQ(post->peerId, kFriend);
    EXPECT_EQ(post->text, "hello");
    EXPECT_FALSE(frame->Wait(std::chrono::milliseconds(0))) << "the forged message was not posted";
}

// A peer's picture is rendered from the stored file only when the peer may
// have it; the source's status tells whether every byte went out.
TEST_F(NetworkBridgeTest, PicturesGoOutOnlyToPeersThatMayHaveThem)
{
    const std::string open = "F11E0000000000000000000000000001";
    const std::string closed = "F11E0000000000000000000000000002";
    AddPicture("A1B00000000000000000000000000001", "0002", open, JpegBytes(320, 240));
    // These bytes are no picture, yet the refusal must come from the album's type, before any
    // attempt to render them.
    AddPicture("A1B00000000000000000000000000002", "0003", closed, "private");
    CTransferHost host;
    CTransferManager transfers(host);
    // The handler takes no manager as an argument; it finds this one as the current instance.
    const CurrentInstance<ITransferManager>::Scope current(transfers);

    // The requested width and height; two zeros ask for the whole file.
    int thumbnail[2] = {160, 160};
    int whole[2] = {0, 0};
    UploadSourceRecord record;
    // Three refusals with three codes: an unknown file is a bad parameter, a private one is
    // declined, and a whole file without download permission is too large. None of them may leave
    // a source in the record.
    EXPECT_EQ(m_handler->OpenUploadSource(kFriend, "F11E0000000000000000000000000003", "", thumbnail, 0, record),
              VNC_InvalidParameter) << "unknown file";
    EXPECT_EQ(m_handler->OpenUploadSource(kFriend, closed, "", thumbnail, 0, record), VNC_Declined);
    EXPECT_EQ(m_handler->OpenUploadSource(kFriend, open, "", whole, 0, record), VNC_SizeTooLarge)
        << "the album allows no downloads";
    EXPECT_FALSE(record.source);

    ASSERT_EQ(m_handler->OpenUploadSource(kFriend, open, "7F", thumbnail, 0, record), VNC_OK);
    // 320 x 240 is fitted into 160 x 160 with its proportions kept, so the factor is one half and
    // the height becomes 120.
    EXPECT_EQ(record.width, 160);
    EXPECT_EQ(record.height, 120);
    EXPECT_EQ(record.transformationGuid, "7F");
    auto* const handle = dynamic_cast<LiveStreamHandle<CLiveDataSource>*>(record.source.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(m_handler->RetainDownloadSink(record.source.get()), VNC_OK);
    std::string sent;
    char buffer[10000];
    // The length goes in as the room offered and comes back as the bytes read, so it is reset
    // before each call. The loop ends with the first result other than VNC_OK, at the end of the
    // data.
    for (int length = 1000; m_handler->ReadUploadData(record.source.get(), buffer, length) == VNC_OK;
         length = 1000)
        sent.append(buffer, static_cast<std::size_t>(length));
    EXPECT_EQ(static_cast<std::int64_t>(sent.size()), record.size);
    int width = 0;
    int height = 0;
    // Reads the size from the sent bytes themselves, so the announced 160 x 120 is also what the
    // peer receives.
    ASSERT_TRUE(ReadJpegFrameSize(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), width, height));
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(m_handler->CloseUploadSource(record.source.get()), VNC_OK);
    // Closing makes the status complete because all the announced bytes were read.
    EXPECT_EQ(handle->Get().GetStatus(), StreamCompleted);

    // Cut short: failed, unless the transfer manager dropped it first.
    for (const int before : {StreamStarted, StreamDropped}) {
        UploadSourceRecord part;
        ASSERT_EQ(m_handler->OpenUploadSource(kFriend, open, "", thumbnail, 0, part), VNC_OK);
        // 100 bytes are far from the whole thumbnail, so the close that follows comes too early.
        int length = 100;
        EXPECT_EQ(m_handler->ReadUploadData(part.source.get(), buffer, length), VNC_OK);
        auto& stream = dynamic_cast<LiveStreamHandle<CLiveDataSource>&>(*part.source).Get();
        stream.SetStatus(before);
        EXPECT_EQ(m_handler->CloseUploadSource(part.source.get()), VNC_Error);
        // A drop is the manager's own decision and must survive the close; a source still marked
        // as started becomes failed.
        EXPECT_EQ(stream.GetStatus(), before == StreamDropped ? StreamDropped : StreamFailed);
    }

    // Its rows stay, the file is gone: a picture at a size not rendered
    // before cannot be sent.
    ASSERT_TRUE(std::filesystem::remove(m_home.path() / open));
    UploadSourceRecord gone;
    int other[2] = {100, 100};
    EXPECT_EQ(m_handler->OpenUploadSource(kFriend, open, "", other, 0, gone), VNC_Declined);
}

// The signature of the request that asked for a picture decides what a
// private album's grant is worth: only a proven sender gets the pictures of
// the album that grants it, or the whole file it allows to download there.
// A file in a public album is for anybody, but not whole where only the
// private album allows downloads.
TEST_F(NetworkBridgeTest, APrivateAlbumsGrantServesOnlyAProvenSender)
{
    const std::string publicAlbum = "A1B00000000000000000000000000001";
    const std::string privateAlbum = "A1B00000000000000000000000000002";
    const std::string shared = "F11E0000000000000000000000000001";
    const std::string granted = "F11E0000000000000000000000000002";
    // The two files separate the rules: one is in the public album and also linked to the private
    // one, the other only in the private album.
    AddPicture(publicAlbum, "0002", shared, JpegBytes(64, 48), ".jpg");
    AddPicture(privateAlbum, "0003", granted, JpegBytes(64, 48), ".jpg");
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(privateAlbum);
    link.FileGUID.SetValue(shared);
    ASSERT_EQ(DB_AddRecord(&link), 1);
    // Only kFriend gets the grant, so the stranger case shows that a valid signature alone opens
    // nothing private.
    ASSERT_EQ(DB_AddAlbumPermit(0, privateAlbum, kFriend), 1);
    CT_AlbumInfo album;
    ASSERT_TRUE(DB_FindAlbumByGuid(privateAlbum, &album));
    // Downloads are allowed in the private album only, so a whole file can be had only through the
    // grant.
    album.AllowDownloads.Set(true);
    ASSERT_TRUE(tulk::test::UpdateAlbumRow(&album));
    for (const std::string& guid : {shared, granted}) {
        CT_FileInfo file;
        ASSERT_TRUE(DB_GetFileInfo(guid, &file));
        file.ContentTypeFlag.SetValue("0001");
        ASSERT_EQ(DB_UpdateRecordByFirstColumn(&file), 1);
    }
    ASSERT_TRUE(WaitForDatabaseIdle());
    CTransferHost host;
    CTransferManager transfers(host);
    const CurrentInstance<ITransferManager>::Scope current(transfers);

    struct Case {
        const char* sender;
        std::string peer;
        // Kept as an int so that a value outside the known statuses, 7 below, can be passed; it
        // must count as not proven.
        int signature; // as the core reports it: 0 verified, 1 failed, others not proven
        // Results for the shared picture at a size and whole, then the granted one.
        int sharedSized, sharedWhole, grantedSized, grantedWhole;
    };
    // For an unproven sender the private album does not count. The shared picture still goes out
    // at a size through the public album, its whole file is too large for that album's rules, and
    // the granted one is declined outright.
    const Case cases[] = {
        {"proven friend", kFriend, SignatureValid, VNC_OK, VNC_OK, VNC_OK, VNC_OK},
        {"forged friend", kFriend, SignatureInvalid, VNC_OK, VNC_SizeTooLarge, VNC_Declined, VNC_Declined},
        {"unsigned friend", kFriend, SignatureUnknown, VNC_OK, VNC_SizeTooLarge, VNC_Declined, VNC_Declined},
        {"friend of another scheme", kFriend, 7, VNC_OK, VNC_SizeTooLarge, VNC_Declined, VNC_Declined},
        {"proven stranger", kStranger, SignatureValid, VNC_OK, VNC_SizeTooLarge, VNC_Declined, VNC_Declined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        const auto open = [&](const std::string& file, int width, int height) {
            int resolution[2] = {width, height};
            UploadSourceRecord record;
            const int result = m_handler->OpenUploadSource(c.peer, file, "", resolution, c.signature, record);
            // A source is handed out exactly when the call succeeds. It is closed at once so that
            // no case leaves an upload open for the next.
            EXPECT_EQ(result == VNC_OK, record.source != nullptr);
            if (record.source)
                (void)m_handler->CloseUploadSource(record.source.get());
            return result;
        };
        EXPECT_EQ(open(shared, 32, 32), c.sharedSized);
        EXPECT_EQ(open(shared, 0, 0), c.sharedWhole);
        EXPECT_EQ(open(granted, 32, 32), c.grantedSized);
        EXPECT_EQ(open(granted, 0, 0), c.grantedWhole);
    }
}

// A whole file goes out when it opens as a picture, announced at the size
// its record holds: the check only opens it, it does not measure it.
TEST_F(NetworkBridgeTest, AWholeFileIsAnnouncedAtTheSizeItsRecordHolds)
{
    const std::string album = "A1B00000000000000000000000000001";
    const std::string file = "F11E0000000000000000000000000001";
    const std::string broken = "F11E0000000000000000000000000002";
    AddPicture(album, "0002", file, JpegBytes(64, 48), ".jpg");
    // Named like a picture, but its content does not open as one.
    AddPicture(album, "0002", broken, "no picture", ".jpg");
    CT_AlbumInfo record;
    ASSERT_TRUE(DB_FindAlbumByGuid(album, &record));
    record.AllowDownloads.Set(true);
    ASSERT_TRUE(tulk::test::UpdateAlbumRow(&record));
    for (const std::string& guid : {file, broken}) {
        CT_FileInfo info;
        ASSERT_TRUE(DB_GetFileInfo(guid, &info));
        info.ContentTypeFlag.SetValue("0001");
        // Deliberately not the real 64 x 48, so that the announced size shows where it was taken
        // from.
        info.ResX.SetValue(640);
        info.ResY.SetValue(480);
        ASSERT_EQ(DB_UpdateRecordByFirstColumn(&info), 1);
    }
    ASSERT_TRUE(WaitForDatabaseIdle());
    CTransferHost host;
    CTransferManager transfers(host);
    const CurrentInstance<ITransferManager>::Scope current(transfers);

    int whole[2] = {0, 0};
    UploadSourceRecord sent;
    ASSERT_EQ(m_handler->OpenUploadSource(kFriend, file, "", whole, SignatureValid, sent), VNC_OK);
    EXPECT_EQ(sent.width, 640) << "the record's size, not the decoder's 64 x 48";
    EXPECT_EQ(sent.height, 480);
    // The byte count, unlike the pixel size, is that of the stored file.
    EXPECT_EQ(sent.size, static_cast<std::int64_t>(JpegBytes(64, 48).size()));
    (void)m_handler->CloseUploadSource(sent.source.get());

    UploadSourceRecord refused;
    EXPECT_EQ(m_handler->OpenUploadSource(kFriend, broken, "", whole, SignatureValid, refused), VNC_Declined)
        << "a file that opens as no picture is never sent whole";
    EXPECT_FALSE(refused.source);
}

// What a peer is sent is an upload from the source's opening until its end:
// 96 x 96 is a thumbnail, any other size a picture, both sizes 0 the whole
// file, which only a picture may be and which stays in the history.
TEST_F(NetworkBridgeTest, UploadsLiveUntilTheirSourceEnds)
{
    const std::string jpeg = JpegBytes(40, 30);
    const std::string picture = "F11E0000000000000000000000000001";
    const std::string text = "F11E0000000000000000000000000002";
    AddPicture("A1B00000000000000000000000000001", "0002", picture, jpeg, ".jpg");
    AddPicture("A1B00000000000000000000000000002", "0002", text, "no picture", ".jpg");
    CTransferHost host;
    CTransferManager transfers(host);
    // The manager's thread must run here, because an upload leaves the active list some time after
    // its source has ended.
    transfers.StartThread();

    // Asks the manager directly, without the handler, so album checks and lookups are replaced by
    // the values filled in here.
    const auto request = [&](const std::string& file, const int requested[2]) {
        UploadRequest made;
        made.fileGuid = file;
        made.peerGuid = kFriend;
        made.path = (m_home.path() / (file + ".jpg")).string();
        made.isPicture = true;
        made.pictureSize[0] = 40; // as the picture's record holds it
        made.pictureSize[1] = 30;
        made.requested[0] = requested[0];
        made.requested[1] = requested[1];
        made.albums = {{"A1B00000000000000000000000000001", true}};
        return made;
    };
    int actual[2] = {};
    const int whole[2] = {0, 0};
    // The request claims to be a picture; the refusal has to come from opening the file.
    EXPECT_EQ(transfers.OpenUploadSource(request(text, whole), actual), nullptr) << "never sent whole";
    struct Case {
        int requested[2];
        int kind;
    };
    for (const Case& c : {Case{{96, 96}, TransferThumbnail}, Case{{160, 120}, TransferPicture},
                          Case{{0, 0}, TransferWholeFile}}) {
        RefPtr<CLiveDataSource> source = transfers.OpenUploadSource(request(picture, c.requested), actual);
        ASSERT_NE(source, nullptr) << c.kind;
        std::set<std::string> ids;
        transfers.CollectUploadIds(ids, c.kind);
        // Exactly one per kind, so the upload of an earlier case is no longer counted as active.
        ASSERT_EQ(ids.size(), 1u) << c.kind;
        const std::string id = *ids.begin();
        DownloadInfo info;
        ASSERT_TRUE(transfers.GetUploadInfo(id, info));
        EXPECT_EQ(info.state, TransferActive);
        EXPECT_EQ(info.peerGuid, kFriend);
        const std::int64_t length = source->GetSize();
        EXPECT_EQ(info.expectedSize, length);
        // The 40 x 30 picture is smaller than the requested 96 x 96 and 160 x 120, so it is sent
        // at its own size in all three cases.
        EXPECT_EQ(actual[0], 40) << "never enlarged";
        EXPECT_EQ(actual[1], 30);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
        EXPECT_EQ(source->Read(buffer.data(), static_cast<int>(length)), static_cast<int>(length));
        source->SetStatus(StreamCompleted);
        // Letting go of the last reference here ends the source, and with it the upload.
        source = nullptr;
        // The entry disappears asynchronously, hence the wait. The history must hold it afterwards
        // only if it was a whole file.
        EXPECT_TRUE(WaitFor([&] { return !transfers.GetUploadInfo(id, info); }));
        EXPECT_EQ(transfers.GetFinishedUploadInfo(id, info), c.kind == TransferWholeFile);
        if (c.kind == TransferWholeFile) {
            EXPECT_EQ(info.state, TransferComplete);
            EXPECT_EQ(info.received, static_cast<std::int64_t>(jpeg.size()));
        }
    }

    // A cancelled upload drops its source, which the peer's next read sees.
    const RefPtr<CLiveDataSource> cut = transfers.OpenUploadSource(request(picture, whole), actual);
    ASSERT_NE(cut, nullptr);
    std::set<std::string> ids;
    transfers.CollectUploadIds(ids, TransferWholeFile);
    // Again one, although a whole file was sent above: that one has moved to the history and is
    // not listed as active.
    ASSERT_EQ(ids.size(), 1u);
    transfers.CancelUpload(*ids.begin());
    EXPECT_EQ(cut->GetStatus(), StreamDropped);
    DownloadInfo info;
    // A cancelled whole file leaves the active list at once, without a wait, and is kept in the
    // history as cancelled.
    EXPECT_FALSE(transfers.GetUploadInfo(*ids.begin(), info));
    ASSERT_TRUE(transfers.GetFinishedUploadInfo(*ids.begin(), info));
    EXPECT_EQ(info.state, TransferCancelled);
    transfers.StopThread();
}

// The session's transfer manager takes an arriving picture only for a
// download it waits for, and only from the member it was asked of.
TEST_F(NetworkBridgeTest, ArrivingPicturesReachTheRealManagerOnlyFromTheAskedMember)
{
    CTransferHost host;
    CTransferManager transfers(host);
    transfers.StartThread();
    const CurrentInstance<ITransferManager>::Scope current(transfers);
    const std::string file = "F11E0000000000000000000000000001";
    std::string id;
    // The manager fills in the id, which the arriving record must repeat as its token.
    transfers.AddDownload(file, kFriend, "photo.jpg", TransferThumbnail, SinkMemory, id);
    // Held by a reference of its own, so that it can still be unsubscribed after the download has
    // ended and left the manager.
    const RefPtr<CLiveEvent> complete = transfers.GetDownloadCompleteEvent(id);
    ArgListQueue queue;
    const std::uint32_t cookie = complete->SubscribeQueue(&queue, 1);

    DownloadRecord record;
    record.FileGUID = file;
    record.Token = id;
    record.Size = 3;
    record.Status = "0000";
    // The token, file and status are right, so the sender alone causes the first refusal.
    record.Sender = "C0C00000000000000000000000000003";
    RefPtr<IRefCounted> sink;
    EXPECT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_Declined) << "another member answered";
    record.Sender = kFriend;
    // Succeeds only because the refused answer left the download waiting.
    ASSERT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_OK);
    // Three bytes, the size announced in the record, so the close below can end the download as
    // complete.
    EXPECT_EQ(m_handler->WriteDownloadData(sink.get(), "abc", 3), VNC_OK);
    m_handler->CloseDownloadSink(sink.get(), true);

    std::uint32_t message = 0;
    ArgList fired;
    ASSERT_EQ(queue.Wait(&message, &fired, kWaitMs), 1) << "the download completed";
    fired.Release();
    (void)complete->Unsubscribe(cookie);
    transfers.StopThread();
}

// "TrafficMaxDownloads" counts whole files across members, one per member at
// a time; pictures and thumbnails are asked for by their callers and never
// take a place.
TEST_F(NetworkBridgeTest, WholeFilesOfTenMembersAskFiveAtOnce)
{
    m_user.RegisterDWORD("TrafficMaxDownloads", "Network", 1, false);
    // Set before the manager exists; the default of 1 would let only one file run.
    m_user.SetDWORD("TrafficMaxDownloads", 5, true);
    CTransferHost host;
    CTransferManager transfers(host);
    transfers.StartThread();
    const CurrentInstance<ITransferManager>::Scope current(transfers);
    std::vector<std::string> files;
    std::vector<std::string> others;
    for (int member = 0; member < 10; ++member) {
        char peer[33];
        // Four letters and a number padded to 28 digits give 32 characters, and the 33rd place
        // holds the terminating zero.
        std::snprintf(peer, sizeof peer, "C0C0%028d", member);
        for (int n = 0; n < 2; ++n) {
            files.emplace_back();
            // Two files for each of ten members. The numbers run from 10 to 29, always two digits,
            // so the ids stay equally long and distinct. The manager writes the download's id into
            // the element just added.
            transfers.QueueFileDownload("F11E00000000000000000000000000" + std::to_string(10 + 2 * member + n), peer,
                                        "photo.jpg", files.back());
        }
        others.emplace_back();
        // Ten more downloads of the other two kinds, taking turns by member; they must neither use
        // up places nor be started by the schedule.
        transfers.AddDownload("F11E0000000000000000000000000099", peer, "p.jpg",
                              member % 2 ? TransferPicture : TransferThumbnail, SinkMemory, others.back());
    }
    // Counts the whole files now being asked for and, if a set is given, gathers their members.
    const auto contacting = [&](std::set<std::string>* members) {
        int count = 0;
        for (const std::string& id : files) {
            DownloadInfo info;
            if (transfers.GetDownloadInfo(id, info) && info.state == TransferContacting) {
                ++count;
                if (members)
                    members->insert(info.peerGuid);
            }
        }
        return count;
    };
    std::set<std::string> members;
    // Twenty files wait, but five is the limit. Five distinct members then prove that no member is
    // asked for both of its files.
    EXPECT_EQ(contacting(&members), 5);
    EXPECT_EQ(members.size(), 5u) << "one file per member";
    for (const std::string& id : others) {
        DownloadInfo info;
        ASSERT_TRUE(transfers.GetDownloadInfo(id, info));
        EXPECT_EQ(info.state, TransferQueued) << "pictures and thumbnails are never scheduled";
    }

    // An ending frees one place, and another file takes it.
    for (const std::string& id : files) {
        DownloadInfo info;
        if (transfers.GetDownloadInfo(id, info) && info.state == TransferContacting) {
            transfers.CancelDownload(id);
            // One cancellation is enough; going on would also cancel the files that take the freed
            // places.
            break;
        }
    }
    // Checked without a wait, so the freed place is filled before CancelDownload returns.
    EXPECT_EQ(contacting(nullptr), 5);
    transfers.StopThread();
}

// A member's answer that refuses the picture or file fails the download at
// once, but only the download that member was asked for; a refused whole
// file (32) tells the user so, with the member's key.
TEST_F(NetworkBridgeTest, RefusalsFailOnlyTheAskedMembersDownloadAtOnce)
{
    CTransferHost host;
    CTransferManager transfers(host);
    transfers.StartThread();
    const CurrentInstance<ITransferManager>::Scope current(transfers);
    CLiveEvent* const disallow = EV_REMOTE_DOWNLOAD_DISALLOW.Event();
    ArgListQueue told;
    // This subscription spans all cases, so a notice sent by the wrong case is seen in that case.
    const std::uint32_t cookie = disallow->SubscribeQueue(&told, 1);
    const std::string file = "F11E0000000000000000000000000001";
    struct Case {
        const char* what;
        TransferKind kind;
        const char* status;
        bool tellsTheUser;
    };
    // The status text decides the outcome. A text that is no number also counts as a refusal and
    // must not leave the download waiting.
    const Case cases[] = {
        {"a whole file the member allows no one", TransferWholeFile, "0032", true},
        {"a picture the member may not show", TransferPicture, "0013", false},
        {"a thumbnail of an unknown file", TransferThumbnail, "0020", false},
        {"an answer of no number", TransferThumbnail, "xyz", false},
    };
    for (const Case& c : cases) {
        std::string id;
        if (c.kind == TransferWholeFile)
            transfers.QueueFileDownload(file, kFriend, "photo.jpg", id);
        else
            transfers.AddDownload(file, kFriend, "photo.jpg", c.kind, SinkMemory, id);
        DownloadRecord record;
        record.FileGUID = file;
        record.Token = id;
        record.Status = c.status;
        // The same refusal comes first from a member who was not asked. It is declined as well,
        // but the download has to stay.
        record.Sender = kStranger;
        RefPtr<IRefCounted> sink;
        EXPECT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_Declined) << c.what;
        DownloadInfo info;
        EXPECT_TRUE(transfers.GetDownloadInfo(id, info)) << c.what << ": another member cannot end it";

        // Fetched while the download still exists, because the refusal below removes it.
        const RefPtr<CLiveEvent> failed = transfers.GetDownloadErrorEvent(id);
        ArgListQueue errors;
        const std::uint32_t errorCookie = failed->SubscribeQueue(&errors, 1);
        record.Sender = kFriend;
        EXPECT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_Declined) << c.what;
        EXPECT_FALSE(sink);
        std::uint32_t message = 0;
        ArgList fired;
        // A wait of 0 accepts only an event fired inside OpenDownloadSink.
        ASSERT_EQ(errors.Wait(&message, &fired, 0), 1) << c.what << ": failed before the answer returned";
        fired.Release();
        (void)failed->Unsubscribe(errorCookie);
        EXPECT_FALSE(transfers.GetDownloadInfo(id, info)) << c.what;
        if (c.kind == TransferWholeFile) {
            // Only whole files are looked up in the history, where the refused one is kept as an
            // error.
            ASSERT_TRUE(transfers.GetFinishedDownloadInfo(id, info));
            EXPECT_EQ(info.state, TransferError);
        }

        ArgList notice;
        // Also without a wait: the notice is either there already or counts as not sent.
        const bool noticed = told.Wait(&message, &notice, 0) == 1;
        EXPECT_EQ(noticed, c.tellsTheUser) << c.what;
        if (noticed) {
            ArgList* const args = disallow->PopArgs(cookie);
            ASSERT_NE(args, nullptr);
            EXPECT_EQ(EV_REMOTE_DOWNLOAD_DISALLOW.Read(*args), std::make_tuple(kFriend));
            args->Release();
            notice.Release();
        }
    }
    // An unknown transfer id is accepted quietly: the result is VNC_OK and the user is told
    // nothing.
    EXPECT_EQ(m_handler->OnRemoteAttachmentFailure(kFriend, "NO-SUCH-TRANSFER", VNC_SizeTooLarge), VNC_OK);
    std::uint32_t message = 0;
    ArgList notice;
    EXPECT_EQ(told.Wait(&message, &notice, 0), 0) << "no notice for a download that was not asked";
    (void)disallow->Unsubscribe(cookie);
    transfers.StopThread();
}

// Gives a sink for one token only.
class OneSinkTransfers : public CTransferManager {
public:
    OneSinkTransfers() : CTransferManager(m_host) {}
    RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& record) override
    {
        // The same sink is returned each time, so state and length carry over from one transfer to
        // the next.
        return RefPtr<CLiveDataSink>(record.Token == "T1" ? sink.get() : nullptr);
    }
    RefPtr<CLiveMemSink> sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);

private:
    CTransferHost m_host;
};

// An arriving picture needs the transfer manager's sink, which takes bytes
// only while its transfer runs and ends complete or failed.
TEST_F(NetworkBridgeTest, ArrivingPicturesFillTheTransferManagersSink)
{
    RefPtr<IRefCounted> sink;
    DownloadRecord record;
    record.Token = "T1";
    record.Status = "0000";
    // No manager is current yet, so there is nobody to ask for a sink.
    EXPECT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_Declined) << "no transfer manager";
    OneSinkTransfers transfers;
    const CurrentInstance<ITransferManager>::Scope current(transfers);
    record.Token = "T2";
    EXPECT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_Declined);
    EXPECT_FALSE(sink);

    for (const bool success : {true, false}) {
        record.Token = "T1";
        // Starts from an ended state to show that opening sets the sink to started again.
        transfers.sink->SetStatus(StreamFailed);
        ASSERT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_OK);
        EXPECT_EQ(transfers.sink->GetStatus(), StreamStarted);
        EXPECT_EQ(m_handler->WriteDownloadData(sink.get(), "abc", 3), VNC_OK);
        m_handler->CloseDownloadSink(sink.get(), success);
        EXPECT_EQ(transfers.sink->GetStatus(), success ? StreamCompleted : StreamFailed);
        // Once closed, the sink refuses data whether the transfer succeeded or failed.
        EXPECT_EQ(m_handler->WriteDownloadData(sink.get(), "d", 1), VNC_Error) << "the transfer has ended";
    }
    // Two rounds of three bytes; the two refused writes added nothing, and reopening did not empty
    // the sink.
    EXPECT_EQ(transfers.sink->GetLength(), 6u);

    // Dropped by the transfer manager: the rest is refused and the end
    // does not turn it complete.
    ASSERT_EQ(m_handler->OpenDownloadSink(record, sink), VNC_OK);
    transfers.sink->SetStatus(StreamDropped);
    EXPECT_EQ(m_handler->WriteDownloadData(sink.get(), "e", 1), VNC_Error);
    // Closed as a success on purpose: the earlier drop must win.
    m_handler->CloseDownloadSink(sink.get(), true);
    EXPECT_EQ(transfers.sink->GetStatus(), StreamDropped);
}

// Finished downloads of a contact's files on a real profile: the member's
// two download albums, the contact's albums that hold the files, and a
// download folder in the temporary home.
class DownloadFilingTest : public NetworkBridgeTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the option and the albums need its open settings and
        // database.
        NetworkBridgeTest::SetUp();
        m_user.RegisterString("DownloadDirectory", "Paths", "", false);
        m_user.SetString("DownloadDirectory", m_downloads.string(), true);
        // These two stand for "Public Files" (type 0008) and "Private Files" (type 0007), where
        // finished downloads are filed.
        AddAlbum(kPublicFiles, "0008");
        AddAlbum(kPrivateFiles, "0007");
    }
    // The member's own album of the type, or the contact's for "0009" and
    // "0010".
    static void AddAlbum(const std::string& guid, const std::string& type)
    {
        CT_AlbumInfo record;
        record.AlbumGUID.SetValue(guid);
        record.AlbumUserGUID.SetValue(type == "0009" || type == "0010" ? kFriend : kOwn);
        record.AlbumName.SetValue(guid);
        record.AlbumTypeFlag.SetValue(type);
        ASSERT_TRUE(tulk::test::AddAlbumRow(&record, kRoot));
        ASSERT_TRUE(WaitForDatabaseIdle()); // the command reads the record
    }
    // The contact's file of the contents' size, held by the albums.
    void AddTheirFile(const std::string& guid, const std::string& name, const std::vector<std::string>& albums)
    {
        CT_FileInfo info;
        info.FileGUID.SetValue(guid);
        info.Name.SetValue(name);
        // Taken from m_contents, so an arrival with exactly those bytes matches the recorded size
        // and anything longer does not.
        info.Size.SetValue(static_cast<std::int64_t>(m_contents.size()));
        info.OwnerClientGUID.SetValue(kFriend);
        ASSERT_EQ(DB_AddRecord(&info), 1);
        for (const std::string& album : albums) {
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(album);
            link.FileGUID.SetValue(guid);
            ASSERT_EQ(DB_AddRecord(&link), 1);
        }
        ASSERT_TRUE(WaitForDatabaseIdle());
    }
    // The temporary file of a transfer that ended with the bytes.
    std::string Arrived(const std::string& bytes)
    {
        // The counter gives each arrival its own temporary file, so storing the same bytes twice
        // works on two files.
        const std::filesystem::path temp = m_home.path() / ("arrived" + std::to_string(++m_arrivals));
        std::ofstream(temp, std::ios::binary) << bytes;
        return temp.string();
    }
    static std::vector<std::string> AlbumFiles(const std::string& guid)
    {
        std::vector<std::string> files;
        EXPECT_TRUE(DB_GetAlbumFileGuids(guid, &files, false));
        EXPECT_TRUE(WaitForDatabaseIdle());
        return files;
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    static inline const std::string kPublicFiles = "A1B000000000000000000000000000F8";
    static inline const std::string kPrivateFiles = "A1B000000000000000000000000000F7";
    // Built from m_home, which is a member of a base class and so already exists. The folder is
    // not created here, and its name contains a space.
    const std::filesystem::path m_downloads = m_home.path() / "down loads";
    const std::string m_contents = JpegBytes(64, 48);
    int m_arrivals = 0;
};

// A contact's file that arrived whole is stored only at its recorded size,
// under its name made safe in the download folder, and filed as a local file
// into "Private Files" when a private album of the contact holds it, else
// into "Public Files"; a name that is taken is numbered.
TEST_F(DownloadFilingTest, ArrivedFilesAreFiledIntoTheDownloadFolderAndItsAlbum)
{
    const std::string theirPrivate = "A1B00000000000000000000000000009";
    const std::string theirPublic = "A1B00000000000000000000000000010";
    AddAlbum(theirPrivate, "0009");
    AddAlbum(theirPublic, "0010");
    // The recorded name tries to climb two folders up; only its last part may be used.
    AddTheirFile("F11E0000000000000000000000000001", "../../escape.jpg", {theirPrivate});
    AddTheirFile("F11E0000000000000000000000000002", "beach.jpg", {theirPublic});

    CTransferHost host;
    // One byte more than recorded is enough for a refusal.
    EXPECT_FALSE(host.StoreCompletedDownload("F11E0000000000000000000000000002", Arrived(m_contents + "x")))
        << "not the recorded size";
    EXPECT_FALSE(host.StoreCompletedDownload("F11E0000000000000000000000000003", Arrived(m_contents)))
        << "no record";
    // Neither refusal may leave a file behind, or the first real arrival would get a number.
    EXPECT_FALSE(std::filesystem::exists(m_downloads / "beach.jpg"));

    ASSERT_TRUE(host.StoreCompletedDownload("F11E0000000000000000000000000001", Arrived(m_contents)));
    ASSERT_TRUE(host.StoreCompletedDownload("F11E0000000000000000000000000002", Arrived(m_contents)));
    // The same file a second time: it is stored again under the next free name and does not
    // replace the first.
    ASSERT_TRUE(host.StoreCompletedDownload("F11E0000000000000000000000000002", Arrived(m_contents)));
    for (const char* name : {"escape.jpg", "beach.jpg", "beach (2).jpg"})
        EXPECT_TRUE(Read(m_downloads / name) == m_contents) << name;
    const std::vector<std::string> privately = AlbumFiles(kPrivateFiles);
    const std::vector<std::string> publicly = AlbumFiles(kPublicFiles);
    ASSERT_EQ(privately.size(), 1u);
    ASSERT_EQ(publicly.size(), 2u);
    std::string path;
    ASSERT_TRUE(DB_GetFilenameFromGuid(privately[0], path));
    EXPECT_EQ(path, (m_downloads / "escape.jpg").string());
    std::set<std::string> paths;
    for (const std::string& file : publicly) {
        // The stored copy gets a new GUID; the contact's record keeps the old one.
        EXPECT_NE(file, "F11E0000000000000000000000000002") << "a file of its own";
        ASSERT_TRUE(DB_GetFilenameFromGuid(file, path));
        paths.insert(path);
    }
    // Compared as sets, because the order of the album's files does not matter here.
    EXPECT_EQ(paths, (std::set<std::string>{(m_downloads / "beach.jpg").string(),
                                            (m_downloads / "beach (2).jpg").string()}));
}

// A download album whose files are loaded shows the stored file at once, as
// an object of its own GUID carrying its row; one not loaded is left alone.
TEST_F(DownloadFilingTest, AnOpenDownloadAlbumShowsTheStoredFileAtOnce)
{
    CLiveCollectionManager collections;
    const CurrentInstance<CLiveCollectionManager>::Scope collectionsScope{collections};
    TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope makerScope{maker};
    // A live collection under the album's GUID is what makes that album count as loaded. None is
    // made for the public album.
    const std::unique_ptr<CSelfManagedCollection> open{CSelfManagedCollection::Create(kPrivateFiles.c_str())};
    const std::string theirPrivate = "A1B00000000000000000000000000009";
    AddAlbum(theirPrivate, "0009");
    AddTheirFile("F11E0000000000000000000000000001", "sea.jpg", {theirPrivate});
    // Held by no album, so it is filed as public, into the album that is not loaded.
    AddTheirFile("F11E0000000000000000000000000002", "sky.jpg", {});

    CTransferHost host;
    ASSERT_TRUE(host.StoreCompletedDownload("F11E0000000000000000000000000001", Arrived(m_contents)));
    ASSERT_TRUE(host.StoreCompletedDownload("F11E0000000000000000000000000002", Arrived(m_contents)));
    const std::vector<std::string> stored = AlbumFiles(kPrivateFiles);
    ASSERT_EQ(stored.size(), 1u);
    std::vector<CLiveObject*> objects;
    open->GetObjects(objects);
    // Only sea.jpg appears. An object for sky.jpg here would mean that the wrong album was
    // updated.
    ASSERT_EQ(objects.size(), 1u);
    // The object has the GUID of the stored copy, not the one the contact's file has.
    EXPECT_EQ(std::string(objects.front()->GetKey().c_str()), stored.front());
    const CT_FileInfo* const record = maker.FileRecordOf(*objects.front());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name.GetValue(), "sea.jpg");
    EXPECT_TRUE(record->IsLocalFile.IsSet());
    ReleaseLiveObjects(objects);
}

// A file counts as private when any album holding it is private ("0003"
// own, "0007" private downloads, "0009" a contact's); every other kind, or
// no album at all, files it as public.
TEST_F(DownloadFilingTest, TheAlbumsHoldingTheFileChooseTheDownloadAlbum)
{
    struct Case {
        std::vector<std::string> kinds;
        bool privately;
    };
    // In the mixed case the private album comes second, so a choice by the first album alone would
    // fail.
    const Case cases[] = {
        {{"0003"}, true},         {{"0007"}, true},         {{"0009"}, true},   {{"0010", "0009"}, true},
        {{"0002"}, false},        {{"0008"}, false},        {{"0010"}, false},  {{"0000"}, false},
        {{"1001"}, false},        {{}, false},
    };
    CTransferHost host;
    int album = 0;
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.kinds));
        std::vector<std::string> holders;
        for (const std::string& kind : c.kinds) {
            // Starting at 1001 keeps the number at four digits, so the GUIDs stay equally long and
            // do not repeat.
            holders.push_back("A1B0000000000000000000000000" + std::to_string(1000 + ++album));
            AddAlbum(holders.back(), kind);
        }
        const std::string guid = "F11E000000000000000000000000" + std::to_string(1000 + ++file);
        AddTheirFile(guid, "file.jpg", holders);
        // Files of earlier cases stay in the albums, so only the growth is compared. Checking both
        // albums also catches a file that is filed twice or in neither.
        const std::size_t privateBefore = AlbumFiles(kPrivateFiles).size();
        const std::size_t publicBefore = AlbumFiles(kPublicFiles).size();
        ASSERT_TRUE(host.StoreCompletedDownload(guid, Arrived(m_contents)));
        EXPECT_EQ(AlbumFiles(kPrivateFiles).size(), privateBefore + (c.privately ? 1 : 0));
        EXPECT_EQ(AlbumFiles(kPublicFiles).size(), publicBefore + (c.privately ? 0 : 1));
    }
}

// The contact names the file: whatever the name, the file lands in the
// download folder under its last component cleaned of control characters,
// never over a file, a folder or a link that is there, and a name with
// nothing usable left is refused with nothing written or recorded. The row
// and the album link name the file where it landed.
TEST_F(DownloadFilingTest, HostileNamesNeverLeaveTheFolderNorReplaceAFile)
{
    std::filesystem::create_directories(m_downloads / "sub");
    std::ofstream(m_downloads / "photo.jpg", std::ios::binary) << "older";
    const std::filesystem::path outside = m_home.path() / "outside.jpg";
    std::ofstream(outside, std::ios::binary) << "outside";
    std::filesystem::create_symlink(outside, m_downloads / "link.jpg");
    // The link's target does not exist, and a check that follows links would call the name free.
    // Writing there would then create nowhere.jpg outside the folder.
    std::filesystem::create_symlink(m_home.path() / "nowhere.jpg", m_downloads / "dangling.jpg");
    const std::string longStem(300, 'a');

    struct Case {
        std::string given;
        std::string landed; // "" when refused
    };
    // Order matters, because stored files stay: photo.jpg is there beforehand, so the first
    // arrival becomes (2) and the next (3). Long names are cut to 255 characters with the
    // extension kept: 251 + 4, or 247 + 4 for " (2)" + 4. Backslashes separate folders just as
    // slashes do, and a name whose last part is empty is refused.
    const Case cases[] = {
        {"../x.jpg", "x.jpg"},
        {"../../../../../../tmp/y.jpg", "y.jpg"},
        {"/etc/passwd", "passwd"},
        {"a/b.jpg", "b.jpg"},
        {"..\\..\\win.ini", "win.ini"},
        {"a\x01\x1b[31mred\n\t.jpg", "a[31mred.jpg"},
        {"photo.jpg", "photo (2).jpg"},
        {"../photo.jpg", "photo (3).jpg"},
        {"link.jpg", "link (2).jpg"},
        {"dangling.jpg", "dangling (2).jpg"},
        {"sub", "sub (2)"},
        {"CON", "CON"},
        {"nul.txt", "nul.txt"},
        {longStem + ".jpg", std::string(251, 'a') + ".jpg"},
        {longStem + ".jpg", std::string(247, 'a') + " (2).jpg"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"dir/", ""},
        {"/", ""},
        {"../..", ""},
        {"\x01\x7F\n", ""},
    };
    CTransferHost host;
    int file = 0;
    std::size_t filed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string guid = "F11E000000000000000000000000" + std::to_string(2000 + ++file);
        // Held by no album, so each accepted file is expected in the public album.
        AddTheirFile(guid, c.given, {});
        const std::vector<std::string> before = AlbumFiles(kPublicFiles);
        const bool stored = host.StoreCompletedDownload(guid, Arrived(m_contents));
        const std::vector<std::string> after = AlbumFiles(kPublicFiles);
        if (c.landed.empty()) {
            EXPECT_FALSE(stored);
            EXPECT_EQ(after, before) << "nothing recorded";
            continue;
        }
        ASSERT_TRUE(stored);
        ++filed;
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string fresh;
        // The new file's GUID is not returned, so it is found as the one entry that was not in the
        // album before.
        for (const std::string& guidAfter : after)
            if (std::find(before.begin(), before.end(), guidAfter) == before.end())
                fresh = guidAfter;
        std::string path;
        ASSERT_TRUE(DB_GetFilenameFromGuid(fresh, path));
        EXPECT_EQ(path, (m_downloads / c.landed).string());
        // A plain file must lie there; a link would mean that the bytes went through it to another
        // place.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_TRUE(Read(path) == m_contents);
        CT_FileInfo row;
        ASSERT_TRUE(DB_GetFileInfo(fresh, &row));
        // The row holds the cleaned and numbered name, not the one the contact gave.
        EXPECT_EQ(row.Name.GetValue(), c.landed);
        EXPECT_TRUE(row.IsLocalFile.IsSet());
    }
    // What was there is untouched, and the folder holds only the new files
    // besides it; nothing was written beside the folder.
    EXPECT_EQ(Read(m_downloads / "photo.jpg"), "older");
    EXPECT_EQ(Read(outside), "outside");
    // Would exist if a download had been written through the dangling link.
    EXPECT_FALSE(std::filesystem::exists(m_home.path() / "nowhere.jpg"));
    EXPECT_TRUE(std::filesystem::is_empty(m_downloads / "sub"));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_downloads)) {
        (void)entry;
        ++entries;
    }
    // The four are photo.jpg, the folder sub and the two links made at the start. With the 15
    // accepted names that makes 19 entries, so a leftover temporary file would show.
    EXPECT_EQ(entries, filed + 4);
    // The home is the parent of the download folder, where a name such as ../x.jpg would land if
    // its folders were followed.
    for (const char* name : {"x.jpg", "y.jpg", "passwd", "win.ini"})
        EXPECT_FALSE(std::filesystem::exists(m_home.path() / name)) << name;
}

} // namespace
} // namespace tulk::test
