#pragma once

#include <cstdint>
#include <string>

// What moves: a whole file, a picture at a requested size, a 96 x 96 thumbnail.
enum TransferKind : int {
    TransferWholeFile = 1,
    TransferPicture = 2,
    TransferThumbnail = 4,
};

// Where a download's bytes go.
enum DownloadSinkType : int {
    SinkPicturePipe = 1,
    SinkMemory = 2,
    SinkTempFile = 3,
};

// A transfer's state; the sinks' and sources' status codes are the same numbers.
enum TransferState : int {
    TransferActive = 0,
    TransferContacting = 1,
    TransferQueued = 2,
    TransferOffline = 3,
    TransferCancelled = 4,
    TransferPaused = 5,
    TransferComplete = 6,
    TransferError = 7,
};

// The most a peer may announce for a download kept in memory; larger
// announcements are refused before anything is allocated.
inline constexpr std::int64_t kMaxThumbnailBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{64} << 20;

// A snapshot of a download or an upload, for the transfers dialog and the
// history. An active upload is always in state 0; `received` is what it sent.
struct DownloadInfo {
    std::string displayName;
    std::string fileGuid;
    std::string peerGuid;
    int kind = TransferWholeFile;
    int state = TransferQueued;
    std::int64_t expectedSize = 0;
    std::int64_t received = 0;
    double rate = 0;
};
