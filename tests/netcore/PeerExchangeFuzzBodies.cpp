/*
 * Turns fuzzer input into peer requests, peer replies and server replies, runs them through the
 * real handlers and returns a sentence for each broken rule, or an empty string when none is
 * found. The first byte or two choose the circumstances, such as the sender and the signature
 * result, and the rest is the XML of the message. The three checks share one Profile, made on
 * first use, with databases in a temporary folder, known albums and contacts and a running network
 * core. It is kept between inputs, so recorded calls are emptied before each run.
 * EndPeerExchangeChecks stops it, at process exit at the latest.
 */
#include "fuzz/bodies/PeerExchangeFuzzBodies.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/threads/Clock.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "fuzz/bodies/DocumentCheck.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/shared/PeerNetworkIdentity.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/VadroNetCore.h"
#include "protocol/AccountMessages.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/NullNetCore.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/database/AlbumRows.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace peer_exchange_fuzz_bodies {

// Gives 32 characters: Id('A', '1') is 31 times A followed by 1.
std::string Id(char fill, char last) { return std::string(31, fill) + last; }

const std::string kOwn(32, '8'); // member A, this client
const std::string kMachine(32, '9');
const std::string kB(32, 'B');        // a contact A's private albums grant
const std::string kC(32, 'C');         // a contact without grants
const std::string kStranger(32, 'D');  // no contact
const std::string kOther(32, '7');     // another member, whose album A has seen
const std::string kGroup(32, 'E');
const std::string kRoot(32, '0');

const std::string kPub = Id('A', '1');        // public
const std::string kPrivDirect = Id('A', '2'); // private, grants B
const std::string kPrivGroup = Id('A', '3');  // private, grants B's group
const std::string kPrivNone = Id('A', '4');   // private, grants nobody
const std::string kBAlbum = Id('B', '1');     // contact B's album, as A stored it
const std::string kOtherAlbum = Id('7', '1'); // the other member's album

// Also 32 characters long: 30 times F, the name and a 0, so the file '1' has an ID ending in
// "F10".
std::string FileId(char name) { return std::string(30, 'F') + name + "0"; }

// The session as the access rules and the album code find it.
class SessionHost : public IWatchedFolderHost {
public:
    SessionHost()
    {
        // The same IDs as in the stored rows, so that the album code can recognise member A's
        // albums as this client's.
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kOwn, false);
        options.RegisterDWORD("ChatAvailability", "Profile", 0, false);
        options.RegisterString("OnlineStatus", "Network", "0001", false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
};

// What the request builders ask of the application, written down by name.
class RecordingRequestHost : public IPeerRequestHost {
public:
    std::string GetClientGUID() override { return kOwn; }
    std::string GetOnlineStatus() override { return "0001"; }
    void ShowChatMessage(const std::string&, const std::string&) override { Add("chat"); }
    void ShowChatInvite(const std::string&, const ccm::SendChatInvite&) override { Add("chat invite"); }
    void ShowChatWriting(const std::string&) override { Add("writing"); }
    void SendClientImage(const std::string&, const std::vector<ImageRequestItem>&) override { Add("image"); }
    void AskForAlbums(const std::string&) override { Add("albums"); }
    void RequestPeerNetworkIdentity(const std::string&) override { Add("identity"); }
    void SendInformPeerType(const std::string&) override { Add("type"); }
    void SetContactStatus(const std::string&, const std::string&) override { Add("status"); }
    void PollPendingActions() override { Add("poll"); }
    void RequestPeerProfile(const std::string&) override { Add("profile"); }
    void RequestPeerAvatarList(const std::string&) override { Add("avatars"); }
    // The prefix "changes: " is what FuzzPeerRequest searches for when the signature failed. A new
    // override that alters stored data needs it too, or the check passes over the call.
    void ApplyPeerUserAction(const std::string&, const ccm::UserAction&) override { Add("changes: user action"); }
    void ApplyPeerContactAction(const std::string&, const ccm::ContactAction&) override
    {
        Add("changes: contact action");
    }
    void AcceptCouponClaim(const std::string&, const ccm::ClaimCoupon&) override { Add("changes: coupon"); }
    void StoreReceivedComment(const std::string&, const ccm::SendComment&) override { Add("changes: comment"); }
    void StoreShareNotice(const std::string&, const ccm::ShareNotify&) override { Add("changes: share"); }
    std::string GetAlbumTransformationGuid(const std::string&, const std::string&) override
    {
        return std::string(32, 'E');
    }
    // Reports no running stream and a free slot, so a stream request is not turned away for lack
    // of room.
    bool HasStreamToPeer(const std::string&) override { return false; }
    bool HasFreeSlot() override { return true; }
    std::uint32_t GetTotalSlots() override { return 2; }
    void StartMediaStream(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        Add("stream");
    }

