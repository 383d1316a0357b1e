/*
 * Turns the replies of contacts' clients into database rows, live objects and host notifications.
 * A reply comes through the handler's queue or straight through ProcessReply, is sorted into
 * failure, bad signature or response, and a response goes to the branch for its type. Album lists
 * are stored in one database call and then mirrored to the live collection; for album contents,
 * new live objects are made while the rows are written. Both paths first look up the peer's
 * contact and drop the answer when there is none, since the ownership checks compare with that
 * contact's user GUID.
 */
#include "netcore/requests/ClientResponseHandler.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/FindOrCreateCollection.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/PPL_Result.h"
#include "core/threads/PPL_Thread.h"
#include "core/live/RefCounted.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/AlbumTreeCmds.h"
#include "database/albums/AlbumCmds.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FileObjectMaker.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LiveFileObject.h"
#include "database/albums/MassAlbumUpdateFrontEnd.h"
#include "database/tables/Tables.h"
#include "netcore/requests/AlbumChangeNotices.h"
#include "netcore/requests/ContactAlbumTreeCache.h"
#include "netcore/requests/IClientResponseHost.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "database/tables/ContactFlags.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// Ids that tell the queue's two kinds of entry apart: a reply announced by the event, and the
// order to end the thread.
constexpr std::uint32_t kDeliveryMessage = 1;
constexpr std::uint32_t kQuitMessage = 2;

// Set near the end of Start and cleared by Stop, so whoever finds a handler here finds one whose
// event already exists.
std::atomic<CClientResponseHandler*> s_current{nullptr};

// A key that a peer sent: its first 32 characters in upper case, as GUID
// texts are stored; empty when they are no GUID text.
std::string PeerKey(const std::string& text)
{
    // Cutting first means that a GUID with text after it gives the same key as the bare GUID.
    // Callers skip an entry whose key comes back empty.
    std::string key = text.substr(0, GuidKey::kLength);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return IsValidGuidString(key) ? key : std::string();
}

// What the handler needs of the peer's contact record, read once.
struct PeerOwner {
    std::string userGuid;
    std::string machineGuid;
};

// Fails when the peer has no contact record or the record's user GUID is empty. The second case
// matters because IsPeersAlbumRow compares with this GUID: an empty one would match non-local rows
// that have no owner.
bool FindPeerOwner(const std::string& peerId, PeerOwner& owner)
{
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(FindContactObject(peerId.c_str()));
    const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
    const CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;
    if (!record || record->UserGUID.GetValue().empty())
        return false;
    owner.userGuid = record->UserGUID.GetValue();
    owner.machineGuid = record->MachineGUID.GetValue();
    return true;
}

// A stored album row belongs to the peer when it is no album of this client
// and names the peer as its owner.
bool IsPeersAlbumRow(const CT_AlbumInfo& row, const PeerOwner& owner)
{
    return !row.AlbumIsLocal.IsSet() && row.AlbumUserGUID.GetValue() == owner.userGuid;
}

// The reference from the lookup passes to the caller, who puts it in a CLiveObjectPtr with Attach.
// An object of another type is released here, as the caller never sees it. Null covers a missing
// collection, an unknown key and a wrong type alike.
CLiveAlbumObject* FindRemoteAlbum(CBaseCollection* remote, const std::string& key)
{
    CLiveObject* object = nullptr;
    if (!remote || !remote->GetObjectByKey(key.c_str(), &object))
        return nullptr;
    if (auto* album = dynamic_cast<CLiveAlbumObject*>(object))
        return album;
    object->Release();
    return nullptr;
}

// Accepts a null response, one without an ACK and an ACK without errors, and gives null for each,
// so callers need no checks of their own.
const csm::Error* FirstError(const ccm::response* response)
{
    const ccm::ACK* ack = response ? response->Get<ccm::ACK>() : nullptr;
    return ack && !ack->Errors.empty() ? ack->Errors.front().get() : nullptr;
}

// One album of a peer's list as it was stored: the record written and what
// changed against what this client knew of it.
struct StoredAlbum {
    std::string key;
    // Passes to the live object when the album is new to the live collection, and is null from
    // then on.
    std::unique_ptr<CT_AlbumInfo> record;
    // The listed date differs from the known one; an album new to this client is compared with an
    // empty date.
    bool modified = false;
    // The rating differs; this alone leaves the read status flag as it was.
    bool rated = false;
};

