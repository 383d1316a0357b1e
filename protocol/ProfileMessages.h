/*
 * Defines the XML messages of three separate exchanges. Reading a profile sends field names in a
 * FieldList and gets ProfileValue entries back, while writing one sends SetProfileValue entries
 * directly. Avatars are set in two stages: SetAvatar announces the pictures with their tokens,
 * then the ticket in its response opens the upload session that takes the pictures themselves. The
 * advertisement request has no fields, and its answer has one child for an advertisement and
 * another for none.
 */
#pragma once

#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/UploadCapacityMessages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Members' profiles and avatar pictures, and the advertisement shown by the
// media player. Profile fields are named by text: "Name", "City", "Country",
// "Birthdate", "Gender" ("F", "M" or a blank), "Bio", "Email", "Website".
namespace csm {

// The names of the profile fields asked for.
class FieldList : public BoundDocument<FieldList> {
public:
    static constexpr std::string_view kElement = "FieldList";

    // Asking for "Name" and "City" makes two entries here, written as two "Field" elements inside
    // the one FieldList. The names are not checked, so a misspelled one compiles and is sent as it
    // stands.
    std::vector<std::string> Fields; // element "Field"

    template <class B>
    void Bind(B& b)
    {
        b.Field("Field", Fields);
    }
};

class GetPeerProfile : public Payload<GetPeerProfile, request> {
public:
    static constexpr std::string_view kElement = "GetPeerProfile";

    std::string PeerGUID;
    // Starts null, so create the FieldList before adding names to it. The csm:: prefix is needed
    // because the member shares the name of its type.
    std::unique_ptr<csm::FieldList> FieldList;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
        b.Field("FieldList", FieldList);
    }
};

// Has no Bind of its own: the fields come from FieldValueDocument, declared in an included header,
// and this class adds just the element name. Changing that base also changes any other document
// built on it.
class ProfileValue : public FieldValueDocument<ProfileValue> {
public:
    static constexpr std::string_view kElement = "ProfileValue";
};

class GetPeerProfileResponse : public Payload<GetPeerProfileResponse, response> {
public:
    static constexpr std::string_view kElement = "GetPeerProfileResponse";

    std::vector<std::unique_ptr<ProfileValue>> Values; // element "ProfileValue"

    template <class B>
    void Bind(B& b)
    {
        b.Field("ProfileValue", Values);
    }
};

// One field of the own profile; no Value when the client has none for it.
class SetProfileValue : public BoundDocument<SetProfileValue> {
public:
    static constexpr std::string_view kElement = "SetProfileValue";

    std::string Field;
    // No value and an empty text are different statements, so leave the optional unset for a
    // missing value instead of assigning a text of zero characters.
    std::optional<std::string> Value;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Field", Field);
        b.Field("Value", Value);
    }
};

class SetProfile : public Payload<SetProfile, request> {
public:
    static constexpr std::string_view kElement = "SetProfile";

    std::vector<std::unique_ptr<SetProfileValue>> Values; // element "SetProfileValue"

    template <class B>
    void Bind(B& b)
    {
        b.Field("SetProfileValue", Values);
    }
};

class SetProfileResponse : public Payload<SetProfileResponse, response> {
public:
    static constexpr std::string_view kElement = "SetProfileResponse";
};

class GetPeerAvatarList : public Payload<GetPeerAvatarList, request> {
public:
    static constexpr std::string_view kElement = "GetPeerAvatarList";

    std::string PeerGUID;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
    }
};

// One avatar picture of a member.
class PeerAvatar : public BoundDocument<PeerAvatar> {
public:
    static constexpr std::string_view kElement = "PeerAvatar";

    // The entry holds a digest and a location but not the picture's bytes, so showing the picture
    // takes a further download.
    std::string Id;
    std::string MD5;      // digest of the picture
    std::string Endpoint; // where the picture is downloaded from

    template <class B>
    void Bind(B& b)
    {
        b.Field("Id", Id);
        b.Field("MD5", MD5);
        b.Field("Endpoint", Endpoint);
    }
};

class GetPeerAvatarListResponse : public Payload<GetPeerAvatarListResponse, response> {
public:
    static constexpr std::string_view kElement = "GetPeerAvatarListResponse";

    std::vector<std::unique_ptr<PeerAvatar>> Avatars; // element "PeerAvatar"

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerAvatar", Avatars);
    }
};

// One picture to upload. UploadToken is the item token under which it is put
// in the upload session; absent when the client has no avatar picture.
class AvatarUploadInfo : public BoundDocument<AvatarUploadInfo> {
public:
    static constexpr std::string_view kElement = "AvatarUploadInfo";

