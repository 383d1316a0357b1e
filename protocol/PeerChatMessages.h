#pragma once

#include "protocol/CcmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Peer payloads of chat, status, contact kind, notices of what a member did
// with someone's content, comments, share notices and invitation coupons.
// Identifiers are GUID texts, codes four-digit texts ("0001").
namespace ccm {

class SendChatMessage : public Payload<SendChatMessage, request> {
public:
    static constexpr std::string_view kElement = "SendChatMessage";

    std::string Message;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Message", Message);
    }
};

// An invitation, from the chat window, to look at one piece of content.
class SendChatInvite : public Payload<SendChatInvite, request> {
public:
    static constexpr std::string_view kElement = "SendChatInvite";

    std::string ContentType;
    std::string ContentName;
    std::string ContentGUID;
    std::string ContentData;
    std::string ContentRating;
    std::optional<std::string> ContentContainerGUID;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ContentType", ContentType);
        b.Field("ContentName", ContentName);
        b.Field("ContentGUID", ContentGUID);
        b.Field("ContentData", ContentData);
        b.Field("ContentRating", ContentRating);
        b.Field("ContentContainerGUID", ContentContainerGUID);
    }
};

// What the sender did with one piece of the receiver's content.
class UserAction : public BoundDocument<UserAction> {
public:
    static constexpr std::string_view kElement = "UserAction";

    std::string ContentType;
    std::string ContentGUID;
    std::string ActionCode;
    std::string UserName;
    std::string Alias;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ContentType", ContentType);
        b.Field("ContentGUID", ContentGUID);
        b.Field("ActionCode", ActionCode);
        b.Field("UserName", UserName);
        b.Field("Alias", Alias);
    }
};

class NotifyUserAction : public Payload<NotifyUserAction, request> {
public:
    static constexpr std::string_view kElement = "NotifyUserAction";

    std::vector<std::unique_ptr<ccm::UserAction>> UserActions; // element "UserAction"

    template <class B>
    void Bind(B& b)
    {
        b.Field("UserAction", UserActions);
    }
};

// What the sender did concerning the receiver as a contact. The names are
// empty while the sender browses anonymously.
class ContactAction : public BoundDocument<ContactAction> {
public:
    static constexpr std::string_view kElement = "ContactAction";

    std::string ActionType;
    std::string UserName;
    std::string Alias;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ActionType", ActionType);
        b.Field("UserName", UserName);
        b.Field("Alias", Alias);
    }
};

class NotifyContactAction : public Payload<NotifyContactAction, request> {
public:
    static constexpr std::string_view kElement = "NotifyContactAction";

    std::vector<std::unique_ptr<ccm::ContactAction>> ContactActions; // element "ContactAction"

    template <class B>
    void Bind(B& b)
    {
        b.Field("ContactAction", ContactActions);
    }
};

// A comment on one of the receiver's files.
class SendComment : public Payload<SendComment, request> {
public:
    static constexpr std::string_view kElement = "SendComment";

    std::string CommentGUID;
    std::string FromUserName;
    std::string FromAlias;
    std::string ToFilename;
    std::string ToFileGuid; // spelt so on the wire, unlike every other GUID element
    std::string Message;

    template <class B>
    void Bind(B& b)
    {
        b.Field("CommentGUID", CommentGUID);
        b.Field("FromUserName", FromUserName);
        b.Field("FromAlias", FromAlias);
        b.Field("ToFilename", ToFilename);
        b.Field("ToFileGuid", ToFileGuid);
        b.Field("Message", Message);
    }
};

// Tells a contact that the sender shares an album with it.
class ShareNotify : public Payload<ShareNotify, request> {
public:
    static constexpr std::string_view kElement = "ShareNotify";

    std::string UniGUID;
    std::string FromUserName;
    std::string FromAlias;
    std::string AlbumGUID;
    std::string AlbumName;
    bool IsAdult = false;
    bool IsPrivate = false;