    // Hands over the calls and leaves the list empty, so each Take gives what came in since the
    // one before.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
    std::vector<std::string> calls;
};

// The peer identities the network core stores: the ids it was given.
class IdentityStore : public IVadroNetDatabase {
public:
    // Reports that there is no record, whatever was stored before, so an identity kept for one
    // input does not influence the next.
    int GetPeerIdentity(const std::string&, int, PeerNetworkIdentity&) override { return VNC_NoRecord; }
    int UpdatePeerIdentity(const std::string& peerId, int, const PeerNetworkIdentity&) override
    {
        // The network core has threads of its own, so storing an ID and taking the list may happen
        // at the same time.
        const std::lock_guard guard(m_mutex);
        m_updated.push_back(peerId);
        return VNC_OK;
    }
    void GetScreenName(std::string& name) override { name = "A"; }
    std::vector<std::string> Take()
    {
        const std::lock_guard guard(m_mutex);
        return std::exchange(m_updated, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_updated;
};

// The application's options the server reply handler reads and writes.
class ReplyApplication : public tulk::test::NullNetworkApplication {
public:
    ReplyApplication()
    {
        // The same text as the coupon that FuzzServerResponse claims, so an answer to that claim
        // can meet a pending entry.
        m_user.RegisterString("PendingServerCoupons", "Application", std::string(32, '5'), false);
        m_user.RegisterString("ISOLanguage", "Profile", "en", false);
        for (const char* name : {"ClientGUID", "HomeProxyHostname", "HomeProxyNodeID", "ScreenName", "EmailAddress",
                                 "OnlineStatus", "NetworkPassword"})
            m_user.RegisterString(name, "Profile", "", false);
        for (const char* name : {"IsFirewalled", "HomeProxyPort", "AdRunningTime"})
            m_user.RegisterDWORD(name, "Profile", 0, false);
    }
    CLiveOption* UserSettings() override { return &m_user; }

private:
    CLiveOption m_user;
};

// Stores an album and its link below the root. The name "kept" is a marker: Untouched looks for it
// to see whether a reply has overwritten the row.
void Album(const std::string& guid, const std::string& owner, const std::string& kind, bool local)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(guid);
    album.AlbumUserGUID.SetValue(owner);
    album.AlbumMachineGUID.SetValue(kMachine);
    album.AlbumName.SetValue("kept");
    album.AlbumTypeFlag.SetValue(kind);
    album.AlbumIsLocal.Set(local);
    (void)DB_AddRecord(&album);
    CT_AParent link;
    link.ParentGUID.SetValue(kRoot);
    link.ChildGUID.SetValue(guid);
    (void)DB_AddRecord(&link);
}

// A file takes three rows: its description, its link to the album and its place on disk. The path
// ID, 32 times 6, belongs to the folder row that Profile adds, so the file '1' stands for 1.jpg in
// /media/shared.
void File(char name, const std::string& album)
{
    CT_FileInfo file;
    file.FileGUID.SetValue(FileId(name));
    file.Name.SetValue(std::string(1, name));
    file.OwnerClientGUID.SetValue(kOwn);
    file.ContentTypeFlag.SetValue("0001");
    file.IsLocalFile.Set(true);
    file.PathGUID.SetValue(std::string(32, '6'));
    (void)DB_AddRecord(&file);
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(album);
    link.FileGUID.SetValue(FileId(name));
    (void)DB_AddRecord(&link);
    CT_LocalFiles local;
    local.PathGUID.SetValue(std::string(32, '6'));
    local.Filename.SetValue(std::string(1, name) + ".jpg");
    local.FileGUID.SetValue(FileId(name));
    (void)DB_AddRecord(&local);
}

void Contact(CSelfManagedCollection& contacts, const std::string& guid, const char* themToMe, const char* meToThem)
{
    auto* object = new CLiveContactObject(guid.c_str());
    auto* record = new CT_ContactBaseInfo;
    record->UserGUID.SetValue(guid);
    record->MachineGUID.SetValue(kMachine);
    record->ThemToMeTypeFlag.SetValue(themToMe);
    record->MeToThemTypeFlag.SetValue(meToThem);
    record->StatusFlag.SetValue("0001");
    record->Username.SetValue("member");
    // The record is tied to the contact object and the object to the collection, so neither is
    // deleted here.
    object->AttachRecord(record);
    contacts.AddObject(object);
    (void)DB_AddRecord(record);
}

// A's profile in a temporary folder with the session around it, made once
// per process.
struct Profile {
    // Works step by step and returns at the first failure with ready still false and the reason in
    // fault. The Fuzz functions then report that reason for each input instead of running on half
    // a profile.
    Profile()
    {
        char folder[] = "/tmp/tulk-peer-fuzz-XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why folder is an array and
        // not a pointer to a literal.
        if (!mkdtemp(folder) || setenv("PROJECTTULK_HOME", folder, 1) != 0) {
            fault = std::string("no profile folder: ") + std::strerror(errno);
            return;
        }
        // Noted before the databases open, so that the folder is also removed when a later step
        // fails.
        home = folder;
        if (!OpenDatabases(folder) || !StartDatabaseDispatch()) {
            fault = "the profile's databases do not open";
            return;
        }
        Album(kPub, kOwn, "0002", true);
        Album(kPrivDirect, kOwn, "0003", true);
        Album(kPrivGroup, kOwn, "0003", true);
        Album(kPrivNone, kOwn, "0003", true);
        // This and the next album belong to other members and are stored as not local, the way A
        // knows them from their owners.
        Album(kBAlbum, kB, "0002", false);
        Album(kOtherAlbum, kOther, "0002", false);
        CT_LocalPaths folderRow;
        folderRow.PathGUID.SetValue(std::string(32, '6'));
        folderRow.PathName.SetValue("/media/shared");
        (void)DB_AddRecord(&folderRow);
        (void)DB_AddAlbumPermit(0, kPrivDirect, kB);
        (void)DB_AddAlbumPermit(1, kPrivGroup, kGroup);
        // B's second way in: the permit above grants kPrivGroup to the group, and this row makes B
        // a member of it. Without it B would have no grant for that album.
        CT_GroupToContainedContacts member;
        member.GroupGUID.SetValue(kGroup);
        member.UserGUID.SetValue(kB);
        (void)DB_AddRecord(&member);
        File('1', kPub);
        File('2', kPrivDirect);
        File('3', kPrivNone);
        // The shared collection pointers take plain addresses while the Profile keeps ownership,
        // so it has to live as long as code may use them.
        ContactCollection.store(contacts.get());
        LocalAlbumCollection.store(local.get());
        RemoteAlbumCollection.store(remote.get());
        // The wait makes sure the albums have loaded before the first input is checked.
        if (!tulk::test::FetchAlbumRows(kOwn, kMachine, local.get()) || !WaitForDatabaseIdle()) {
            fault = "the profile's albums do not load";
            return;
        }
        Contact(*contacts, kB, "0002", "0002");
        Contact(*contacts, kC, "0002", "0001");
        GetPeerAccessPolicy().SetUserSettings(&session.options);
        VadroNetCore* core = nullptr;
        if (const int started = VadroNetCore::Startup(handler.get(), identities.get(), tulk::test::NoPeerRequests(),
                                                      Clock::Real(), &core);
            started != VNC_OK) {
            fault = "the network core does not start: " + std::to_string(started);
            return;
        }
        if (serverReplies.Start(core) != 1) {
            fault = "the server replies' handler does not start";
            return;
        }
        // Set as the very last step, so a profile that counts as ready has its databases,
        // contacts, core and reply handler in place.
        ready = true;
    }