// A peer's whole album list, stored by one database command in one
// transaction, so that no reader sees it half written.
struct StoredAlbumList {
    std::vector<StoredAlbum> albums;
    // The only place that keeps the nesting: new rows are all added under the root.
    AlbumTree tree;
    std::vector<std::string> gone; // the peer's stored albums its list no longer holds
};

// Runs on the database thread. What this client already holds of the peer's
// albums (the live records, copied beforehand) is the base of each record;
// a stored row overrides it.
class AlbumListStore {
public:
    // Keeps references, so the owner and the map must outlive the store.
    AlbumListStore(CLiveDB& database, const PeerOwner& owner,
                   const std::map<std::string, std::unique_ptr<CT_AlbumInfo>>& known)
        : m_database(database), m_owner(owner), m_known(known)
    {
    }

    // Prune relies on the keys that StoreTree gathers, so it has to run second. An empty list
    // gathers none, and the peer's stored albums then all count as gone.
    StoredAlbumList Store(const std::vector<std::unique_ptr<ccm::AlbumInfo>>& infos)
    {
        StoredAlbumList list;
        StoreTree(infos, list, list.tree, 1);
        Prune(list);
        return list;
    }

private:
    // Stores one level of the list and recurses for the sub-albums. The top level is depth 1, so
    // levels 1 to kMaxDepth are stored and anything nested deeper is cut off, which bounds the
    // recursion on a peer's data. A parent lands in list.albums before its sub-albums.
    void StoreTree(const std::vector<std::unique_ptr<ccm::AlbumInfo>>& infos, StoredAlbumList& list,
                   AlbumTree& tree, int depth)
    {
        if (depth > ccm::AlbumInfo::kMaxDepth)
            return;
        for (const auto& info : infos) {
            if (!info)
                continue;
            std::optional<StoredAlbum> stored = StoreAlbum(*info);
            if (!stored)
                continue; // nor its sub-albums: they hang below a row that is not the peer's
            // The key is copied before the album is moved into the list. The node joins the tree
            // only after the recursion, which fills its children through a reference to this
            // local.
            AlbumTreeNode node{stored->key.substr(0, GuidKey::kLength), {}};
            list.albums.push_back(std::move(*stored));
            StoreTree(info->AlbumInfos, list, node.children, depth + 1);
            tree.push_back(std::move(node));
        }
    }

    // Builds the record in layers: the live copy or the defaults, then the stored row, then the
    // listed values. Returns nothing, and writes nothing, when the key is no GUID, the row cannot
    // be read or the row is not the peer's.
    std::optional<StoredAlbum> StoreAlbum(const ccm::AlbumInfo& info)
    {
        StoredAlbum stored;
        stored.key = PeerKey(info.AlbumGUID);
        if (stored.key.empty())
            return std::nullopt;
        CT_AlbumInfo row;
        if (!CGetAlbumInfoFromAlbumGuidCmd(stored.key, &row).Execute(m_database))
            return std::nullopt;
        // The command can succeed without finding an album; the row's key is then still empty.
        const bool rowExists = !row.AlbumGUID.GetValue().empty();
        if (rowExists && !IsPeersAlbumRow(row, m_owner))
            return std::nullopt;

        auto record = std::make_unique<CT_AlbumInfo>();
        if (const auto known = m_known.find(stored.key); known != m_known.end()) {
            (void)known->second->CopyTo(*record);
        } else {
            // A first-seen album is marked as not local, since IsPeersAlbumRow refuses rows with
            // that flag set.
            record->AlbumIsLocal.Set(false);
            record->AlbumReadStatusFlag.SetValue("0001");
        }
        if (rowExists)
            (void)row.CopyTo(*record);

        // Compared before the setters below overwrite the old values. With a stored rating of 3, a
        // listed 4 and equal dates, modified is false and rated is true: the row is updated but
        // the read status flag stays.
        stored.modified = record->AlbumLastUpdateDate.GetValue() != info.ModifiedDate;
        stored.rated = record->AlbumRatingFlag.GetValue() != info.Rating;
        if (stored.modified)
            record->AlbumReadStatusFlag.SetValue("0001");
        record->AlbumUserGUID.SetValue(m_owner.userGuid);
        record->AlbumMachineGUID.SetValue(m_owner.machineGuid);
        record->AlbumGUID.SetValue(stored.key);
        record->AlbumName.SetValue(info.Name);
        record->AlbumDescription.SetValue(info.Description);
        record->AlbumTypeFlag.SetValue(info.Type);
        record->AlbumRatingFlag.SetValue(info.Rating);
        record->AlbumLastUpdateDate.SetValue(info.ModifiedDate);

        // A new row is added whatever the two flags say; an existing row whose date and rating
        // both match is not written.
        if (!rowExists)
            (void)CAddAlbumInfoCmd(record.get(), kAlbumRootGuid).Execute(m_database);
        else if (stored.modified || stored.rated) // a new rating alone must reach the row too
            (void)CUpdateAlbumInfoCmd(record.get()).Execute(m_database);
        // Noted for Prune, which deletes the peer's rows whose keys are missing from this set.
        m_seen.insert(stored.key);
        stored.record = std::move(record);
        return stored;
    }

