#pragma once

#include "protocol/CcmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Peer payloads with which a member browses a contact's albums and files and
// asks for pictures and media streams, with the album and file descriptions
// they carry. Ids are GUID texts, types and ratings four-digit code texts.
namespace ccm {

// One album with its visible sub-albums, to any depth the sender chooses;
// the whole tree is freed with its root.
class AlbumInfo : public BoundDocument<AlbumInfo> {
public:
    static constexpr std::string_view kElement = "AlbumInfo";
    // Reading recurses once per level, so trees from peers are refused
    // beyond this many levels (the outermost album is level 1).
    static constexpr int kMaxDepth = 64;

    std::string AlbumGUID;
    std::string Name;
    std::string Description;
    std::string Rating;
    std::string Type;
    std::int32_t FileCount = 0;
    std::string ModifiedDate;
    std::vector<std::unique_ptr<AlbumInfo>> AlbumInfos; // element "AlbumInfo", the sub-albums

    void Read(const XmlElement& element) override;

    template <class B>
    void Bind(B& b)
    {
        b.Field("AlbumGUID", AlbumGUID);
        b.Field("Name", Name);
        b.Field("Description", Description);
        b.Field("Rating", Rating);
        b.Field("Type", Type);
        b.Field("FileCount", FileCount);
        b.Field("ModifiedDate", ModifiedDate);
        b.Field("AlbumInfo", AlbumInfos);
    }
};

// Asks for the albums the receiver lets the sender see; with GetHierarchy
// true each comes with its sub-albums, otherwise all in one flat list.
class GetAlbumInfoList : public Payload<GetAlbumInfoList, request> {
public:
    static constexpr std::string_view kElement = "GetAlbumInfoList";

    std::optional<bool> GetHierarchy;

    template <class B>
    void Bind(B& b)
    {
        b.Field("GetHierarchy", GetHierarchy);
    }
};

class GetAlbumInfoListResponse : public Payload<GetAlbumInfoListResponse, response> {
public:
    static constexpr std::string_view kElement = "GetAlbumInfoListResponse";

    std::vector<std::unique_ptr<AlbumInfo>> AlbumInfos; // element "AlbumInfo"

    template <class B>
    void Bind(B& b)
    {
        b.Field("AlbumInfo", AlbumInfos);
    }
};

// One file. Size is 64-bit: shared files may pass 4 GiB.
class FileInfo : public BoundDocument<FileInfo> {
public:
    static constexpr std::string_view kElement = "FileInfo";

    std::string FileGUID;
    std::string Name;
    std::int64_t Size = 0;
    std::string DateTime;
    std::string Type;
    std::int32_t ResX = 0;
    std::int32_t ResY = 0;
    std::string Rating;
    std::string ContentTypeFlag;
    std::int32_t Rotation = 0;
    std::string Description;
    std::optional<bool> CanDownload;
    std::optional<std::string> TransformationGUID;
    std::optional<std::int32_t> DecodeState;
    std::optional<std::int32_t> MediaDuration;
    std::optional<std::int32_t> MediaBitrate;

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUID);
        b.Field("Name", Name);
        b.Field("Size", Size);
        b.Field("DateTime", DateTime);
        b.Field("Type", Type);
        b.Field("ResX", ResX);
        b.Field("ResY", ResY);
        b.Field("Rating", Rating);
        b.Field("ContentTypeFlag", ContentTypeFlag);
        b.Field("Rotation", Rotation);
        b.Field("Description", Description);
        b.Field("CanDownload", CanDownload);
        b.Field("TransformationGUID", TransformationGUID);
        b.Field("DecodeState", DecodeState);
        b.Field("MediaDuration", MediaDuration);
        b.Field("MediaBitrate", MediaBitrate);
    }
};

// Asks for the files of one album.
class GetAlbumFileInfoList : public Payload<GetAlbumFileInfoList, request> {
public:
    static constexpr std::string_view kElement = "GetAlbumFileInfoList";