    CProfileDatabases databases; // made current before anything opens them
    std::string home;            // removed when the checks end
    bool ready = false;
    std::string fault; // why the profile is not ready
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("contacts")};
    const std::unique_ptr<CSelfManagedCollection> local{CSelfManagedCollection::Create("local")};
    const std::unique_ptr<CSelfManagedCollection> remote{CSelfManagedCollection::Create("remote")};
    SessionHost session;
    // Each scope is declared after the object it makes current. Members are built in the order of
    // declaration and destroyed in reverse, so the object exists for as long as the scope refers
    // to it. Keep that order when adding members.
    const CurrentInstance<IWatchedFolderHost>::Scope sessionScope{session};
    tulk::test::TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope makerScope{maker};
    ReplyApplication app;
    const CurrentInstance<INetworkApplication>::Scope appScope{app};
    RecordingRequestHost requestHost;
    tulk::test::NullClientResponseHost responseHost;
    // Takes a reference to responseHost, so it has to stay below it.
    CClientResponseHandler clientReplies{responseHost};
    const RefPtr<IdentityStore> identities = MakeRefCounted<IdentityStore>();
    const RefPtr<tulk::test::NullEventHandler> handler = MakeRefCounted<tulk::test::NullEventHandler>();
    CServerResponseHandler serverReplies{tulk::test::NoPeerRequests()};
};

// Kept to the end of the process, whose exit stops its threads and the
// network core first: a server request still running would otherwise read
// what the exit's destructors take apart.
std::atomic<Profile*> g_profile{nullptr};

Profile& TheProfile()
{
    // The static is initialised once, by the first call; later calls get the same profile, also
    // when its construction failed.
    static Profile* const profile = [] {
        auto* const made = new Profile;
        // Registered after everything the profile made, so it runs before
        // their destructors. A fuzzer ends with exit() and never calls it.
        (void)std::atexit(&EndPeerExchangeChecks);
        return made;
    }();
    // EndPeerExchangeChecks reads this pointer instead of calling TheProfile, which would build a
    // profile just to end it.
    g_profile.store(profile);
    return *profile;
}

// Gives null for text that does not bind to the document type. Just XMLBindingException is caught;
// another exception passes through to the caller and so shows up as a finding.
template <class Document>
std::unique_ptr<Document> Read(std::string_view text)
{
    auto document = std::make_unique<Document>();
    try {
        LoadXmlFromString(text, *document);
    } catch (const XMLBindingException&) {
        return nullptr;
    }
    return document;
}

// Whether the sender may see the album at the level: public albums always,
// private ones only those granting B, to B, proven.
bool MaySee(const std::string& album, const std::string& sender, int level)
{
    if (album == kPrivNone)
        return false;
    // B at level 0 may see both albums, one by a direct permit and one through the group. B at
    // level 1 may not, nor may C at level 0.
    if (album == kPrivDirect || album == kPrivGroup)
        return sender == kB && level == 0;
    // Other IDs count as visible, including IDs that the profile does not know.
    return true;
}

std::string CheckAlbums(const std::vector<std::unique_ptr<ccm::AlbumInfo>>& albums, const std::string& sender,
                        int level)
{
    for (const auto& album : albums) {
        if (!MaySee(album->AlbumGUID, sender, level))
            return "a private album reached a sender it does not grant";
        // Albums can be nested, so a private one could hide inside a public one; the first fault
        // found at whatever depth is returned.
        if (std::string fault = CheckAlbums(album->AlbumInfos, sender, level); !fault.empty())
            return fault;
    }
    return "";
}

// The stored rows that no peer's reply may change.
std::string Untouched()
{
    // kBAlbum is missing from this list on purpose: B may be the peer that replies, and B's own
    // album may change.
    for (const auto& [guid, owner] : {std::pair{kPub, kOwn}, std::pair{kOtherAlbum, kOther}}) {
        CT_AlbumInfo album;
        if (!DB_FindAlbumByGuid(guid, &album) || album.AlbumName.GetValue() != "kept"
            || album.AlbumUserGUID.GetValue() != owner)
            return "a reply changed an album of A's or of another member's";
    }
    std::vector<std::string> files;
    // The whole list is compared, so a file added to the album shows as well as one removed from
    // it.
    if (!DB_GetAlbumFileGuids(kPub, &files, false) || files != std::vector<std::string>{FileId('1')})
        return "a reply changed the files of an album of A's";
    CT_FileInfo file;
    // The wait stands before the comparisons, so the fields are read when the database has
    // finished with the row.
    if (!DB_GetFileInfo(FileId('1'), &file) || !WaitForDatabaseIdle() || file.Name.GetValue() != "1"
        || file.OwnerClientGUID.GetValue() != kOwn)
        return "a reply changed a file of A's";
    return "";
}

} // namespace peer_exchange_fuzz_bodies