    // Deletes the peer's stored albums that the list did not name: with A, B and C stored and A
    // and C listed, B goes. A failed fetch leaves gone empty, so the live collection loses nothing
    // either.
    void Prune(StoredAlbumList& list)
    {
        const std::unique_ptr<CSelfManagedCollection> stored(CSelfManagedCollection::Create("PeerAlbums"));
        if (!CFetchAlbumsCmd(m_owner.userGuid, m_owner.machineGuid, stored.get()).Execute(m_database))
            return;
        std::vector<CLiveObject*> objects;
        stored->GetObjects(objects);
        for (CLiveObject* object : objects) {
            const auto* album = dynamic_cast<CLiveAlbumObject*>(object);
            const CT_AlbumInfo* row = album ? album->GetTableRecord() : nullptr;
            // The owner is checked again on each fetched row, so a local album or another member's
            // stays out of the deletion.
            if (row && IsPeersAlbumRow(*row, m_owner) && !m_seen.contains(row->AlbumGUID.GetValue()))
                list.gone.push_back(row->AlbumGUID.GetValue());
        }
        // The keys in gone are copies, so the objects can be let go before the deletes.
        ReleaseLiveObjects(objects);
        const CT_APermit permits;
        for (const std::string& key : list.gone) {
            // An album's permits go only once the album itself was deleted. The blank permit
            // record just names the table and the column to match.
            if (CDeleteAlbumCmd(key).Execute(m_database))
                (void)DB_DeleteRecordsNow(m_database, &permits, &permits.AlbumGUID, key);
        }
    }

    CLiveDB& m_database;
    const PeerOwner& m_owner;
    const std::map<std::string, std::unique_ptr<CT_AlbumInfo>>& m_known;
    std::set<std::string, GuidKeyLess> m_seen;
};

// Copies of the live records this client holds of the albums a list names.
void CollectKnownAlbums(CBaseCollection* remote, const std::vector<std::unique_ptr<ccm::AlbumInfo>>& infos,
                        int depth, std::map<std::string, std::unique_ptr<CT_AlbumInfo>>& known)
{
    // The same depth limit as in StoreTree, as deeper albums are not stored. Without a live
    // collection the map stays empty and the stored rows alone serve as the base.
    if (!remote || depth > ccm::AlbumInfo::kMaxDepth)
        return;
    for (const auto& info : infos) {
        if (!info)
            continue;
        const std::string key = PeerKey(info->AlbumGUID);
        CLiveObjectPtr<CLiveAlbumObject> existing;
        // An invalid key gives null here, yet its sub-albums are still visited. A copy of an album
        // that StoreTree passes over is simply never looked up.
        existing.Attach(key.empty() ? nullptr : FindRemoteAlbum(remote, key));
        if (const CT_AlbumInfo* record = existing ? existing->GetTableRecord() : nullptr) {
            auto copy = std::make_unique<CT_AlbumInfo>();
            (void)record->CopyTo(*copy);
            // When a list names an album twice, emplace keeps the first copy; both come from the
            // same live record.
            known.emplace(key, std::move(copy));
        }
        CollectKnownAlbums(remote, info->AlbumInfos, depth + 1, known);
    }
}

