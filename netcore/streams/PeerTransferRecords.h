#pragma once

#include "core/live/RefCounted.h"

#include <cstdint>
#include <string>

// One picture asked for or sent between peers.
struct ImageRequestItem {
    std::string FileGUID;
    std::string Token;
    std::string TransformationGUID;
    std::int32_t ResX = 0;
    std::int32_t ResY = 0;
    // Not 0 for a picture the owner's access checks refused: it is answered
    // with this code and never read.
    std::int32_t Refusal = 0;
    // How the signature of the request that asked for it held, as the core
    // reports it with peer requests (a SignatureStatus): the upload decides
    // what the sender may have by it. Not proven unless set.
    std::int32_t SenderSignature = 2;
};

// What the application opens to send a picture.
struct UploadSourceRecord {
    RefPtr<IRefCounted> source;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t size = 0;
    std::string signature;
    std::string transformationGuid;
};

// What a received picture stream announces, for the application's download sink.
struct DownloadRecord {
    std::string FileGUID;
    std::int64_t Size = 0;
    std::string Signature;
    std::string SignatureType;
    std::string Status;
    std::string Token;
    std::string TransformationGUID;
    // The member whose stream it is, from the packet rather than the
    // descriptor: the one the answer is checked against.
    std::string Sender;
};
