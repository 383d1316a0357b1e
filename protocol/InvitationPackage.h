/*
 * Ties invitation documents to C++ members, so that code fills in or inspects plain fields instead
 * of XML nodes. Each class names its elements once, in a Bind template that takes whichever binder
 * B it is handed, and passes itself to BoundDocument as the type whose Bind is to be used.
 * Ownership follows the nesting: the package owns its invites, and each invite owns its sender and
 * content, so destroying the package frees the whole tree.
 */
#pragma once

#include "protocol/XmlBinding.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Invitation files (".zro"): a "VadroPackage" of "EmailInvite" elements, each
// naming its sender and the content it invites to.
namespace Misc {

class Sender : public BoundDocument<Sender> {
public:
    static constexpr std::string_view kElement = "Sender";

    std::string ClientGUID;
    std::string MachineGUID;
    std::string Username;
    std::string Alias;
    std::string ProfileName;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientGUID", ClientGUID);
        b.Field("MachineGUID", MachineGUID);
        b.Field("Username", Username);
        b.Field("Alias", Alias);
        b.Field("ProfileName", ProfileName);
    }
};

class InviteContentContainer : public BoundDocument<InviteContentContainer> {
public:
    static constexpr std::string_view kElement = "InviteContentContainer";

    std::string GUID;
    std::string Name;
    std::string Type;
    std::string Rating;

    template <class B>
    void Bind(B& b)
    {
        b.Field("GUID", GUID);
        b.Field("Name", Name);
        b.Field("Type", Type);
        b.Field("Rating", Rating);
    }
};

class EmailInvite : public BoundDocument<EmailInvite> {
public:
    static constexpr std::string_view kElement = "EmailInvite";

    std::string version; // attribute "version"
    std::string InviteType;
    std::string InviteMessage;
    // Null until set, so test it before use. The Misc:: prefix is needed because the member has
    // the same name as its class, which it hides inside EmailInvite.
    std::unique_ptr<Misc::Sender> Sender;
    std::unique_ptr<Misc::InviteContentContainer> InviteContentContainer;
    std::string ServerCoupon;
    std::string ClientCoupon;
    std::string WebPresenceURL;
    std::string DateTime;

    template <class B>
    void Bind(B& b)
    {
        // The one value here bound as an attribute; the others are bound as fields.
        b.Attribute("version", version);
        b.Field("InviteType", InviteType);
        b.Field("InviteMessage", InviteMessage);
        b.Field("Sender", Sender);
        b.Field("InviteContentContainer", InviteContentContainer);
        b.Field("ServerCoupon", ServerCoupon);
        b.Field("ClientCoupon", ClientCoupon);
        b.Field("WebPresenceURL", WebPresenceURL);
        b.Field("DateTime", DateTime);
    }
};

class VadroPackage : public BoundDocument<VadroPackage> {
public:
    static constexpr std::string_view kElement = "VadroPackage";

    // Holding the invites by unique_ptr means a package cannot be copied.
    std::vector<std::unique_ptr<EmailInvite>> EmailInvites; // element "EmailInvite"

    template <class B>
    void Bind(B& b)
    {
        b.Field("EmailInvite", EmailInvites);
    }
};

} // namespace Misc

// The reading and writing of these documents are compiled once, in InvitationPackage.cpp.
extern template class BoundDocument<Misc::Sender>;
extern template class BoundDocument<Misc::InviteContentContainer>;
extern template class BoundDocument<Misc::EmailInvite>;
// A declaration here needs its matching definition in InvitationPackage.cpp, or users of the class
// can fail to link.
extern template class BoundDocument<Misc::VadroPackage>;
