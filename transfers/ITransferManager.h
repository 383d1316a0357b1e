#pragma once

#include "core/live/LiveDataSink.h"
#include "core/live/LiveDataSource.h"
#include "core/live/RefCounted.h"

#include "transfers/ChoosePeerWatermark.h"

#include <string>
#include <vector>

struct DownloadRecord;

// A file a peer asked for, as the handler's access checks found it.
struct UploadRequest {
    std::string fileGuid;
    std::string peerGuid;
    // The stored file on disk; its date keys the cached renderings.
    std::string path;
    std::string fileDate;
    bool isPicture = false;
    // The width and height the file's record holds; 0 when not known.
    int pictureSize[2] = {0, 0};
    // The wanted width and height; both 0 for the whole file.
    int requested[2] = {0, 0};
    // The album signature the request names (32 zeros for none).
    std::string transformation;
    // The albums holding the file in the database's order, each with
    // whether the peer may see it.
    std::vector<HoldingAlbum> albums;
};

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
    // access checks; null when there is none. `actual` gets the width and
    // height of what the source gives.
    virtual RefPtr<CLiveDataSource> OpenUploadSource(const UploadRequest& request, int actual[2]) = 0;
    // The member refused or could not serve the download `id` (its first 32
    // characters): it fails, with its error event and log line. False when
    // no active download of that id was asked of that member: nobody else
    // ends it.
    virtual bool FailDownloadFromPeer(const std::string& id, const std::string& peerGuid) = 0;
};