    std::string Id;
    // The token ties the two stages together: it must be the same text here and in the upload
    // session. Two pictures of one request need different tokens, or the session could not tell
    // them apart.
    std::optional<std::string> UploadToken;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Id", Id);
        b.Field("UploadToken", UploadToken);
    }
};

class SetAvatar : public Payload<SetAvatar, request> {
public:
    static constexpr std::string_view kElement = "SetAvatar";

    std::vector<std::unique_ptr<AvatarUploadInfo>> Pictures; // element "AvatarUploadInfo"

    template <class B>
    void Bind(B& b)
    {
        b.Field("AvatarUploadInfo", Pictures);
    }
};

class SetAvatarResponse : public Payload<SetAvatarResponse, response> {
public:
    static constexpr std::string_view kElement = "SetAvatarResponse";

    // Test it before starting the upload; without a ticket there is no session to put the pictures
    // in.
    std::optional<std::string> UploadSessionTicket; // for UploadSessionStart

    template <class B>
    void Bind(B& b)
    {
        b.Field("UploadSessionTicket", UploadSessionTicket);
    }
};

class GetAdPackage : public Payload<GetAdPackage, request> {
public:
    static constexpr std::string_view kElement = "GetAdPackage";
};

// Present when there is no advertisement.
class NoAd : public BoundDocument<NoAd> {
public:
    // There are no fields, so presence is the whole message: what counts is whether the NoAd
    // pointer of GetAdPackageResponse is set.
    static constexpr std::string_view kElement = "NoAd";
};

class AdMediaPreferredSize : public BoundDocument<AdMediaPreferredSize> {
public:
    static constexpr std::string_view kElement = "AdMediaPreferredSize";

    // The type csm::Size comes from an included header. The way to it from an AdPackage leads
    // through two pointers, AdMediaPreferredSize and then Size; both start null and each needs its
    // own check.
    std::unique_ptr<csm::Size> Size;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Size", Size);
    }
};

class AdPackage : public BoundDocument<AdPackage> {
public:
    static constexpr std::string_view kElement = "AdPackage";

    std::string AdMediaGUID;
    std::string AdMediaType;
    std::string AdContentURL;
    std::int32_t AdDuration = 0;
    std::unique_ptr<csm::AdMediaPreferredSize> AdMediaPreferredSize;
    std::string AdSponsorURL;
    std::string AdSponsorText;

    template <class B>
    void Bind(B& b)
    {
        b.Field("AdMediaGUID", AdMediaGUID);
        b.Field("AdMediaType", AdMediaType);
        b.Field("AdContentURL", AdContentURL);
        b.Field("AdDuration", AdDuration);
        b.Field("AdMediaPreferredSize", AdMediaPreferredSize);
        b.Field("AdSponsorURL", AdSponsorURL);
        b.Field("AdSponsorText", AdSponsorText);
    }
};

class GetAdPackageResponse : public Payload<GetAdPackageResponse, response> {
public:
    static constexpr std::string_view kElement = "GetAdPackageResponse";

    // These are two independent pointers, and the class itself allows both to be null or both to
    // be set. Test AdPackage before using it and do not conclude from a null NoAd that it is
    // there.
    std::unique_ptr<csm::NoAd> NoAd;
    std::unique_ptr<csm::AdPackage> AdPackage;

    template <class B>
    void Bind(B& b)
    {
        b.Field("NoAd", NoAd);
        b.Field("AdPackage", AdPackage);
    }
};

} // namespace csm

// The reading and writing of these documents are compiled once, in ProfileMessages.cpp.
extern template class BoundDocument<csm::FieldList>;
// The list stands after the end of namespace csm because an explicit instantiation must appear in
// a namespace that encloses its template, and BoundDocument is named here from global scope.
extern template class BoundDocument<csm::GetPeerProfile>;
extern template class BoundDocument<csm::ProfileValue>;
extern template class BoundDocument<csm::GetPeerProfileResponse>;
extern template class BoundDocument<csm::SetProfileValue>;
extern template class BoundDocument<csm::SetProfile>;
extern template class BoundDocument<csm::SetProfileResponse>;
extern template class BoundDocument<csm::GetPeerAvatarList>;
extern template class BoundDocument<csm::PeerAvatar>;
extern template class BoundDocument<csm::GetPeerAvatarListResponse>;
extern template class BoundDocument<csm::AvatarUploadInfo>;
extern template class BoundDocument<csm::SetAvatar>;
extern template class BoundDocument<csm::SetAvatarResponse>;
extern template class BoundDocument<csm::GetAdPackage>;
extern template class BoundDocument<csm::NoAd>;
extern template class BoundDocument<csm::AdMediaPreferredSize>;
extern template class BoundDocument<csm::AdPackage>;
extern template class BoundDocument<csm::GetAdPackageResponse>;