    std::string AlbumGUID;

    template <class B>
    void Bind(B& b)
    {
        b.Field("AlbumGUID", AlbumGUID);
    }
};

class GetAlbumFileInfoListResponse : public Payload<GetAlbumFileInfoListResponse, response> {
public:
    static constexpr std::string_view kElement = "GetAlbumFileInfoListResponse";

    std::string AlbumGUID;
    std::vector<std::unique_ptr<FileInfo>> FileInfos; // element "FileInfo"

    template <class B>
    void Bind(B& b)
    {
        b.Field("AlbumGUID", AlbumGUID);
        b.Field("FileInfo", FileInfos);
    }
};

// Asks for the descriptions of the named files.
class GetFileInfo : public Payload<GetFileInfo, request> {
public:
    static constexpr std::string_view kElement = "GetFileInfo";

    std::vector<std::string> FileGUIDs; // element "FileGUID"

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUIDs);
    }
};

// A file the sender may not see has no entry; the ACK beside it carries an
// Error whose ErrorContext is the file's id.
class GetFileInfoResponse : public Payload<GetFileInfoResponse, response> {
public:
    static constexpr std::string_view kElement = "GetFileInfoResponse";

    std::vector<std::unique_ptr<FileInfo>> FileInfos; // element "FileInfo"

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileInfo", FileInfos);
    }
};

// One picture asked for; Token comes back in the picture's ImageTransfer.
// An absent TransformationGUID stands for the all-zero id.
class RequestImageInfo : public BoundDocument<RequestImageInfo> {
public:
    static constexpr std::string_view kElement = "RequestImageInfo";

    std::string FileGUID;
    std::optional<std::string> TransformationGUID;
    std::int32_t ResX = 0;
    std::int32_t ResY = 0;
    std::int32_t StartOffset = 0;
    std::int32_t EndOffset = 0;
    std::string Token;

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUID);
        b.Field("TransformationGUID", TransformationGUID);
        b.Field("ResX", ResX);
        b.Field("ResY", ResY);
        b.Field("StartOffset", StartOffset);
        b.Field("EndOffset", EndOffset);
        b.Field("Token", Token);
    }
};

// Asks for pictures; each arrives in a stream of its own.
class RequestImage : public Payload<RequestImage, request> {
public:
    static constexpr std::string_view kElement = "RequestImage";

    std::vector<std::unique_ptr<RequestImageInfo>> RequestImageInfos; // element "RequestImageInfo"

    template <class B>
    void Bind(B& b)
    {
        b.Field("RequestImageInfo", RequestImageInfos);
    }
};

// Asks for a media file to be streamed; the stream's MediaStream descriptor
// carries the same FileGUID and Token.
class RequestMediaStream : public Payload<RequestMediaStream, request> {
public:
    static constexpr std::string_view kElement = "RequestMediaStream";

    std::string FileGUID;
    std::string Token;
    std::int32_t MaxAvgBitrate = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUID);
        b.Field("Token", Token);
        b.Field("MaxAvgBitrate", MaxAvgBitrate);
    }
};

} // namespace ccm

// The reading and writing of these documents are compiled once, in PeerAlbumMessages.cpp.
extern template class BoundDocument<ccm::AlbumInfo>;
extern template class BoundDocument<ccm::GetAlbumInfoList>;
extern template class BoundDocument<ccm::GetAlbumInfoListResponse>;
extern template class BoundDocument<ccm::FileInfo>;
extern template class BoundDocument<ccm::GetAlbumFileInfoList>;
extern template class BoundDocument<ccm::GetAlbumFileInfoListResponse>;
extern template class BoundDocument<ccm::GetFileInfo>;
extern template class BoundDocument<ccm::GetFileInfoResponse>;
extern template class BoundDocument<ccm::RequestImageInfo>;
extern template class BoundDocument<ccm::RequestImage>;
extern template class BoundDocument<ccm::RequestMediaStream>;
