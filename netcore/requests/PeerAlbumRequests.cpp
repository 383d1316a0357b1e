/*
 * Answers peers' requests for this client's albums, file details, pictures and media streams. Each
 * handler looks up the sender's contact record, reads what that sender may have at the request's
 * access level, and builds the response with an ACK. For lists and pictures a refusal is added as
 * an error to that ACK, so the permitted items still go out; a media stream is refused as a whole.
 * Album lists come from a recursive walk over the own album tree, while file rights are read in
 * one database command per request. Pictures and streams leave through the host, apart from the
 * reply.
 */
#include "netcore/requests/PeerAlbumRequests.h"

#include "core/text/Guid.h"
#include "core/live/LiveObject.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/PeerAccessQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/peers/SenderContact.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/VNCResult.h"
#include "protocol/StreamDescriptor.h"
#include "database/tables/ContentType.h"
#include "protocol/PeerErrors.h"

#include <optional>
#include <set>
#include <utility>

namespace {

// Stands in for the transformation id when a picture request names none.
constexpr const char* kNoTransformation = "00000000000000000000000000000000";
// Own trees are walked to no further depth than peers may send them.
constexpr int kMaxAlbumDepth = ccm::AlbumInfo::kMaxDepth;

std::string First32(const std::string& text)
{
    return text.substr(0, GuidKey::kLength);
}

// The own album's object held for the walk; null when unknown.
CLiveObjectPtr<CLiveAlbumObject> FindOwnAlbum(const std::string& albumGuid)
{
    // The returned pointer holds the album, and a record taken from it may be used only as long as
    // that pointer lives.
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(GetLocalAlbumManager()->FindAlbum(albumGuid));
    return album;
}

const CT_AlbumInfo* VisibleRecord(const CLiveObjectPtr<CLiveAlbumObject>& album, const CT_ContactBaseInfo* contact,
                                  PeerAccessLevel level)
{
    // Null covers an unknown album, an object without a record and an album the contact may not
    // see; the walks treat the three alike.
    const CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr;
    return record && GetPeerAccessPolicy().CanSeeAlbum(contact, record, level) ? record : nullptr;
}

std::vector<std::string> ChildIds(const std::string& albumGuid)
{
    std::vector<std::string> children;
    (void)DB_GetChildAlbumGuids(albumGuid, &children); // a failed read lists no children
    return children;
}

std::vector<std::string> OwnTopLevelIds()
{
    std::vector<std::string> ids;
    GetLocalAlbumManager()->GetOwnAlbumGuids(ids);
    return ids;
}

void AppendVisibleAlbumFlat(const std::string& albumGuid, const CT_ContactBaseInfo* contact, PeerAccessLevel level,
                            std::vector<std::unique_ptr<ccm::AlbumInfo>>& out, std::set<std::string>& walked,
                            int depth)
{
    // The depth is tested first, so an album reached too deep is not marked and can still be
    // listed through a shorter path. A failed insert means the album was met before, which ends a
    // cycle such as A under B under A and lists a shared sub-album once.
    if (depth > kMaxAlbumDepth || !walked.insert(albumGuid).second)
        return;
    // Held in a local because `record` points into it until FillAlbumInfo has copied what it
    // needs.
    const CLiveObjectPtr<CLiveAlbumObject> album = FindOwnAlbum(albumGuid);
    const CT_AlbumInfo* record = VisibleRecord(album, contact, level);
    // A hidden album ends its branch: its children are not visited from here, even those the
    // contact could see by themselves.
    if (!record)
        return;
    out.push_back(std::make_unique<ccm::AlbumInfo>());
    FillAlbumInfo(*out.back(), *record);
    // Children follow their parent directly. If A holds B and C, and B holds D, the list reads A,
    // B, D, C.
    for (const std::string& child : ChildIds(albumGuid))
        AppendVisibleAlbumFlat(child, contact, level, out, walked, depth + 1);
}

std::unique_ptr<ccm::AlbumInfo> BuildVisibleAlbumNode(const std::string& albumGuid, const CT_ContactBaseInfo* contact,
                                                      PeerAccessLevel level, std::set<std::string>& walked,
                                                      int depth)
{
    // The same guard as in the flat walk; here null tells the caller to leave the album out of its
    // parent.
    if (depth > kMaxAlbumDepth || !walked.insert(albumGuid).second)
        return nullptr;
    const CLiveObjectPtr<CLiveAlbumObject> album = FindOwnAlbum(albumGuid);
    const CT_AlbumInfo* record = VisibleRecord(album, contact, level);
    if (!record)
        return nullptr;
    auto node = std::make_unique<ccm::AlbumInfo>();
    FillAlbumInfo(*node, *record);
    for (const std::string& child : ChildIds(albumGuid)) {
        // Only real nodes are appended, so AlbumInfos gets no null entries from hidden, repeated
        // or too deep albums.
        if (auto sub = BuildVisibleAlbumNode(child, contact, level, walked, depth + 1))
            node->AlbumInfos.push_back(std::move(sub));
    }
    return node;
}

// Audio and video are listed once they are ready for peers; nothing in
// state 4 ever is.
bool IsListed(const PeerAccessQuery::File& file)
{
    const int state = file.decodeState;
    if (state == 4)
        return false;
    const std::string& kind = file.contentTypeFlag;
    // In state 1 a picture is listed but a video is not; in state 2 or 3 both are. State 4 was
    // ruled out above for every kind.
    return (kind != kContentTypeAudio && kind != kContentTypeVideo) || state == 2 || state == 3;
}

void AddError(ccm::ACK& ack, int number, const std::string& context)
{
    csm::Error& error = ack.AddError();
    error.ErrorCode = number;
    error.ErrorContext = context;
}

// The request's signature as the core reported it, which the upload of a
// picture is told: the application turns it into the level again.
SignatureStatus ReportedSignature(PeerAccessLevel level)
{
    // Level 0 becomes SignatureValid and 3 SignatureInvalid; the levels between them, such as 1 or
    // 2, become SignatureUnknown.
    if (level == 0)
        return SignatureValid;
    return level == 3 ? SignatureInvalid : SignatureUnknown;
}

} // namespace

