#pragma once

#include "core/live/RefCounted.h"
#include "protocol/VNCResult.h"

#include <string>

class IncomingPeerStream;
struct DownloadRecord;
struct UploadSourceRecord;

// How far an incoming peer message's signature holds.
enum SignatureStatus : int {
    SignatureValid = 0,
    SignatureInvalid = 1,
    // No signature, another scheme, or no public key of the sender.
    SignatureUnknown = 2,
};

// What the network core tells the application; the application implements
// it and hands it to VadroNetCore::Startup.
class IVadroNetEventHandler : public IRefCounted {
public:
    // The connection to the home proxy failed while online.
    virtual void OnHomeProxyError(VNCResult result) = 0;
    // The connection to the home proxy came back by itself while online; the
    // network behind it may have restarted and forgotten this client.
    virtual void OnHomeProxyRestored() = 0;
    // A member's client announced itself on the local network.
    virtual void OnLocalPeerFound(const std::string& clientId, const std::string& username,
                                  const std::string& alias) = 0;

    // Transfers between peers.
    // A picture to send: 0 with the record filled, else a refusal (20
    // unknown file, 32 refused without size, 13 access refused). `resolution`
    // holds the wanted width and height; `kind` is how the signature of the
    // request that asked for it held (a SignatureStatus).
    virtual int OpenUploadSource(const std::string& peerId, const std::string& fileGuid,
                                 const std::string& transformationGuid, int* resolution, int kind,
                                 UploadSourceRecord& record) = 0;
    // Up to `length` bytes into the buffer; 0 with `length` set to the count
    // read, -1 when the source failed or nothing was read.
    virtual int ReadUploadData(IRefCounted* source, void* buffer, int& length) = 0;
    // Complete when every byte was read, failed otherwise; 0 or -1.
    virtual int CloseUploadSource(IRefCounted* source) = 0;
    // The application keeps the data object and marks the transfer started; 0.
    virtual int RetainDownloadSink(IRefCounted* dataObject) = 0;
    // A picture arrives: 0 with a sink, non-zero refuses it. Under the core lock.
    virtual int OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink) = 0;
    // Under the core lock; 0 or an error.
    virtual int WriteDownloadData(IRefCounted* sink, const void* bytes, int length) = 0;
    // The picture ended; under the core lock.
    virtual void CloseDownloadSink(IRefCounted* sink, bool success) = 0;
    // A peer opened a stream that is no picture: 0 takes it (keeping a
    // reference), non-zero declines. Under the core lock.
    virtual int OnMediaStreamRequest(const std::string& peerId, const std::string& streamId,
                                     const std::string& descriptor, IncomingPeerStream* stream) = 0;
};