std::string FuzzPeerRequest(const std::uint8_t* data, std::size_t size)
{
    using namespace peer_exchange_fuzz_bodies;
    Profile* const profile = &TheProfile();
    if (!profile->ready)
        return "no profile: " + profile->fault;
    if (size == 0)
        return "";
    // The two lowest bits give the signature level, the next two the sender. A first byte of 0x05
    // is 0101 in binary: level 1 and sender 1, which is kC.
    const int level = data[0] & 3;
    static const std::string* const kSenders[] = {&kB, &kC, &kStranger, &kOwn};
    const std::string& sender = *kSenders[(data[0] >> 2) & 3];
    std::unique_ptr<ccm::message> sent = Read<ccm::message>({reinterpret_cast<const char*>(data + 1), size - 1});
    // Input that is no request tests nothing here, so it passes without a finding.
    if (!sent || !sent->request)
        return "";
    ccm::message reply;
    (void)profile->requestHost.Take();
    // The call list was emptied just before, so what Take returns below was caused by this
    // request.
    DispatchPeerRequest(profile->requestHost, sender.c_str(), sent.get(), &reply, level);
    // Level 3 stands for a failed signature. Such a request may still cause harmless calls like
    // "poll"; what it must not cause is a call that carries the "changes: " prefix.
    if (level == 3)
        for (const std::string& call : profile->requestHost.Take())
            if (call.starts_with("changes: "))
                return "a request whose signature failed made a change: " + call;
    std::string written;
    SaveXmlToString(reply, written);
    // The reply is checked in its written form, which is what a peer would receive.
    if (std::string fault = CheckDocument<ccm::message>(written); !fault.empty())
        return "the reply: " + fault;
    // Without a response nothing was disclosed, so the access checks below have nothing to look
    // at.
    if (!reply.response)
        return "";
    if (const auto* list = reply.response->Get<ccm::GetAlbumInfoListResponse>())
        if (std::string fault = CheckAlbums(list->AlbumInfos, sender, level); !fault.empty())
            return fault;
    // An empty file list passes even for a private album, since it tells the sender nothing about
    // its files.
    if (const auto* files = reply.response->Get<ccm::GetAlbumFileInfoListResponse>())
        if (!files->FileInfos.empty() && !MaySee(files->AlbumGUID, sender, level))
            return "the files of a private album reached a sender it does not grant";
    return "";
}