// Used for live records and database rows alike, so that both get the same values. The optional
// decode and media fields keep what the record held when the peer leaves them out, so the caller
// decides whether to clear them first.
void WriteFileRecord(CT_FileInfo& record, const ccm::FileInfo& info, const std::string& key,
                     const std::string& peerId, const PeerOwner& owner)
{
    record.FileGUID.SetValue(key);
    record.PathGUID.SetValue(kAlbumRootGuid);
    record.OwnerClientGUID.SetValue(peerId);
    record.OwnerMachineGUID.SetValue(owner.machineGuid);
    record.Name.SetValue(info.Name);
    record.Size.SetValue(info.Size);
    record.Date.SetValue(info.DateTime);
    record.Type.SetValue(info.Type);
    record.ResX.SetValue(info.ResX);
    record.ResY.SetValue(info.ResY);
    record.ContentTypeFlag.SetValue(info.ContentTypeFlag);
    record.Description.SetValue(info.Description);
    record.Rotation.SetValue(info.Rotation);
    if (info.DecodeState)
        record.DecodeState.SetValue(*info.DecodeState);
    if (info.MediaDuration)
        record.MediaDuration.SetValue(*info.MediaDuration);
    if (info.MediaBitrate)
        record.MediaBitrate.SetValue(*info.MediaBitrate);
    record.IsLocalFile.Set(false);
    // A listing that does not mention downloading counts as allowing it.
    record.CanDownload.Set(info.CanDownload.value_or(true));
}

// Removes the files that the listing no longer names from the database album and the live
// collection. It sorts seen, hence the parameter by value. With A, B and C stored and C, A, A
// listed, only B is removed. When the stored keys cannot be read, nothing is removed.
void PruneRemoteFiles(const std::string& albumId, std::vector<std::string> seen, CLiveCollection& files)
{
    std::vector<std::string> stored;
    if (!DB_GetAlbumFileGuids(albumId, &stored, false))
        return;
    // Two sorted lists and their difference: no node per file of the album.
    std::vector<std::string> gone;
    // set_difference needs both inputs sorted by the same order it compares with, so one
    // comparator serves all three calls.
    const auto differ = [&stored, &seen, &gone](auto less) {
        std::sort(stored.begin(), stored.end(), less);
        std::sort(seen.begin(), seen.end(), less);
        std::set_difference(stored.begin(), stored.end(), seen.begin(), seen.end(), std::back_inserter(gone), less);
    };
    // The listing's keys are GUID texts in upper case; while the stored ones
    // are too, their byte order is the live keys' order, and far cheaper.
    if (std::all_of(stored.begin(), stored.end(), IsValidGuidString))
        differ(std::less<>{});
    else
        differ(GuidKeyLess{});
    for (const std::string& key : gone) {
        (void)DB_RemoveFileFromAlbum(key, albumId);
        (void)files.RemoveByKey(key.c_str());
    }
}

} // namespace

CClientResponseHandler::CClientResponseHandler(IClientResponseHost& host) : m_host(host) {}

CClientResponseHandler::~CClientResponseHandler()
{
    // The thread must have ended before the event is released, as ThreadProc takes its replies
    // from that event.
    Stop();
    if (CLiveEvent* const event = m_pEvResult.exchange(nullptr))
        static_cast<RefCountImpl<CLiveEvent>*>(event)->Release();
}

int CClientResponseHandler::Start()
{
    if (m_running)
        return 1;
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (!made)
        return 0;
    // There is a previous event when the handler is started again after a Stop, which leaves the
    // event in place.
    if (CLiveEvent* const previous = m_pEvResult.exchange(made))
        static_cast<RefCountImpl<CLiveEvent>*>(previous)->Release();
    (void)made->SubscribeQueue(&m_queue, kDeliveryMessage);
    m_thread = std::thread([this] { ThreadProc(); });
    m_running = true;
    // Published after the event has its queue and the thread runs, so a request made with the
    // event found through s_current has somewhere to deliver its reply.
    s_current = this;
    return 1;
}

void CClientResponseHandler::Stop()
{
    // The exchange lets a single caller do the teardown, so the destructor's call after an earlier
    // Stop does not join twice.
    if (!m_running.exchange(false))
        return;
    // Cleared only while it still names this handler; another one started since keeps its place.
    CClientResponseHandler* expected = this;
    s_current.compare_exchange_strong(expected, nullptr);
    (void)m_pEvResult.load()->UnsubscribeQueue(&m_queue);
    // The thread may be waiting without a time limit, and this entry wakes it so that the join can
    // finish.
    m_queue.PostEmpty(kQuitMessage);
    m_thread.join();
}

