/*
 * Declares the documents of three exchanges: asking for the upload capacity, asking which files
 * are still required, and claiming a coupon. Requests and responses derive from Payload with a
 * request or response tag, while the parts nested in them derive from BoundDocument. A type names
 * its element in kElement and, where it has content, lists its fields in a Bind template; the
 * visitor is a parameter, so one list serves both reading and writing. Nested single parts are
 * held by unique_ptr and may be absent, so code using them has to test for null.
 */
#pragma once

#include "protocol/CsmMessage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How much the client may upload as hosted albums and what previews it makes
// for each kind of media, which files of a planned upload the server still
// needs, and claiming an invitation coupon.
namespace csm {

// Declares no fields and no Bind, so the element name is all that this class adds to Payload.
class GetUploadCapacity : public Payload<GetUploadCapacity, request> {
public:
    static constexpr std::string_view kElement = "GetUploadCapacity";
};

// A picture size in pixels; the servers name the fields "x" and "y".
class Size : public BoundDocument<Size> {
public:
    static constexpr std::string_view kElement = "Size";

    std::int32_t x = 0; // width
    std::int32_t y = 0; // height

    template <class B>
    void Bind(B& b)
    {
        // The strings are the names in the document and the members are only their storage:
        // renaming x in C++ changes nothing on the wire, changing the string does.
        b.Field("x", x);
        b.Field("y", y);
    }
};

// The size of one kind of preview picture; the kinds differ only in their
// element name.
template <class Derived>
class PreviewSize : public BoundDocument<Derived> {
public:
    // The type is written csm::Size because the member takes the same name; unqualified, Size
    // would change its meaning within the class, which the language forbids. Null until a size is
    // read or assigned.
    std::unique_ptr<csm::Size> Size;

    // Inherited by the preview types, which therefore declare only kElement. Derived is handed on
    // to BoundDocument, so that base works with the concrete type and its element name, not with
    // PreviewSize.
    template <class B>
    void Bind(B& b)
    {
        b.Field("Size", Size);
    }
};

// Passing itself as Derived gives each preview type a BoundDocument base of its own, which is why
// the instantiations at the end of the header name BoundDocument<csm::ImageThumb> and not
// PreviewSize.
class ImageThumb : public PreviewSize<ImageThumb> {
public:
    static constexpr std::string_view kElement = "ImageThumb";
};

class ImageSmallPreview : public PreviewSize<ImageSmallPreview> {
public:
    static constexpr std::string_view kElement = "ImageSmallPreview";
};

class ImageLargePreview : public PreviewSize<ImageLargePreview> {
public:
    static constexpr std::string_view kElement = "ImageLargePreview";
};

class VideoThumb : public PreviewSize<VideoThumb> {
public:
    static constexpr std::string_view kElement = "VideoThumb";
};

class VideoMultiFramePreview : public PreviewSize<VideoMultiFramePreview> {
public:
    static constexpr std::string_view kElement = "VideoMultiFramePreview";
};

class AudioThumb : public PreviewSize<AudioThumb> {
public:
    static constexpr std::string_view kElement = "AudioThumb";
};

// The limits of a transcoded clip, alike for video and audio.
template <class Derived>
class ClipLimits : public BoundDocument<Derived> {
public:
    // Both limits start at 0, so a 0 cannot be told from a limit that was never filled in.
    std::int32_t Bitrate = 0;
    std::int32_t MaxRunningTime = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Bitrate", Bitrate);
        b.Field("MaxRunningTime", MaxRunningTime);
    }
};

class VideoClip : public ClipLimits<VideoClip> {
public:
    static constexpr std::string_view kElement = "VideoClip";
};

class AudioClip : public ClipLimits<AudioClip> {
public:
    static constexpr std::string_view kElement = "AudioClip";
};

class ImageUploadCapacity : public BoundDocument<ImageUploadCapacity> {
public:
    static constexpr std::string_view kElement = "ImageUploadCapacity";

