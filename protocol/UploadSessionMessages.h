#pragma once

#include "protocol/CsmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A hosted upload: the invitation that goes with the uploaded album, for which
// the server hands out a ticket; the upload session opened with that ticket,
// and its end with a completion code.
namespace csm {

// One receiver of the invitation (one element per receiver, despite the name):
// a member by id or an address by e-mail.
class InviteReceiverList : public BoundDocument<InviteReceiverList> {
public:
    static constexpr std::string_view kElement = "InviteReceiverList";

    std::optional<std::string> PeerGUID;
    std::optional<std::string> Email;
    std::string Coupon;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
        b.Field("Email", Email);
        b.Field("Coupon", Coupon);
    }
};

// The album the invitation is about.
class InviteContentContainer : public BoundDocument<InviteContentContainer> {
public:
    static constexpr std::string_view kElement = "InviteContentContainer";

    std::string GUID;
    std::string Name;
    std::string Description;
    std::string Rating;
    std::int32_t NumMedia = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("GUID", GUID);
        b.Field("Name", Name);
        b.Field("Description", Description);
        b.Field("Rating", Rating);
        b.Field("NumMedia", NumMedia);
    }
};

// One preview made of a medium. Inside InviteContentList it is filed under
// "UploadMediaDetails" (BoundDocument::WriteAs), on its own as "MediaDetails".
class MediaDetails : public BoundDocument<MediaDetails> {
public:
    static constexpr std::string_view kElement = "MediaDetails";

    std::string PreviewDescriptor;
    std::string Type; // which preview of its media kind: "0001", "0002" or "0003"
    std::optional<std::string> Token;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PreviewDescriptor", PreviewDescriptor);
        b.Field("Type", Type);
        b.Field("Token", Token);
    }
};

// One medium of the album (one element per medium).
class InviteContentList : public BoundDocument<InviteContentList> {
public:
    static constexpr std::string_view kElement = "InviteContentList";

    // Upload media codes; video and audio are the other way round from the
    // content-type flags of the local records.
    static constexpr std::string_view kMediaOther = "0000";
    static constexpr std::string_view kMediaPicture = "0001";
    static constexpr std::string_view kMediaVideo = "0002";
    static constexpr std::string_view kMediaAudio = "0003";

    std::string GUID;
    std::string Name;
    std::string Description;
    std::string MediaType;
    std::string Metadata;
    std::vector<std::unique_ptr<MediaDetails>> UploadMediaDetails; // element "UploadMediaDetails"

    // The upload code of a local content-type flag ("0001" picture,
    // "0002" audio, "0003" video); anything else is "0000".
    static std::string_view MediaTypeOfContentType(std::string_view contentTypeFlag);

    template <class B>
    void Bind(B& b)
    {
        b.Field("GUID", GUID);
        b.Field("Name", Name);
        b.Field("Description", Description);
        b.Field("MediaType", MediaType);
        b.Field("Metadata", Metadata);
        b.Field("UploadMediaDetails", UploadMediaDetails);
    }
};

class InviteUpload : public Payload<InviteUpload, request> {
public:
    static constexpr std::string_view kElement = "InviteUpload";

    std::vector<std::unique_ptr<InviteReceiverList>> Receivers; // element "InviteReceiverList"
    std::string PersonalMessage;
    std::string InviteType;
    std::string InviteCoupon;
    std::unique_ptr<csm::InviteContentContainer> InviteContentContainer;
    std::vector<std::unique_ptr<InviteContentList>> Contents; // element "InviteContentList"

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteReceiverList", Receivers);
        b.Field("PersonalMessage", PersonalMessage);
        b.Field("InviteType", InviteType);
        b.Field("InviteCoupon", InviteCoupon);
        b.Field("InviteContentContainer", InviteContentContainer);
        b.Field("InviteContentList", Contents);
    }
};

class InviteUploadResponse : public Payload<InviteUploadResponse, response> {
public:
    static constexpr std::string_view kElement = "InviteUploadResponse";

    std::string UploadSessionTicket;

    template <class B>
    void Bind(B& b)
    {
        b.Field("UploadSessionTicket", UploadSessionTicket);
    }
};

class UploadSessionStart : public Payload<UploadSessionStart, request> {
public:
    static constexpr std::string_view kElement = "UploadSessionStart";

    // From InviteUploadResponse or SetAvatarResponse.
    std::optional<std::string> Ticket;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Ticket", Ticket);
    }
};

class UploadSessionStartResponse : public Payload<UploadSessionStartResponse, response> {
public:
    static constexpr std::string_view kElement = "UploadSessionStartResponse";

    std::string Endpoint; // where the session's files are put

    template <class B>
    void Bind(B& b)
    {
        b.Field("Endpoint", Endpoint);
    }
};

class UploadSessionEnd : public Payload<UploadSessionEnd, request> {
public:
    static constexpr std::string_view kElement = "UploadSessionEnd";

    static constexpr std::string_view kSucceeded = "0000";
    static constexpr std::string_view kFailed = "0001";

    std::string SessionToken;
    std::string CompletionCode;

    template <class B>
    void Bind(B& b)
    {
        b.Field("SessionToken", SessionToken);
        b.Field("CompletionCode", CompletionCode);
    }
};

class UploadSessionEndResponse : public Payload<UploadSessionEndResponse, response> {
public:
    static constexpr std::string_view kElement = "UploadSessionEndResponse";
};

} // namespace csm

// The reading and writing of these documents are compiled once, in UploadSessionMessages.cpp.
extern template class BoundDocument<csm::InviteReceiverList>;
extern template class BoundDocument<csm::InviteContentContainer>;
extern template class BoundDocument<csm::MediaDetails>;
extern template class BoundDocument<csm::InviteContentList>;
extern template class BoundDocument<csm::InviteUpload>;
extern template class BoundDocument<csm::InviteUploadResponse>;
extern template class BoundDocument<csm::UploadSessionStart>;
extern template class BoundDocument<csm::UploadSessionStartResponse>;
extern template class BoundDocument<csm::UploadSessionEnd>;
extern template class BoundDocument<csm::UploadSessionEndResponse>;
