#pragma once

#include "protocol/XmlBinding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What a stream between peers carries, sent as its own document when the
// stream opens: "MediaStream" for media, "ImageTransfer" for a picture.
namespace ccm {

class MediaStream : public BoundDocument<MediaStream> {
public:
    static constexpr std::string_view kElement = "MediaStream";

    std::string FileGUID;
    std::int32_t AvgBitrate = 0; // no sender sets it; 0 is written
    std::string Token;

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUID);
        b.Field("AvgBitrate", AvgBitrate);
        b.Field("Token", Token);
    }
};

class ImageTransfer : public BoundDocument<ImageTransfer> {
public:
    static constexpr std::string_view kElement = "ImageTransfer";

    std::string FileGUID;
    std::int64_t Size = 0;
    std::int32_t ResX = 0;
    std::int32_t ResY = 0;
    std::string Signature;
    std::string SignatureType;
    std::string Status;
    std::string Token;
    std::string TransformationGUID;

    template <class B>
    void Bind(B& b)
    {
        b.Field("FileGUID", FileGUID);
        b.Field("Size", Size);
        b.Field("ResX", ResX);
        b.Field("ResY", ResY);
        b.Field("Signature", Signature);
        b.Field("SignatureType", SignatureType);
        b.Field("Status", Status);
        b.Field("Token", Token);
        b.Field("TransformationGUID", TransformationGUID);
    }
};

class StreamDescriptor : public BoundDocument<StreamDescriptor> {
public:
    static constexpr std::string_view kElement = "StreamDescriptor";

    std::unique_ptr<ccm::MediaStream> MediaStream;
    std::unique_ptr<ccm::ImageTransfer> ImageTransfer;

    template <class B>
    void Bind(B& b)
    {
        b.Field("MediaStream", MediaStream);
        b.Field("ImageTransfer", ImageTransfer);
    }
};

} // namespace ccm

// The reading and writing of these documents are compiled once, in StreamDescriptor.cpp.
extern template class BoundDocument<ccm::MediaStream>;
extern template class BoundDocument<ccm::ImageTransfer>;
extern template class BoundDocument<ccm::StreamDescriptor>;
