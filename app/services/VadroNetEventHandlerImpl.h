#pragma once

#include "netcore/shared/IVadroNetEventHandler.h"

// What the network core tells the application: a lost home proxy becomes
// CO_ROUTING_SERVER_FAIL, and members announced on the local network become
// contacts or LOCAL_PEER_DISCOVERY. Pictures between peers are read from and
// written into the current transfer manager's sources and sinks, whose
// status tells how a transfer ended. Keeps no state. Made as RefCountImpl.
class VadroNetEventHandlerImpl : public IVadroNetEventHandler {
public:
    void OnHomeProxyError(VNCResult result) override;
    void OnHomeProxyRestored() override;
    // The announcement is not authenticated: it may add an unknown member's
    // names, never change a known contact's.
    void OnLocalPeerFound(const std::string& clientId, const std::string& username, const std::string& alias) override;

    // Only a file that the peer may access, and the whole file only when it
    // may download it, as the access policy decides at the level of the
    // asking request's `signature` (a SignatureStatus): a grant of a private
    // album counts only for a proven sender.
    int OpenUploadSource(const std::string& peerId, const std::string& fileGuid, const std::string& transformationGuid,
                         int* resolution, int signature, UploadSourceRecord& record) override;
    int ReadUploadData(IRefCounted* source, void* buffer, int& length) override;
    int CloseUploadSource(IRefCounted* source) override;
    int RetainDownloadSink(IRefCounted* dataObject) override;
    // An answer whose Status is not "0000" ends its download here: the
    // member refused the picture or file, or could not serve it.
    int OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink) override;
    int WriteDownloadData(IRefCounted* sink, const void* bytes, int length) override;
    void CloseDownloadSink(IRefCounted* sink, bool success) override;
    // A media stream a member sends: the media stream manager plays it.
    // Declined when its descriptor names no media stream, so the stream is
    // closed instead of left unread.
    int OnMediaStreamRequest(const std::string& peerId, const std::string& streamId, const std::string& descriptor,
                             IncomingPeerStream* stream) override;

    // The member could not serve the download `transferKey` for `reason`
    // (its VNC code; 0 is none): logged, and the download fails when it was
    // asked of that member. Only then does 32 (the member allows no whole
    // files) fire REMOTE_DOWNLOAD_DISALLOW with the member's key, so a
    // stranger's answer shows the user nothing. 0.
    int OnRemoteAttachmentFailure(const std::string& userGuid, const std::string& transferKey, int reason);
};
