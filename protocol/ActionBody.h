#pragma once

#include "protocol/InvitationPackage.h"
#include "protocol/XmlBinding.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The body of a pending server action of type 6: an "Action" document, sent
// as text inside the action's Data, holding one child per kind of action.
// Coupons are the server's texts naming an invitation ("InviteCoupon") and
// each of its recipients ("ClientCoupon"); dates are texts as the server
// sends them.
namespace scm {

// The inviting member and the invited-to content are written as in
// invitation files.
using Sender = Misc::Sender;
using InviteContentContainer = Misc::InviteContentContainer;

// An invitation from another member; acted on only with both Sender and
// InviteContentContainer.
class PeerInvite : public BoundDocument<PeerInvite> {
public:
    static constexpr std::string_view kElement = "PeerInvite";

    std::string InviteType;
    std::string InviteMessage;
    std::unique_ptr<scm::Sender> Sender;
    std::unique_ptr<scm::InviteContentContainer> InviteContentContainer;
    std::string ClientCoupon;
    std::string WebPresenceURL;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteType", InviteType);
        b.Field("InviteMessage", InviteMessage);
        b.Field("Sender", Sender);
        b.Field("InviteContentContainer", InviteContentContainer);
        b.Field("ClientCoupon", ClientCoupon);
        b.Field("WebPresenceURL", WebPresenceURL);
        b.Field("DateTime", DateTime);
    }
};

// An invitation the member sent has been viewed.
class InviteViewNotification : public BoundDocument<InviteViewNotification> {
public:
    static constexpr std::string_view kElement = "InviteViewNotification";

    std::string ClientCoupon;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientCoupon", ClientCoupon);
        b.Field("DateTime", DateTime);
    }
};

// An invitation the member sent did not reach its recipient.
class InviteFailureNotification : public BoundDocument<InviteFailureNotification> {
public:
    static constexpr std::string_view kElement = "InviteFailureNotification";

    std::string InviteCoupon;
    std::string FailureCode;
    std::optional<std::string> FailureMessage;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteCoupon", InviteCoupon);
        b.Field("FailureCode", FailureCode);
        b.Field("FailureMessage", FailureMessage);
        b.Field("DateTime", DateTime);
    }
};

// An invitation's content has been published on the web.
class InvitePublishNotification : public BoundDocument<InvitePublishNotification> {
public:
    static constexpr std::string_view kElement = "InvitePublishNotification";

    std::string InviteCoupon;
    std::string WebPresenceURL;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteCoupon", InviteCoupon);
        b.Field("WebPresenceURL", WebPresenceURL);
        b.Field("DateTime", DateTime);
    }
};

// An invitation the member sent has expired.
class InviteExpiryNotification : public BoundDocument<InviteExpiryNotification> {
public:
    static constexpr std::string_view kElement = "InviteExpiryNotification";

    std::string InviteCoupon;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteCoupon", InviteCoupon);
        b.Field("DateTime", DateTime);
    }
};

// The delivery state of one recipient of an invitation.
class InviteRecipientStatus : public BoundDocument<InviteRecipientStatus> {
public:
    static constexpr std::string_view kElement = "InviteRecipientStatus";

    std::string ClientCoupon;
    std::string Status;
    std::optional<std::string> StatusMessage;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientCoupon", ClientCoupon);
        b.Field("Status", Status);
        b.Field("StatusMessage", StatusMessage);
        b.Field("DateTime", DateTime);
    }
};

class InviteDeliveryNotification : public BoundDocument<InviteDeliveryNotification> {
public:
    static constexpr std::string_view kElement = "InviteDeliveryNotification";

    std::vector<std::unique_ptr<InviteRecipientStatus>> InviteRecipientStatuses; // element "InviteRecipientStatus"

    template <class B>
    void Bind(B& b)
    {
        b.Field("InviteRecipientStatus", InviteRecipientStatuses);
    }
};

// Fetch the contact list the server prepared.
class FetchPrePopulatedRoster : public BoundDocument<FetchPrePopulatedRoster> {
public:
    static constexpr std::string_view kElement = "FetchPrePopulatedRoster";
};

// The link of a service message: an element "URL" whose own child "URL"
// holds the address.
class URL : public BoundDocument<URL> {
public:
    static constexpr std::string_view kElement = "URL";

    std::string Address; // element "URL"
    std::string Name;

    template <class B>
    void Bind(B& b)
    {
        b.Field("URL", Address);
        b.Field("Name", Name);
    }
};