// A delivery does not carry the reply itself, only the event and an id with which PopArgs fetches
// the reply's list. Entries queued behind the quit message are not processed.
void CClientResponseHandler::ThreadProc()
{
    PPL_SetThreadName("ClientResponseHandler");
    for (;;) {
        std::uint32_t message = 0;
        ArgList delivery;
        if (m_queue.Wait(&message, &delivery, PPL_INFINITE) == 0)
            continue;
        if (message == kQuitMessage) {
            // The break skips the release at the end of the loop, so the quit entry is released
            // here.
            delivery.Release();
            break;
        }
        if (message == kDeliveryMessage) {
            auto* const event = delivery.Get<CLiveEvent*>(0);
            // Null when the event has no reply under this id; a list that does come back is this
            // thread's to release.
            if (ArgList* const args = event->PopArgs(delivery.Get<std::uint32_t>(1))) {
                ProcessReply(*args);
                args->Release();
            }
        }
        delivery.Release();
    }
}

// Checks the result code first, then the signature state, and only then looks into the response,
// so a reply with a bad signature changes no album or contact here. The reply and signature
// entries are read only when the list is long enough to hold them.
void CClientResponseHandler::ProcessReply(const ArgList& args)
{
    if (args.size() < 3)
        return;
    const int code = args.Get<std::int32_t>(0);
    const char* const peerText = args.Get<const char*>(1);
    // A null peer id becomes an empty string, and longer text is cut to the length of a GUID.
    const std::string peerId = peerText ? std::string(peerText).substr(0, GuidKey::kLength) : std::string();
    const auto* const sent = args.Get<const ccm::message*>(2);
    const ccm::request* const request = sent ? sent->request.get() : nullptr;
    if (code != 0) {
        ReportFailure(code, peerId, request, nullptr);
        return;
    }
    const auto* const reply = args.size() > 3 ? args.Get<const ccm::message*>(3) : nullptr;
    // A signature that does not verify: the answer may be forged, or the key
    // we hold for the peer is old. Ask the server for its identity again.
    if (args.size() > 4 && args.Get<std::int32_t>(4) == 1) {
        m_host.RequestPeerNetworkIdentity(peerId);
        return;
    }
    if (reply && reply->response) {
        DispatchResponse(peerId, request, *reply->response);
        return;
    }
    ReportFailure(0, peerId, request, nullptr);
    m_host.Log("Invalid response received from client!\n");
}

// Acts on the first type found, in the order below. Chat invite and profile answers need no
// action, and a type without a branch is dropped silently.
void CClientResponseHandler::DispatchResponse(const std::string& peerId, const ccm::request* request,
                                              const ccm::response& response)
{
    if (response.Get<ccm::SendChatInviteResponse>())
        return;
    if (response.Get<ccm::GetAlbumInfoListResponse>()) {
        Process_GetAlbumInfoListResponse(peerId, response);
    } else if (response.Get<ccm::GetAlbumFileInfoListResponse>()) {
        Process_GetAlbumFileInfoListResponse(peerId, request, response);
    } else if (response.Get<ccm::ProfileChangeNotifyResponse>()) {
        return;
    } else if (const auto* type = response.Get<ccm::InformPeerTypeResponse>()) {
        Process_InformPeerTypeResponse(peerId, type->HasPrivateAccess);
    } else if (const auto* status = response.Get<ccm::GetOnlineStatusResponse>()) {
        m_host.SetContactStatus(peerId, status->StatusCode);
    } else if (response.Get<ccm::ACK>()) {
        Process_ACK(peerId, request, response);
    }
}

// Handles only an ACK with code 1 that carries an error; other ACKs are ignored.
void CClientResponseHandler::Process_ACK(const std::string& peerId, const ccm::request* request,
                                         const ccm::response& response)
{
    const ccm::ACK* const ack = response.Get<ccm::ACK>();
    const csm::Error* const error = FirstError(&response);
    if (!ack || ack->ACKCode != 1 || !error)
        return;
    if (error->ErrorCode == 1003) {
        m_host.Log("Client: " + m_host.GetContactDisplayName(peerId) + " is not connected to routing server.\n");
    } else {
        std::string line = "Client (" + peerId + ") FAULT Error:\n  " + std::to_string(error->ErrorCode);
        if (error->ErrorDescription && !error->ErrorDescription->empty())
            line += ": " + *error->ErrorDescription + "\n";
        m_host.Log(line + "\n");
    }
    // The response goes along, so ReportFailure logs the error code too and marks the album when a
    // contents request failed.
    ReportFailure(0, peerId, request, &response);
}

