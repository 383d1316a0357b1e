#pragma once

#include "netcore/requests/IClientResponseHost.h"

#include <string>

// The application's side of the peer reply handler: the log window, the album
// views' messages, the named UI events, the contact and identity code and
// the album request it sends on.
class CClientResponseHost : public IClientResponseHost {
public:
    void Log(const std::string& line) override;
    void SetCollectionMessage(const std::string& albumId, unsigned stringId) override;
    void AskForAlbums(const std::string& peerId, CLiveEvent* replyEvent) override;
    void RequestPeerNetworkIdentity(const std::string& peerId) override;
    void SetContactStatus(const std::string& peerId, const std::string& status) override;
    std::string GetContactDisplayName(const std::string& peerId) override;
    void FireContactAlbumTreeChange(const std::string& peerId) override;
    void FireRemoteAlbumUpdate(const std::string& albumId) override;
};