void ListAlbumsFlat(const CT_ContactBaseInfo* contact, PeerAccessLevel level,
                    std::vector<std::unique_ptr<ccm::AlbumInfo>>& out)
{
    // One set serves all top-level albums, so an album reachable from two of them appears once, at
    // its first place. The depth counts from 1.
    std::set<std::string> walked;
    for (const std::string& id : OwnTopLevelIds())
        AppendVisibleAlbumFlat(id, contact, level, out, walked, 1);
}

void ListAlbumsHierarchy(const CT_ContactBaseInfo* contact, PeerAccessLevel level,
                         std::vector<std::unique_ptr<ccm::AlbumInfo>>& out)
{
    // Shared over the top-level albums as in the flat list: a sub-album reachable from two of them
    // is placed under the first that reaches it.
    std::set<std::string> walked;
    for (const std::string& id : OwnTopLevelIds()) {
        if (auto node = BuildVisibleAlbumNode(id, contact, level, walked, 1))
            out.push_back(std::move(node));
    }
}

void Process_GetAlbumInfoList(IPeerRequestHost& /*host*/, const std::string& peerId, const ccm::message& request,
                              ccm::message& reply, PeerAccessLevel level)
{
    // Kept for the whole handler because the listing functions use the record it gives.
    const SenderContact sender(peerId);
    const auto* asked = request.request->Get<ccm::GetAlbumInfoList>();
    reply.response = std::make_unique<ccm::response>();
    auto& list = reply.response->Add<ccm::GetAlbumInfoListResponse>();
    // A request without GetHierarchy gets the flat list.
    if (asked->GetHierarchy.value_or(false))
        ListAlbumsHierarchy(sender.Record(), level, list.AlbumInfos);
    else
        ListAlbumsFlat(sender.Record(), level, list.AlbumInfos);
    ccm::AddSuccessAck(*reply.response);
}