    // A width lies behind two pointers that may each be null: first ImageThumb, then its Size, and
    // only then x.
    std::unique_ptr<csm::ImageThumb> ImageThumb;
    std::unique_ptr<csm::ImageSmallPreview> ImageSmallPreview;
    std::unique_ptr<csm::ImageLargePreview> ImageLargePreview;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ImageThumb", ImageThumb);
        b.Field("ImageSmallPreview", ImageSmallPreview);
        b.Field("ImageLargePreview", ImageLargePreview);
    }
};

// Mixes two shapes: the thumb and the multi-frame preview each carry a picture size, while the
// clip carries a bitrate and a running time.
class VideoUploadCapacity : public BoundDocument<VideoUploadCapacity> {
public:
    static constexpr std::string_view kElement = "VideoUploadCapacity";

    std::unique_ptr<csm::VideoThumb> VideoThumb;
    std::unique_ptr<csm::VideoMultiFramePreview> VideoMultiFramePreview;
    std::unique_ptr<csm::VideoClip> VideoClip;

    template <class B>
    void Bind(B& b)
    {
        b.Field("VideoThumb", VideoThumb);
        b.Field("VideoMultiFramePreview", VideoMultiFramePreview);
        b.Field("VideoClip", VideoClip);
    }
};

class AudioUploadCapacity : public BoundDocument<AudioUploadCapacity> {
public:
    static constexpr std::string_view kElement = "AudioUploadCapacity";

    // The thumb of an audio file is a picture too, so it has a pixel size like the image and video
    // previews.
    std::unique_ptr<csm::AudioThumb> AudioThumb;
    std::unique_ptr<csm::AudioClip> AudioClip;

    template <class B>
    void Bind(B& b)
    {
        b.Field("AudioThumb", AudioThumb);
        b.Field("AudioClip", AudioClip);
    }
};

class GetUploadCapacityResponse : public Payload<GetUploadCapacityResponse, response> {
public:
    static constexpr std::string_view kElement = "GetUploadCapacityResponse";

    // A default-constructed response reads as nothing used and nothing remaining, so zeros here do
    // not by themselves show that a server sent them.
    std::int32_t PrivateAlbumsUsed = 0;
    std::int32_t PrivateAlbumsRemaining = 0;
    std::int32_t PublicAlbumsUsed = 0;
    std::int32_t PublicAlbumsRemaining = 0;
    std::int32_t AllowedMediaPerAlbum = 0;
    std::int32_t NumDaysHosted = 0;
    std::unique_ptr<csm::ImageUploadCapacity> ImageUploadCapacity;
    std::unique_ptr<csm::VideoUploadCapacity> VideoUploadCapacity;
    std::unique_ptr<csm::AudioUploadCapacity> AudioUploadCapacity;

    template <class B>
    void Bind(B& b)
    {
        // A member missing from this list would be neither read nor written and would keep its
        // default, so a new field needs a line here as well as its declaration.
        b.Field("PrivateAlbumsUsed", PrivateAlbumsUsed);
        b.Field("PrivateAlbumsRemaining", PrivateAlbumsRemaining);
        b.Field("PublicAlbumsUsed", PublicAlbumsUsed);
        b.Field("PublicAlbumsRemaining", PublicAlbumsRemaining);
        b.Field("AllowedMediaPerAlbum", AllowedMediaPerAlbum);
        b.Field("NumDaysHosted", NumDaysHosted);
        b.Field("ImageUploadCapacity", ImageUploadCapacity);
        b.Field("VideoUploadCapacity", VideoUploadCapacity);
        b.Field("AudioUploadCapacity", AudioUploadCapacity);
    }
};

// One file of a planned upload.
class UploadInquiryFile : public BoundDocument<UploadInquiryFile> {
public:
    static constexpr std::string_view kElement = "UploadInquiryFile";

