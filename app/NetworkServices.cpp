#include "app/NetworkServices.h"

#include "app/LiveCollections.h"
#include "app/MediaPlayerInstance.h"
#include "app/services/NetworkCoreStartup.h"
#include "app/services/ServiceSettings.h"
#include "core/runtime/Log.h"
#include "database/media/MediaTranscodeMgr.h"
#include "imaging/windows/ThumbArt.h"
#include "media/MediaEngineCache.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/signin/SignInFollowUp.h"
#include "netcore/VadroNetCore.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/people/InviteFiles.h"

namespace {

constexpr std::chrono::seconds kShareRunStopBound{30};

} // namespace

CNetworkServices::CNetworkServices() = default;

CLiveOption& CNetworkServices::GlobalSettings()
{
    CLiveOption* const global = GetGlobalServiceSettings();
    return global != nullptr ? *global : m_closedGlobal;
}

CNetworkServices::~CNetworkServices()
{
    // No upload keeps the host once it is gone.
    StopHostedUploads();
    StopNetworkThreads();
}

void CNetworkServices::SetMediaPlayerCache(const std::string&)
{
    CMediaPlayerWnd* player = GetMediaPlayerWnd(GlobalSettings());
    GetMediaStreamMgr()->SetPlayerWindow(player ? player->Target() : platform::MessageTargetRef());
}

void CNetworkServices::SetMediaEngineCache(const std::string& folder)
{
    SetMediaEngineCacheFolder(folder);
}

void CNetworkServices::EnsureBuiltInAlbums()
{
    (void)::EnsureBuiltInAlbums(); // without the profile's identity there is nothing to make
}

void CNetworkServices::DestroyMediaPlayerWindow()
{
    GetMediaStreamMgr()->SetPlayerWindow({});
    DestroyMediaPlayerWnd(GlobalSettings());
}

void CNetworkServices::StartNetworkCore()
{
    m_core = ::StartNetworkCore(GlobalSettings(), m_application.PeerRequests());
    m_application.SetNetworkCore(m_core);
}

void CNetworkServices::StopNetworkCore(CLiveOption* userSettings)
{
    m_application.SetNetworkCore(nullptr);
    ::StopNetworkCore(std::exchange(m_core, nullptr), userSettings);
}

void CNetworkServices::SetNetworkIdentity(CLiveOption& userSettings)
{
    if (m_core != nullptr)
        ApplyUserIdentityToNetworkCore(*m_core, userSettings);
}

void CNetworkServices::StartReplyHandlers()
{
    if (m_threadsStarted)
        return;
    const bool server = m_serverReplies.Start(m_core) == 1;
    const bool status = m_statusWorker.Start(m_core) == 1;
    const bool peer = m_application.StartPeerReplies();
    if (!server || !status || !peer)
        PPL_LogPrint(2, "The network reply threads did not all start");
    m_threadsStarted = true;
}

void CNetworkServices::StartTransferManager()
{
    if (m_transfersCurrent)
        return;
    m_transfers.StartThread();
    m_transfersCurrent.emplace(m_transfers);
    m_downloadQueueCurrent.emplace(m_downloadQueue);
}

void CNetworkServices::StopTransferManager()
{
    // No peer reaches it once it is no longer current; the session's
    // downloads end with it, then its worker.
    m_downloadQueueCurrent.reset();
    m_transfersCurrent.reset();
    m_transfers.CancelAllTransfers();
    m_transfers.StopThread();
}

void CNetworkServices::StartHostedUploads()
{
    HostedUploadThreadPool::GetInstance().SetHost(&m_hostedHost, ThumbArtLoader());
}

void CNetworkServices::StopHostedUploads()
{
    HostedUploadThreadPool& pool = HostedUploadThreadPool::GetInstance();
    pool.Stop();
    pool.SetHost(nullptr, {});
}

void CNetworkServices::StartRemoteImagePulls()
{
    if (m_pullsCurrent)
        return;
    m_pulls.Start();
    m_pullsCurrent.emplace(m_pulls);
}

void CNetworkServices::StopRemoteImagePulls()
{
    // The views ask no more; running pulls end at once, queued ones go.
    m_pullsCurrent.reset();
    m_pulls.Stop();
}

void CNetworkServices::StartDirectoryClient()
{
    CBaseCollection* const albums = GetLiveCollection(LiveCollectionSlot::SearchResults);
    CLiveOption* const settings = GetUserServiceSettings();
    if (m_search || albums == nullptr || settings == nullptr)
        return;
    m_lingeringSearch.reset();
    m_search = std::make_unique<CSearchService>(*albums, m_shareHost, *settings);
    m_searchCurrent.emplace(*m_search);
    m_searchLookupCurrent.emplace(*m_search);
}

void CNetworkServices::ClearSearchResults()
{
    if (m_search)
        m_search->ClearSearchResults();
}

void CNetworkServices::StopNetworkThreads()
{
    if (m_search) {
        m_searchLookupCurrent.reset();
        m_searchCurrent.reset();
        // The session's stop waited for the run under way already; one the
        // status worker began since ends at its next fifth file, or, when it
        // does not end in time, is left to finish without the session.
        if (m_search->StopAnnouncing(kShareRunStopBound)) {
            m_search->ClearSearchResults();
            m_search.reset();
        } else {
            PPL_LogPrint(3, "The announcement of public files did not stop in time.");
            m_lingeringSearch = std::move(m_search);
        }
    }
    if (m_threadsStarted) {
        m_application.StopPeerReplies();
        m_statusWorker.Stop();
        m_serverReplies.Stop();
        // No reply starts another now; the avatar downloads write to the
        // settings and databases the session closes next, and the own
        // avatar's upload reads them (its server requests run on the core,
        // which stops after the session).
        m_profiles.StopAvatarTransfers();
        m_threadsStarted = false;
    }
}

bool CNetworkServices::OpenPackageFile(const std::string& path)
{
    return OpenInviteFile(path).ownInvite;
}

bool CNetworkServices::IsOnline()
{
    return ::IsOnline();
}

void CNetworkServices::MarkOffline()
{
    SetOnlineStatus("0000", true);
}

void CNetworkServices::DeleteTranscodeManager()
{
    (void)MediaTranscodeMgr::GetInstance()->StopTranscoding();
    SetMediaEngineCacheFolder({});
}
