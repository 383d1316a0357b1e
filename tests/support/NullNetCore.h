#pragma once

#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/peers/IPeerRequestAnswerer.h"
#include "netcore/requests/IClientResponseHost.h"

#include <string>

namespace tulk::test {

// What the network core asks of the application, answered with nothing and
// every transfer refused: for tests, benchmarks and demonstrations that need
// no peers. Handlers that take part derive from it and override what they do.
class NullEventHandler : public IVadroNetEventHandler {
public:
    void OnHomeProxyError(VNCResult) override {}
    void OnHomeProxyRestored() override {}
    void OnLocalPeerFound(const std::string&, const std::string&, const std::string&) override {}
    int OpenUploadSource(const std::string&, const std::string&, const std::string&, int*, int,
                         UploadSourceRecord&) override
    {
        return VNC_Declined;
    }
    int ReadUploadData(IRefCounted*, void*, int&) override { return VNC_Error; }
    int CloseUploadSource(IRefCounted*) override { return VNC_OK; }
    int RetainDownloadSink(IRefCounted*) override { return VNC_OK; }
    int OpenDownloadSink(const DownloadRecord&, RefPtr<IRefCounted>&) override { return VNC_Declined; }
    int WriteDownloadData(IRefCounted*, const void*, int) override { return VNC_Error; }
    void CloseDownloadSink(IRefCounted*, bool) override {}
    int OnMediaStreamRequest(const std::string&, const std::string&, const std::string&, IncomingPeerStream*) override
    {
        return VNC_Declined;
    }
};

// Leaves every peer's request unanswered.
class NullPeerRequests : public IPeerRequestAnswerer {
public:
    void Answer(const std::string&, ccm::message&, SignatureStatus, ccm::message&) override {}
};

// One for the whole program: it outlives every core.
inline IPeerRequestAnswerer& NoPeerRequests()
{
    static NullPeerRequests none;
    return none;
}

class NullDatabase : public IVadroNetDatabase {
public:
    int GetPeerIdentity(const std::string&, int, PeerNetworkIdentity&) override { return VNC_NoRecord; }
    int UpdatePeerIdentity(const std::string&, int, const PeerNetworkIdentity&) override { return VNC_NoRecord; }
    void GetScreenName(std::string& name) override { name.clear(); }
};

// What the peer reply handler asks of the application, answered with nothing.
class NullClientResponseHost : public IClientResponseHost {
public:
    void Log(const std::string&) override {}
    void SetCollectionMessage(const std::string&, unsigned) override {}
    void AskForAlbums(const std::string&, CLiveEvent*) override {}
    void RequestPeerNetworkIdentity(const std::string&) override {}
    void SetContactStatus(const std::string&, const std::string&) override {}
    std::string GetContactDisplayName(const std::string&) override { return {}; }
    void FireContactAlbumTreeChange(const std::string&) override {}
    void FireRemoteAlbumUpdate(const std::string&) override {}
};

} // namespace tulk::test