    std::string ID; // given by the upload session, echoed in RequiredFiles
    std::string FileGUID;
    std::string PreviewDescriptor;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ID", ID);
        b.Field("FileGUID", FileGUID);
        b.Field("PreviewDescriptor", PreviewDescriptor);
    }
};

class UploadInquiryRequest : public Payload<UploadInquiryRequest, request> {
public:
    static constexpr std::string_view kElement = "UploadInquiryRequest";

    // The vector owns its entries. The element name comes from the entry type, not from the
    // member, so the string in Bind must stay as it is if Files is renamed.
    std::vector<std::unique_ptr<UploadInquiryFile>> Files; // element "UploadInquiryFile"

    template <class B>
    void Bind(B& b)
    {
        b.Field("UploadInquiryFile", Files);
    }
};

// Holds ids only, to be matched with the ID of each UploadInquiryFile asked about: if files 1, 2
// and 3 were listed and only 2 comes back, 2 is the one still needed.
class RequiredFiles : public BoundDocument<RequiredFiles> {
public:
    static constexpr std::string_view kElement = "RequiredFiles";

    std::vector<std::string> IDs; // element "ID"

    template <class B>
    void Bind(B& b)
    {
        // Reading goes through the string vector overload of XmlFieldReader::Field, which appends
        // one entry per ID element: two elements give two entries, duplicates are kept, and no
        // element at all is not an error.
        b.Field("ID", IDs);
    }
};

class UploadInquiryResponse : public Payload<UploadInquiryResponse, response> {
public:
    static constexpr std::string_view kElement = "UploadInquiryResponse";

    // Null when the response has no such part, which differs from a part that is present with an
    // empty IDs list; code that looks for ids has to handle both.
    std::unique_ptr<csm::RequiredFiles> RequiredFiles;

    template <class B>
    void Bind(B& b)
    {
        b.Field("RequiredFiles", RequiredFiles);
    }
};

class ClaimCoupon : public Payload<ClaimCoupon, request> {
public:
    static constexpr std::string_view kElement = "ClaimCoupon";

    std::string Coupon;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Coupon", Coupon);
    }
};

// Has no members of its own, so the outcome of the claim cannot be read from anything declared in
// this class.
class ClaimCouponResponse : public Payload<ClaimCouponResponse, response> {
public:
    static constexpr std::string_view kElement = "ClaimCouponResponse";
};

} // namespace csm

// The reading and writing of these documents are compiled once, in UploadCapacityMessages.cpp.
extern template class BoundDocument<csm::GetUploadCapacity>;
// These lines stand outside namespace csm because an explicit instantiation has to be made in a
// namespace enclosing the template, and BoundDocument is global.
extern template class BoundDocument<csm::Size>;
extern template class BoundDocument<csm::ImageThumb>;
extern template class BoundDocument<csm::ImageSmallPreview>;
extern template class BoundDocument<csm::ImageLargePreview>;
extern template class BoundDocument<csm::VideoThumb>;
extern template class BoundDocument<csm::VideoMultiFramePreview>;
extern template class BoundDocument<csm::AudioThumb>;
extern template class BoundDocument<csm::VideoClip>;
extern template class BoundDocument<csm::AudioClip>;
extern template class BoundDocument<csm::ImageUploadCapacity>;
extern template class BoundDocument<csm::VideoUploadCapacity>;
extern template class BoundDocument<csm::AudioUploadCapacity>;
extern template class BoundDocument<csm::GetUploadCapacityResponse>;
extern template class BoundDocument<csm::UploadInquiryFile>;
extern template class BoundDocument<csm::UploadInquiryRequest>;
extern template class BoundDocument<csm::RequiredFiles>;
extern template class BoundDocument<csm::UploadInquiryResponse>;
extern template class BoundDocument<csm::ClaimCoupon>;
extern template class BoundDocument<csm::ClaimCouponResponse>;
