#pragma once

#include <string>

class CLiveEvent;

// What the peer reply handler needs of the application above the network
// core: the log window, the album views' messages, the named events, the
// contact helpers and the requests it sends on. The application implements
// it; tests record the calls.
class IClientResponseHost {
public:
    virtual ~IClientResponseHost() = default;

    // One line for the log window.
    virtual void Log(const std::string& line) = 0;
    // Shows the string-table text in the album's thumbnail view.
    virtual void SetCollectionMessage(const std::string& albumId, unsigned stringId) = 0;
    // Sends the peer a GetAlbumInfoList with GetHierarchy true; its answer
    // comes back on the reply event.
    virtual void AskForAlbums(const std::string& peerId, CLiveEvent* replyEvent) = 0;
    // Asks the server for the peer's identity again (its key may have changed).
    virtual void RequestPeerNetworkIdentity(const std::string& peerId) = 0;
    virtual void SetContactStatus(const std::string& peerId, const std::string& status) = 0;
    virtual std::string GetContactDisplayName(const std::string& peerId) = 0;
    // CONTACT_ALBUM_TREE_CHANGE with the peer id, CP_REMOTE_ALBUM_UPDATE with
    // the album id.
    virtual void FireContactAlbumTreeChange(const std::string& peerId) = 0;
    virtual void FireRemoteAlbumUpdate(const std::string& albumId) = 0;
};