void Process_GetAlbumFileInfoList(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                  ccm::message& reply, PeerAccessLevel level)
{
    const std::string albumGuid = request.request->Get<ccm::GetAlbumFileInfoList>()->AlbumGUID;
    reply.response = std::make_unique<ccm::response>();
    auto& list = reply.response->Add<ccm::GetAlbumFileInfoListResponse>();
    list.AlbumGUID = albumGuid;
    // Refers to the ACK inside `reply`, so errors added later go out with it. The early returns
    // below thus leave a complete response: the album GUID, no files and the error.
    ccm::ACK& ack = ccm::AddSuccessAck(*reply.response);

    // The album, its files and what the sender may have of each: one command.
    const SenderContact sender(peerId);
    const std::optional<PeerAccessQuery::Album> album = DB_ReadAlbumForPeer(albumGuid, sender.Guid(), true);
    // An album that could not be read or has no GUID is reported as unknown, with a different
    // error from the refusal below.
    if (!album || !album->record || album->record->AlbumGUID.GetValue().empty()) {
        AddError(ack, kPeerErrorUnknownAlbum, albumGuid);
        return;
    }
    if (!album->access.CanAccess(level)) {
        AddError(ack, kPeerErrorRefused, albumGuid);
        return;
    }
    // The album's pictures share one transformation: the file does not count.
    const std::string transformation =
        album->files.empty() ? std::string()
                             : host.GetAlbumTransformationGuid(album->files.front().fileGuid, albumGuid);
    // An upper bound, since files that are not ready for peers are skipped.
    list.FileInfos.reserve(album->files.size());
    for (const PeerAccessQuery::File& file : album->files) {
        if (!IsListed(file))
            continue;
        list.FileInfos.push_back(std::make_unique<ccm::FileInfo>());
        // Access to the album decides that a file is listed. The file's own download right only
        // sets what its entry says, so a file the sender may not download is still shown.
        FillFileInfo(*list.FileInfos.back(), file, file.access.CanDownload(level));
        list.FileInfos.back()->TransformationGUID = transformation;
    }
}

void Process_GetFileInfo(IPeerRequestHost& /*host*/, const std::string& peerId, const ccm::message& request,
                         ccm::message& reply, PeerAccessLevel level)
{
    const SenderContact sender(peerId);
    reply.response = std::make_unique<ccm::response>();
    auto& answer = reply.response->Add<ccm::GetFileInfoResponse>();
    ccm::ACK& ack = ccm::AddSuccessAck(*reply.response);
    const std::vector<std::string>& asked = request.request->Get<ccm::GetFileInfo>()->FileGUIDs;
    // Every file of the request in one command; none read when it could not run.
    const auto files = DB_ReadFilesForPeer(asked, sender.Guid()).value_or(std::vector<PeerAccessQuery::File>(asked.size()));
    // `files` runs parallel to `asked`, also when the read failed: the fallback has as many blank
    // entries, and each of those ends as a refusal.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const PeerAccessQuery::File& file = files[i];
        // An unknown file and a forbidden one get the same error, so the reply does not tell them
        // apart. If the second of three files is refused, the answer holds two FileInfos and one
        // error naming the second.
        if (!file.Known() || !file.access.CanAccess(level)) {
            AddError(ack, kPeerErrorRefused, asked[i]);
            continue;
        }
        answer.FileInfos.push_back(std::make_unique<ccm::FileInfo>());
        FillFileInfo(*answer.FileInfos.back(), file, file.access.CanDownload(level));
    }
}

