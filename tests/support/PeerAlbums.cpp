/*
 * Gives the peer test client a profile database with one album and answers other peers' requests
 * for the album's files from it. Attach registers the commands and a responder with the client;
 * until the album command has created the profile the responder declines, and the client gives its
 * default answer. Hold and release work on one shared command object that parks the database
 * thread. Asking a peer goes the other way: the request leaves through the core and its outcome is
 * printed as an event.
 */
#include "tests/support/PeerAlbums.h"

#include "core/live/RefCounted.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "tests/support/PeerClient.h"
#include "tests/support/QuietPeerRequestHost.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <utility>

namespace tulk::test {

namespace {

using PeerMessage = MixinRefCountedImpl<ccm::message>;

// Tells how a peer answered "askalbum".
class AlbumReply : public IClientMessageEventHandler {
public:
    explicit AlbumReply(PeerClient& client) : m_client(client) {}

    // An empty list is reported as 0, while a reply without any file list gives "none", so a test
    // can tell the two apart.
    void OnReply(const std::string& peerId, PeerMessage*, PeerMessage* reply, SignatureStatus) override
    {
        const ccm::response* const response = reply->response.get();
        const auto* const list = response ? response->Get<ccm::GetAlbumFileInfoListResponse>() : nullptr;
        m_client.Emit("albumreply " + peerId + " " + (list ? std::to_string(list->FileInfos.size()) : "none"));
    }
    void OnRelayedToServer(const std::string& peerId, PeerMessage*) override { m_client.Emit("relayed " + peerId); }
    void OnFailure(const std::string& peerId, PeerMessage*, VNCResult code) override
    {
        m_client.Emit("failure " + peerId + " " + std::to_string(code));
    }

private:
    PeerClient& m_client;
};

} // namespace

PeerAlbums::PeerAlbums(PeerClient& client, std::filesystem::path home) : m_client(client), m_home(std::move(home)) {}

// Members go in reverse order of declaration, so m_databases is destroyed first. Releasing here
// means that a parked database thread has been told to go on by then.
PeerAlbums::~PeerAlbums()
{
    (void)Release();
}

void PeerAlbums::Attach()
{
    m_client.AddCommand("album", [this](const auto& args) { return MakeAlbum(args); });
    m_client.AddCommand("dbhold", [this](const auto&) { return Hold(); });
    m_client.AddCommand("dbrelease", [this](const auto&) { return Release(); });
    m_client.AddCommand("askalbum", [this](const auto& args) { return AskAlbum(args); });
    m_client.SetResponder([this](const std::string& peerId, ccm::message& request, ccm::message& reply) {
        if (!m_databases || !request.request || !request.request->Get<ccm::GetAlbumFileInfoList>())
            return false;
        std::string own;
        (void)m_client.Core().GetRequiredProperty("ClientGUID", own, false);
        QuietPeerRequestHost host(own);
        // The rig's messages are signed with the keys the server hands out,
        // so a private album granted to the sender is his to see.
        DispatchPeerRequest(host, peerId.c_str(), &request, &reply, 0);
        return true;
    });
}

std::string PeerAlbums::MakeAlbum(const std::vector<std::string>& args)
{
    const int count = args.size() == 1 ? std::stoi(args[0]) : 0;
    // The profile is made at most once: with m_databases set, a later call is refused.
    if (count <= 0 || m_databases)
        return "error usage";
    const std::filesystem::path folder = m_home / "profile";
    std::filesystem::create_directories(folder);
    m_databases = std::make_unique<CProfileDatabases>();
    if (!OpenDatabases(folder.string()) || !StartDatabaseDispatch())
        return "error profile";
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumName.SetValue("Trip");
    album.AlbumTypeFlag.SetValue("0002");
    album.AlbumIsLocal.Set(true);
    std::vector<ImportedFile> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        files.push_back({"/pictures/trip/IMG_" + std::to_string(i) + ".jpg", std::make_unique<CT_FileInfo>()});
        CT_FileInfo& record = *files.back().record;
        record.Name.SetValue("IMG_" + std::to_string(i) + ".jpg");
        record.Type.SetValue(".jpg");
        // Each file gets a size of its own: a count of 3 gives 1000000, 1000001 and 1000002.
        record.Size.SetValue(1000000 + i);
        record.Date.SetValue("20261212 14:00:00");
        record.ContentTypeFlag.SetValue("0001");
    }
    const auto imported = DB_ImportFilesToAlbum(kAlbum, files, &album, kAlbumRootGuid);
    // One empty string among the results fails the whole command, even if the other files came in.
    if (!imported || std::count(imported->begin(), imported->end(), std::string()) != 0)
        return "error import";
    return "ok " + kAlbum;
}

std::string PeerAlbums::Hold()
{
    if (!m_databases || m_held)
        return "error usage";
    // The same two events serve every hold, so both are cleared before posting. A release still
    // set from the last round would let the thread straight through, and an old start signal would
    // end the wait below before the thread is parked.
    m_hold.release->Reset();
    m_hold.started->Reset();
    if (!GetDBDispatch()->PostTail(m_hold) || m_hold.started->Wait(kWaitMs) != PPL_OK)
        return "error hold";
    m_held = true;
    return "ok";
}

std::string PeerAlbums::Release()
{
    if (!m_held)
        return "error usage";
    m_hold.release->Set();
    m_held = false;
    return "ok";
}

std::string PeerAlbums::AskAlbum(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return "error usage";
    auto message = RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
    message->request = std::make_unique<ccm::request>();
    message->request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = args[1];
    const auto reply = MakeRefCounted<AlbumReply>(m_client);
    // Sent without the relay and with a timeout of 600 s. An "ok" says only that the core took the
    // request; the peer's answer is reported by AlbumReply.
    const int result = m_client.Core().SendClientMessage(args[0], message.get(), false, 600, true, reply.get());
    return result == VNC_OK ? "ok" : "error " + std::to_string(result);
}

} // namespace tulk::test
