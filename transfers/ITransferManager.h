#pragma once

#include "core/live/LiveDataSink.h"
#include "core/live/LiveDataSource.h"
#include "core/live/RefCounted.h"

#include <string>

struct DownloadRecord;

// What the network event handler asks of the transfer manager: a sink for a
// picture a peer sends and a source for a file a peer may have. The one of
// the session is current (CurrentInstance) while it lives; with none, peers
// get nothing and send nothing. Called on network threads, several at once.
class ITransferManager {
public:
    virtual ~ITransferManager() = default;

    // The sink the announced picture is written into; null refuses it. Under
    // the core lock: never waits for the database. The record's Sender is the
    // member the stream came from.
    virtual RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& record) = 0;
    // A source of the file for the peer, asked only after the handler's
    // access checks; null when there is none. `requested` is the wanted width
    // and height, `actual` gets those of what the source gives.
    virtual RefPtr<CLiveDataSource> OpenUploadSource(const std::string& fileGuid, const std::string& peerGuid,
                                                     const int requested[2], int actual[2],
                                                     const std::string& transformation) = 0;
};