void Process_RequestImage(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                          ccm::message& reply, PeerAccessLevel level)
{
    const SenderContact sender(peerId);
    reply.response = std::make_unique<ccm::response>();
    reply.response->Add<ccm::RequestImageResponse>();
    ccm::ACK& ack = ccm::AddSuccessAck(*reply.response);
    // Filled in step with `fileIds`, so one index serves both lists and the files read for them.
    // The pointers refer into the request, which outlives this call.
    std::vector<const ccm::RequestImageInfo*> infos;
    std::vector<std::string> fileIds;
    for (const auto& info : request.request->Get<ccm::RequestImage>()->RequestImageInfos) {
        if (!info)
            continue;
        infos.push_back(info.get());
        // Cut once here, so the database lookup, the error context and the picture item use the
        // same id.
        fileIds.push_back(First32(info->FileGUID));
    }
    const auto files =
        DB_ReadFilesForPeer(fileIds, sender.Guid()).value_or(std::vector<PeerAccessQuery::File>(fileIds.size()));
    // A refused picture is still answered, with its refusal instead of its
    // bytes, so that the sender's download ends at once.
    std::vector<ImageRequestItem> items;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const ccm::RequestImageInfo& info = *infos[i];
        items.push_back(ImageRequestItem{fileIds[i], First32(info.Token),
                                         info.TransformationGUID ? First32(*info.TransformationGUID)
                                                                 : std::string(kNoTransformation),
                                         info.ResX, info.ResY});
        // Set on every item, refused ones included, because the level itself is not passed to
        // SendClientImage.
        items.back().SenderSignature = ReportedSignature(level);
        if (!files[i].Known() || !files[i].access.CanAccess(level)) {
            AddError(ack, kPeerErrorRefused, fileIds[i]);
            // The refusal does tell the two cases apart: VNC_Declined for a known file the sender
            // may not have, VNC_InvalidParameter for an unknown one. The ACK error is the same for
            // both.
            items.back().Refusal = files[i].Known() ? VNC_Declined : VNC_InvalidParameter;
        }
    }
    // A request with no picture entries gets its ACK and starts no upload.
    if (!items.empty())
        host.SendClientImage(peerId, items);
}

void Process_RequestMediaStream(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                ccm::message& reply, PeerAccessLevel level)
{
    const auto& asked = *request.request->Get<ccm::RequestMediaStream>();
    const SenderContact sender(peerId);
    // Any member could otherwise stream any file with a path: the sender must
    // be allowed the file before a slot is even considered.
    const auto files = DB_ReadFilesForPeer({asked.FileGUID}, sender.Guid());
    // The order matters: `files` must be seen to hold a value before front() is called, and the
    // file must be known before its access is asked. One id was requested, so the first entry is
    // the answer.
    if (asked.FileGUID.empty() || !files || !files->front().Known() || !files->front().access.CanAccess(level)) {
        reply.response = ccm::MakeRefusal(kPeerErrorRefused, "");
        return;
    }
    const bool local = sender.Record() && sender.Record()->IsLocal.IsSet();
    // With 3 of 3 slots active, a peer that already has a stream or a contact marked local is
    // still served, while another peer is turned away. A total of 0 refuses everyone: it fails the
    // first part, and no active count can be below it.
    const bool allowed = ((host.HasStreamToPeer(peerId) || local) && host.GetTotalSlots() != 0) || host.HasFreeSlot();
    if (!allowed) {
        reply.response = ccm::MakeRefusal(kPeerErrorNoMediaSlot, "");
        return;
    }
    const std::string streamId = CreateGuidString();
    std::string path;
    if (DB_GetFilenameFromGuid(asked.FileGUID, path) && !path.empty()) {
        // Names the file and repeats the token from the request; it travels as XML text with the
        // stream that the host opens.
        ccm::StreamDescriptor descriptor;
        descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
        descriptor.MediaStream->FileGUID = asked.FileGUID;
        descriptor.MediaStream->Token = asked.Token;
        std::string text;
        SaveXmlToString(descriptor, text);
        host.StartMediaStream(peerId, asked.FileGUID, text, streamId);
    }
    // Built only here because a refusal above puts its own complete response in this place.
    reply.response = std::make_unique<ccm::response>();
    reply.response->Add<ccm::RequestMediaStreamResponse>();
    ccm::AddSuccessAck(*reply.response);
}