    template <class B>
    void Bind(B& b)
    {
        b.Field("UniGUID", UniGUID);
        b.Field("FromUserName", FromUserName);
        b.Field("FromAlias", FromAlias);
        b.Field("AlbumGUID", AlbumGUID);
        b.Field("AlbumName", AlbumName);
        b.Field("IsAdult", IsAdult);
        b.Field("IsPrivate", IsPrivate);
    }
};

// Claims the coupon of an accepted invitation from the member who sent it.
class ClaimCoupon : public Payload<ClaimCoupon, request> {
public:
    static constexpr std::string_view kElement = "ClaimCoupon";

    std::string Coupon;
    std::string UserName;
    std::string Alias;
    std::string ClaimCode;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Coupon", Coupon);
        b.Field("UserName", UserName);
        b.Field("Alias", Alias);
        b.Field("ClaimCode", ClaimCode);
    }
};

class ClaimCouponResponse : public Payload<ClaimCouponResponse, response> {
public:
    static constexpr std::string_view kElement = "ClaimCouponResponse";

    // The answer sets no value of its own; false is what goes out.
    bool PermissionChanged = false;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PermissionChanged", PermissionChanged);
    }
};

// The sender's new status ("0000" when it signs out).
class OnlineStatusUpdate : public Payload<OnlineStatusUpdate, request> {
public:
    static constexpr std::string_view kElement = "OnlineStatusUpdate";

    std::string StatusCode;

    template <class B>
    void Bind(B& b)
    {
        b.Field("StatusCode", StatusCode);
    }
};

// The answering client's own status, for "GetOnlineStatus".
class GetOnlineStatusResponse : public Payload<GetOnlineStatusResponse, response> {
public:
    static constexpr std::string_view kElement = "GetOnlineStatusResponse";

    std::string StatusCode;

    template <class B>
    void Bind(B& b)
    {
        b.Field("StatusCode", StatusCode);
    }
};

// Which kind of contact the receiver is for the sender.
class InformPeerType : public Payload<InformPeerType, request> {
public:
    static constexpr std::string_view kElement = "InformPeerType";

    std::string Type;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Type", Type);
    }
};

class InformPeerTypeResponse : public Payload<InformPeerTypeResponse, response> {
public:
    static constexpr std::string_view kElement = "InformPeerTypeResponse";

    bool HasPrivateAccess = false;

    template <class B>
    void Bind(B& b)
    {
        b.Field("HasPrivateAccess", HasPrivateAccess);
    }
};

// The sender's upload slots. The numbers go as given; the message does not
// compare them.
class NotifySlotCount : public Payload<NotifySlotCount, request> {
public:
    static constexpr std::string_view kElement = "NotifySlotCount";

    std::int32_t Total = 0;
    std::int32_t Active = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Total", Total);
        b.Field("Active", Active);
    }
};

} // namespace ccm

// The reading and writing of these documents are compiled once, in PeerChatMessages.cpp.
extern template class BoundDocument<ccm::SendChatMessage>;
extern template class BoundDocument<ccm::SendChatInvite>;
extern template class BoundDocument<ccm::UserAction>;
extern template class BoundDocument<ccm::NotifyUserAction>;
extern template class BoundDocument<ccm::ContactAction>;
extern template class BoundDocument<ccm::NotifyContactAction>;
extern template class BoundDocument<ccm::SendComment>;
extern template class BoundDocument<ccm::ShareNotify>;
extern template class BoundDocument<ccm::ClaimCoupon>;
extern template class BoundDocument<ccm::ClaimCouponResponse>;
extern template class BoundDocument<ccm::OnlineStatusUpdate>;
extern template class BoundDocument<ccm::GetOnlineStatusResponse>;
extern template class BoundDocument<ccm::InformPeerType>;
extern template class BoundDocument<ccm::InformPeerTypeResponse>;
extern template class BoundDocument<ccm::NotifySlotCount>;