// Logs only for code 0 with an error in the response, so callers that pass a null response get no
// log line. The album to mark comes from this client's own request, not from the peer's answer; a
// null request or one of another type marks nothing.
void CClientResponseHandler::ReportFailure(int code, const std::string& peerId, const ccm::request* request,
                                           const ccm::response* response)
{
    if (code == 0) {
        if (const csm::Error* error = FirstError(response))
            m_host.Log("Client: " + m_host.GetContactDisplayName(peerId)
                       + " - returned code: " + std::to_string(error->ErrorCode) + "\n");
    }
    if (const auto* files = request ? request->Get<ccm::GetAlbumFileInfoList>() : nullptr)
        m_host.SetCollectionMessage(files->AlbumGUID.substr(0, GuidKey::kLength), IDS_ALBUM_CONTENTS_ERROR);
}

void CClientResponseHandler::Process_InformPeerTypeResponse(const std::string& peerId, bool hasPrivateAccess)
{
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(FindContactObject(peerId.c_str()));
    auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
    CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;
    if (!record)
        return;
    const std::string stored = record->ThemToMeTypeFlag.GetValue();
    // The answer can only switch a contact between these two relations; a contact in another state
    // keeps it, whatever the peer says.
    if (stored != kContactRelationPrivate && stored != kContactRelationConfirmed)
        return;
    const char* const type = hasPrivateAccess ? kContactRelationPrivate : kContactRelationConfirmed;
    // An answer that confirms the stored relation ends here, without a write or a new album
    // request.
    if (stored == type)
        return;
    record->ThemToMeTypeFlag.SetValue(type);
    if (CBaseCollection* contacts = ContactCollection.load())
        (void)contacts->NotifyChanged(record->UserGUID.GetValue().c_str());
    (void)DB_UpdateContactInfoNow(record);
    // The peer may list other albums under the new relation, so they are asked for again; the
    // answer returns through this handler's event.
    m_host.AskForAlbums(peerId, m_pEvResult.load());
}

// Works in two stages: the store writes the list and reports what changed, then this thread
// carries the changes into the live collection, the tree cache and the host. When the store gives
// no result, nothing live is touched.
void CClientResponseHandler::Process_GetAlbumInfoListResponse(const std::string& peerId,
                                                              const ccm::response& response)
{
    PeerOwner owner;
    if (!FindPeerOwner(peerId, owner))
        return;
    const auto& infos = response.Get<ccm::GetAlbumInfoListResponse>()->AlbumInfos;
    CBaseCollection* const remote = RemoteAlbumCollection.load();
    std::map<std::string, std::unique_ptr<CT_AlbumInfo>> known;
    CollectKnownAlbums(remote, infos, 1, known);
    // The lambda refers to locals of this method, which stay in place because DB_Call hands back
    // the store's result before the method goes on.
    std::optional<StoredAlbumList> list = DB_Call([&owner, &known, &infos](CLiveDB& database) {
        return AlbumListStore(database, owner, known).Store(infos);
    });
    if (!list)
        return;

    // A list that answers the contact's notice of a change: every album it
    // names may have changed, whatever its stamp says.
    const bool announced = GetAlbumChangeNotices().Take(peerId);
    // Notifications are off while the batch is applied; at the end they are turned on again,
    // followed by one NotifyLoaded.
    if (remote)
        remote->SetNotify(false);
    bool changed = false;
    for (StoredAlbum& album : list->albums) {
        CLiveObjectPtr<CLiveAlbumObject> existing;
        existing.Attach(FindRemoteAlbum(remote, album.key));
        if (CT_AlbumInfo* record = existing ? existing->GetTableRecord() : nullptr) {
            (void)album.record->CopyTo(*record);
            // The tree handed to the cache holds only keys and nesting, so a new rating has to be
            // passed on separately.
            changed = changed || album.rated;
            if (album.modified)
                (void)remote->NotifyChanged(album.key.c_str());
        } else if (remote) {
            // The live object takes over the record; after this only the album's key and flags are
            // used.
            auto* object = new CLiveAlbumObject(album.key.c_str());
            object->AttachRecord(album.record.release());
            remote->AddObject(object);
        }
        if (album.modified || announced)
            m_host.FireRemoteAlbumUpdate(album.key);
    }
    if (GetContactAlbumTreeCache().Update(peerId, std::move(list->tree), changed))
        m_host.FireContactAlbumTreeChange(peerId);
    if (remote) {
        // The store has already dealt with the rows; this brings the live collection in line
        // before notifications are turned on again.
        for (const std::string& key : list->gone)
            (void)remote->RemoveByKey(key.c_str());
        remote->SetNotify(true);
        remote->NotifyLoaded();
    }
}

