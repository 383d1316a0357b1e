#pragma once

#include "app/AppServices.h"
#include "app/AppShareHost.h"
#include "app/TransferDownloadQueue.h"
#include "app/services/HostedUploadHost.h"
#include "app/services/NetworkApplication.h"
#include "app/services/SearchResultLookup.h"
#include "app/services/TransferHost.h"
#include "core/settings/LiveOption.h"
#include "core/runtime/CurrentInstance.h"
#include "netcore/signin/NetworkStatusWorker.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "platform/MessageTarget.h"
#include "transfers/RemotePullPools.h"
#include "transfers/TransferManager.h"
#include "ui/account/ProfileService.h"
#include "ui/account/search/SearchService.h"
#include "ui/people/InboxService.h"

#include <memory>
#include <optional>
#include <utility>

class VadroNetCore;

// The subsystems of the network side as start-up and the session call them:
// the network core's start and stop, the profile's identity, the server and
// peer reply handlers, the status worker, the transfer manager (current and
// with its worker for the length of a session), the hosted uploads' host and
// the online status. The network application and the inbox service are
// current while this lives. The "Global" store is the services' one
// (ServiceSettings), which the application opens before it starts the core.
class CNetworkServices : public IAppServices {
public:
    CNetworkServices();
    ~CNetworkServices() override;
    CNetworkServices(const CNetworkServices&) = delete;
    CNetworkServices& operator=(const CNetworkServices&) = delete;

    void StartNetworkCore() override;
    void StopNetworkCore(CLiveOption* userSettings) override;
    void SetNetworkIdentity(CLiveOption& userSettings) override;
    void StartReplyHandlers() override;
    void StartTransferManager() override;
    void StopTransferManager() override;
    void StartHostedUploads() override;
    void StopHostedUploads() override;
    void StartRemoteImagePulls() override;
    void StopRemoteImagePulls() override;
    void StopNetworkThreads() override;
    // The session's search and the announcement of its public files after
    // each sign-in.
    void StartDirectoryClient() override;
    void ClearSearchResults() override;
    bool IsOnline() override;
    bool OpenPackageFile(const std::string& path) override;
    void MarkOffline() override;
    // Until the media player window exists, received streams play in a
    // player without a window for the length of the session.
    void SetMediaPlayerCache(const std::string& folder) override;
    // The media engine works in the session's folder until the session stops.
    void SetMediaEngineCache(const std::string& folder) override;
    void DestroyMediaPlayerWindow() override;
    // "Public Files" and "Private Files" of this profile.
    void EnsureBuiltInAlbums() override;
    // The session's transcode worker ends before its databases close.
    void DeleteTranscodeManager() override;

    CNetworkApplication& Application() { return m_application; }
    // The core from StartNetworkCore to StopNetworkCore, else null.
    VadroNetCore* Core() const override { return m_core; }
    // Where the announcement of public files shows its progress.
    void SetStatusTarget(platform::MessageTargetRef frame) { m_shareHost.SetStatusTarget(std::move(frame)); }

private:
    // The services' "Global" store, or a closed one while none is open.
    CLiveOption& GlobalSettings();

    CLiveOption m_closedGlobal;
    VadroNetCore* m_core = nullptr;
    CNetworkApplication m_application;
    CurrentInstance<INetworkApplication>::Scope m_applicationCurrent {m_application};
    // Before the handlers that call it, so that it outlives them.
    CInboxService m_inbox;
    CurrentInstance<IInboxService>::Scope m_inboxCurrent {m_inbox};
    CProfileService m_profiles;
    CurrentInstance<IProfileService>::Scope m_profilesCurrent {m_profiles};
    CServerResponseHandler m_serverReplies {m_application.PeerRequests()};
    NetworkStatusWorker m_statusWorker;
    CTransferHost m_transferHost;
    CTransferManager m_transfers {m_transferHost};
    std::optional<CurrentInstance<ITransferManager>::Scope> m_transfersCurrent;
    CTransferDownloadQueue m_downloadQueue {m_transfers};
    std::optional<CurrentInstance<IFileDownloadQueue>::Scope> m_downloadQueueCurrent;
    CRemotePullPools m_pulls {m_transfers, m_transferHost};
    std::optional<CurrentInstance<IRemoteThumbRequester>::Scope> m_pullsCurrent;
    bool m_threadsStarted = false;
    CHostedUploadHost m_hostedHost;
    CAppShareHost m_shareHost;
    std::unique_ptr<CSearchService> m_search;
    // A search whose announcement outlived its session's stop; its end is
    // waited for when it is replaced or at exit.
    std::unique_ptr<CSearchService> m_lingeringSearch;
    std::optional<CurrentInstance<ISearchService>::Scope> m_searchCurrent;
    // The media player's way to the search hits, current with the search.
    std::optional<CurrentInstance<ISearchResultLookup>::Scope> m_searchLookupCurrent;
};