// A message from the service; PriorityCode "0000" files it in the inbox,
// "9999" shows it at once.
class ServerMessage : public BoundDocument<ServerMessage> {
public:
    static constexpr std::string_view kElement = "ServerMessage";

    std::string Message;
    std::string PriorityCode;
    std::string FromName;
    std::string ContentDescription;
    std::unique_ptr<scm::URL> URL;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Message", Message);
        b.Field("PriorityCode", PriorityCode);
        b.Field("FromName", FromName);
        b.Field("ContentDescription", ContentDescription);
        b.Field("URL", URL);
    }
};

// One package to fetch from the server.
class RelayedPackage : public BoundDocument<RelayedPackage> {
public:
    static constexpr std::string_view kElement = "RelayedPackage";

    std::string Filename;
    std::string Endpoint;
    std::string AlbumName;
    std::string Description;
    std::string Source;
    std::string Type;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Filename", Filename);
        b.Field("Endpoint", Endpoint);
        b.Field("AlbumName", AlbumName);
        b.Field("Description", Description);
        b.Field("Source", Source);
        b.Field("Type", Type);
    }
};

class ExternalRelay : public BoundDocument<ExternalRelay> {
public:
    static constexpr std::string_view kElement = "ExternalRelay";

    std::vector<std::unique_ptr<RelayedPackage>> RelayedPackages; // element "RelayedPackage"

    template <class B>
    void Bind(B& b)
    {
        b.Field("RelayedPackage", RelayedPackages);
    }
};

// The member's profile has changed.
class ProfileUpdateNotification : public BoundDocument<ProfileUpdateNotification> {
public:
    static constexpr std::string_view kElement = "ProfileUpdateNotification";
};

// A body normally holds one kind; every kind present is read and kept, and
// they are written in this order.
class Action : public BoundDocument<Action> {
public:
    static constexpr std::string_view kElement = "Action";

    std::unique_ptr<scm::PeerInvite> PeerInvite;
    std::unique_ptr<scm::InviteViewNotification> InviteViewNotification;
    std::unique_ptr<scm::InviteFailureNotification> InviteFailureNotification;
    std::unique_ptr<scm::InvitePublishNotification> InvitePublishNotification;
    std::unique_ptr<scm::InviteExpiryNotification> InviteExpiryNotification;
    std::unique_ptr<scm::InviteDeliveryNotification> InviteDeliveryNotification;
    std::unique_ptr<scm::FetchPrePopulatedRoster> FetchPrePopulatedRoster;
    std::unique_ptr<scm::ServerMessage> ServerMessage;
    std::unique_ptr<scm::ExternalRelay> ExternalRelay;
    std::unique_ptr<scm::ProfileUpdateNotification> ProfileUpdateNotification;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerInvite", PeerInvite);
        b.Field("InviteViewNotification", InviteViewNotification);
        b.Field("InviteFailureNotification", InviteFailureNotification);
        b.Field("InvitePublishNotification", InvitePublishNotification);
        b.Field("InviteExpiryNotification", InviteExpiryNotification);
        b.Field("InviteDeliveryNotification", InviteDeliveryNotification);
        b.Field("FetchPrePopulatedRoster", FetchPrePopulatedRoster);
        b.Field("ServerMessage", ServerMessage);
        b.Field("ExternalRelay", ExternalRelay);
        b.Field("ProfileUpdateNotification", ProfileUpdateNotification);
    }
};

} // namespace scm

// The reading and writing of these documents are compiled once, in ActionBody.cpp.
extern template class BoundDocument<scm::PeerInvite>;
extern template class BoundDocument<scm::InviteViewNotification>;
extern template class BoundDocument<scm::InviteFailureNotification>;
extern template class BoundDocument<scm::InvitePublishNotification>;
extern template class BoundDocument<scm::InviteExpiryNotification>;
extern template class BoundDocument<scm::InviteRecipientStatus>;
extern template class BoundDocument<scm::InviteDeliveryNotification>;
extern template class BoundDocument<scm::FetchPrePopulatedRoster>;
extern template class BoundDocument<scm::URL>;
extern template class BoundDocument<scm::ServerMessage>;
extern template class BoundDocument<scm::RelayedPackage>;
extern template class BoundDocument<scm::ExternalRelay>;
extern template class BoundDocument<scm::ProfileUpdateNotification>;
extern template class BoundDocument<scm::Action>;