// Checks that the list answers the request and that the album is the peer's, splits the files into
// known and new ones, writes the rows while the new live objects are made, stores the read status,
// and last removes files no longer listed.
void CClientResponseHandler::Process_GetAlbumFileInfoListResponse(const std::string& peerId,
                                                                  const ccm::request* request,
                                                                  const ccm::response& response)
{
    // The album is the one this client asked for; a list naming another
    // album, or answering no such request, is ignored.
    const auto* asked = request ? request->Get<ccm::GetAlbumFileInfoList>() : nullptr;
    const auto& list = *response.Get<ccm::GetAlbumFileInfoListResponse>();
    const std::string albumId = asked ? PeerKey(asked->AlbumGUID) : std::string();
    if (albumId.empty() || PeerKey(list.AlbumGUID) != albumId)
        return;
    PeerOwner owner;
    if (!FindPeerOwner(peerId, owner))
        return;
    CT_AlbumInfo row;
    CGetAlbumInfoFromAlbumGuidCmd readRow(albumId, &row);
    // An album that is not stored, is this client's own or belongs to another member ends the
    // reply here, before a collection is opened or a row written.
    if (!RunDbCommandNow(readRow) || row.AlbumGUID.GetValue().empty() || !IsPeersAlbumRow(row, owner))
        return;

    int found = 0;
    CLiveCollection* const files = FindOrCreateCollection(albumId.c_str(), &found);
    // A collection made for this reply (found is 0) is deleted on return; one that already existed
    // is left to its owner.
    const std::unique_ptr<CLiveCollection> ownedFiles(found ? nullptr : files);
    auto* const filesBase = dynamic_cast<CBaseCollection*>(files);
    files->SetNotify(false);

    IFileObjectMaker* const maker = GetFileObjectMaker();
    std::vector<std::string> seen;
    // Keeps the known live objects alive while work holds bare pointers to their records.
    std::vector<CLiveObjectPtr<CLiveObject>> held;
    std::vector<MassAlbumItem> work;
    // For each item, the listed file whose row the command writes itself
    // (null for a file whose live object's record it writes), with its key's
    // place in seen.
    std::vector<std::pair<const ccm::FileInfo*, std::size_t>> unheld;
    // The listed files new to the collection, with their keys' places: their
    // objects are made while the command writes their rows.
    std::vector<std::pair<const ccm::FileInfo*, std::size_t>> fresh;
    const std::size_t listed = list.FileInfos.size();
    // At most one entry per listed file goes into each of these vectors, so they do not reallocate
    // while being filled.
    seen.reserve(listed);
    work.reserve(listed);
    unheld.reserve(listed);
    for (const auto& info : list.FileInfos) {
        std::string peerKey = info ? PeerKey(info->FileGUID) : std::string();
        if (peerKey.empty())
            continue;
        // The place is kept because positions in seen and unheld can differ. With A, B and C
        // listed and B's live object lacking a file record, C is unheld[1] but its key is seen[2].
        const std::size_t place = seen.size();
        // Kept once, in the list of keys seen; valid until the next key.
        const std::string& key = seen.emplace_back(std::move(peerKey));
        CLiveObject* object = nullptr;
        CT_FileInfo* record = nullptr;
        if (files->GetObjectByKey(key.c_str(), &object)) {
            CLiveObjectPtr<CLiveObject> existing;
            existing.Attach(object);
            if (auto* file = dynamic_cast<CLiveFileObject*>(object))
                record = file->GetFileRecord();
            if (!record)
                continue;
            WriteFileRecord(*record, *info, key, peerId, owner);
            (void)files->NotifyChanged(key.c_str());
            held.push_back(std::move(existing));
        } else if (maker && filesBase) {
            // Without a maker or a base collection no live object is made, but the row is still
            // written.
            fresh.emplace_back(info.get(), place);
        }
        // Pushed together with work, so that an index into work finds the same file here.
        unheld.emplace_back(record ? nullptr : info.get(), place);
        work.emplace_back(record, info->TransformationGUID ? info->TransformationGUID->substr(0, GuidKey::kLength)
                                                           : std::string(kAlbumRootGuid));
    }
    // Runs on the database thread while this one makes the new objects.
    const auto fill = [&unheld, &seen, &peerId, &owner](std::size_t index, CT_FileInfo& record) {
        // The record holds the file before: the fields a listing may leave
        // out start empty, as in a new record.
        record.DecodeState.ClearValue();
        record.MediaDuration.ClearValue();
        record.MediaBitrate.ClearValue();
        const auto& [info, place] = unheld[index];
        WriteFileRecord(record, *info, seen[place], peerId, owner);
    };
    // The objects carry records of their own, written as the filler writes
    // the rows; the command reads neither them nor the collection's order.
    const auto makeObjects = [&fresh, &seen, maker, filesBase, &peerId, &owner] {
        // A file listed twice gets one object, in its first entry's place
        // with its last entry's values, as its row gets them.
        std::vector<std::size_t> byKey(fresh.size());
        // Positions in fresh, sorted by key. The stable sort keeps equal keys in listing order, so
        // a run starts with a file's first entry and ends with its last.
        std::iota(byKey.begin(), byKey.end(), std::size_t{0});
        std::stable_sort(byKey.begin(), byKey.end(), [&fresh, &seen](std::size_t a, std::size_t b) {
            return seen[fresh[a].second] < seen[fresh[b].second];
        });
        std::vector<const ccm::FileInfo*> values(fresh.size()); // null for a later entry
        for (std::size_t run = 0; run < byKey.size();) {
            std::size_t last = run;
            while (last + 1 < byKey.size() && seen[fresh[byKey[last + 1]].second] == seen[fresh[byKey[run]].second])
                ++last;
            // With A, B, A in fresh, byKey is 0, 2, 1. The run for A covers 0 and 2: values[0]
            // takes the second A's info and values[2] stays null. B fills values[1], so two
            // objects are made, A before B.
            values[byKey[run]] = fresh[byKey[last]].first;
            run = last + 1;
        }
        for (std::size_t index = 0; index < fresh.size(); ++index) {
            if (!values[index])
                continue;
            const std::string& key = seen[fresh[index].second];
            auto record = std::make_unique<CT_FileInfo>();
            WriteFileRecord(*record, *values[index], key, peerId, owner);
            (void)AddLiveObject(*filesBase, maker->MakeFileObject(key.c_str(), std::move(record)));
        }
    };
    if (filesBase) {
        // The two callbacks read seen, unheld and fresh during this call, so none of these may
        // change before it returns.
        DB_MassAlbumUpdate(work, albumId, filesBase, fill, makeObjects);
    } else {
        // A temporary collection takes the place of the missing base, so the rows are written all
        // the same.
        const std::unique_ptr<CSelfManagedCollection> scratch(CSelfManagedCollection::Create("PeerFiles"));
        DB_MassAlbumUpdate(work, albumId, scratch.get(), fill);
    }
    // The record pointers go first, then the references that kept the records alive.
    work.clear();
    held.clear();

    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(FindRemoteAlbum(RemoteAlbumCollection.load(), albumId));
    // Replaces the flag that StoreAlbum sets for a new or modified album, in the live record and
    // then in its row; skipped when the album is not in the live collection.
    if (CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr) {
        record->AlbumReadStatusFlag.SetValue("0002");
        CUpdateAlbumInfoCmd store(record);
        (void)RunDbCommandNow(store);
    }
    // Only now may the keys be moved out and sorted, as the callbacks found them by place.
    PruneRemoteFiles(albumId, std::move(seen), *files);
    files->SetNotify(true);
    files->NotifyLoaded();
    // An empty listing is a valid answer: the old files were pruned above and the album is shown
    // as empty. Otherwise the blank text replaces an earlier message, such as the one from
    // ReportFailure.
    m_host.SetCollectionMessage(albumId, list.FileInfos.empty() ? IDS_ALBUM_EMPTY : IDS_BLANK);
}

CLiveEvent* GetClientResponseEvent()
{
    // Read once, so a Stop between the test and the use cannot turn the pointer null.
    const CClientResponseHandler* const handler = s_current.load();
    return handler ? handler->GetResultEvent() : nullptr;
}

CClientResponseHandler* GetClientResponseHandler()
{
    return s_current.load();
}