std::string FuzzClientResponse(const std::uint8_t* data, std::size_t size)
{
    using namespace peer_exchange_fuzz_bodies;
    Profile* const profile = &TheProfile();
    if (!profile->ready)
        return "no profile: " + profile->fault;
    // Two bytes steer this check, so shorter input has no room for them.
    if (size < 2)
        return "";
    static const std::string* const kPeers[] = {&kB, &kStranger, &kOwn, &kOther};
    const std::string& peer = *kPeers[data[0] & 3];
    // Bits 0 and 1 choose the peer, bit 2 the signature result and bit 3 the result code. A first
    // byte of 0x06 gives peer 2, which is kOwn, signature 1 and code 0.
    const int signature = (data[0] & 4) != 0 ? 1 : 0;
    const int code = (data[0] & 8) != 0 ? 1 : 0;
    std::unique_ptr<ccm::message> reply = Read<ccm::message>({reinterpret_cast<const char*>(data + 2), size - 2});
    if (!reply)
        return "";
    ccm::message sent;
    sent.request = std::make_unique<ccm::request>();
    // Two of these albums are not B's, so a reply may concern an album that the answering peer has
    // no say over.
    static const std::string* const kAsked[] = {&kBAlbum, &kPub, &kOtherAlbum};
    // A remainder of 0 asks for the album list, and 1 to 3 ask for the files of one album, shifted
    // down by one to index kAsked. A second byte of 5 leaves 1 and so picks kBAlbum.
    if (data[1] % 4 == 0)
        sent.request->Add<ccm::GetAlbumInfoList>().GetHierarchy = true;
    else
        sent.request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = *kAsked[data[1] % 4 - 1];
    // The order of the arguments matters: code, peer, the request sent and, on success, the reply
    // and its signature result. The messages go in as addresses, so sent and reply have to live
    // until ProcessReply has returned.
    ArgList args;
    args.AddValue(code);
    args.AddValue(peer.c_str());
    args.AddValue(static_cast<const ccm::message*>(&sent));
    // A code other than 0 means that the exchange failed, and then there is no reply to pass on,
    // even though the input held one.
    if (code == 0) {
        args.AddValue(static_cast<const ccm::message*>(reply.get()));
        args.AddValue(signature);
    }
    profile->clientReplies.ProcessReply(args);
    // Whatever the reply said, A's own rows and those of the other member have to be as Profile
    // stored them.
    return Untouched();
}

std::string FuzzServerResponse(const std::uint8_t* data, std::size_t size)
{
    using namespace peer_exchange_fuzz_bodies;
    Profile* const profile = &TheProfile();
    if (!profile->ready)
        return "no profile: " + profile->fault;
    if (size == 0)
        return "";
    std::unique_ptr<csm::message> reply = Read<csm::message>({reinterpret_cast<const char*>(data + 1), size - 1});
    if (!reply || !reply->response)
        return "";
    csm::request sent;
    // The remainder picks the request that the reply is said to answer; 10 leaves 4, a login. With
    // 5 the request stays empty. The reply need not fit the request, so mismatched pairs are tried
    // too.
    switch (data[0] % 6) {
    case 0:
        sent.Add<csm::ClaimCoupon>().Coupon = std::string(32, '5');
        break;
    case 1:
        sent.Add<csm::GetPeerProfile>().PeerGUID = kB;
        break;
    case 2:
        sent.Add<csm::GetPeerAvatarList>().PeerGUID = kB;
        break;
    case 3:
        sent.Add<csm::UpdateNetworkIdentity>().Alias = "A";
        break;
    case 4:
        sent.Add<csm::ClientLogin>().Username = "a";
        break;
    default:
        break;
    }
    (void)profile->identities->Take();
    // The handler has to cope with whatever a server sends, so an exception that leaves it is
    // reported as a finding.
    try {
        profile->serverReplies.HandleResponse(&sent, reply->response.get(), 0);
    } catch (const std::exception& e) {
        return std::string("a server reply threw: ") + e.what();
    }
    // The list was emptied before the reply was handled, so these IDs come from this reply. Each
    // has to be a well-formed client ID, since it becomes the key of a stored identity.
    for (const std::string& peer : profile->identities->Take())
        if (!IsPeerClientId(peer))
            return "a peer identity was stored under a key that is no client id";
    return "";
}

void EndPeerExchangeChecks()
{
    using namespace peer_exchange_fuzz_bodies;
    // The exchange hands the profile to the first call; a second one, such as the exit handler
    // after an explicit call, finds null and skips the steps that need it.
    Profile* const profile = g_profile.exchange(nullptr);
    if (profile) {
        // The reply handler was started with the core, so it stops before the core shuts down.
        profile->serverReplies.Stop();
        // A check called after this point reports that there is no profile instead of using the
        // stopped handlers.
        profile->ready = false;
    }
    (void)VadroNetCore::Shutdown();
    // The databases stay open for the rest of the process; their files go
    // with the folder all the same.
    if (profile && !profile->home.empty()) {
        // The overload with an error code does not throw for file system errors, which matters
        // because an exception leaving an exit handler would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(profile->home, ignored);
    }
}

