#pragma once

#include "protocol/CsmMessage.h"
#include "protocol/RosterMessages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Creating and checking an account, signing in and out. Several of these carry
// the account password in clear inside the document, as the servers expect:
// their XML text must never reach the log.
namespace csm {

// The kinds of mail the new member agrees to receive.
class EmailOptIn : public BoundDocument<EmailOptIn> {
public:
    static constexpr std::string_view kElement = "EmailOptIn";

    std::vector<std::string> OptInCodes; // element "OptInCode"

    template <class B>
    void Bind(B& b)
    {
        b.Field("OptInCode", OptInCodes);
    }
};

class CreateAccount : public Payload<CreateAccount, request> {
public:
    static constexpr std::string_view kElement = "CreateAccount";

    std::string Username;
    std::string Password;
    std::string Email;
    std::string Alias; // screen name
    std::unique_ptr<csm::EmailOptIn> EmailOptIn;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Username", Username);
        b.Field("Password", Password);
        b.Field("Email", Email);
        b.Field("Alias", Alias);
        b.Field("EmailOptIn", EmailOptIn);
    }
};

class CreateAccountResponse : public Payload<CreateAccountResponse, response> {
public:
    static constexpr std::string_view kElement = "CreateAccountResponse";

    std::optional<std::string> ClientGUID;     // the new member's id
    std::vector<std::string> SuggestedNames;   // element "SuggestedName": user names offered instead

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientGUID", ClientGUID);
        b.Field("SuggestedName", SuggestedNames);
    }
};

// Checks an existing account before it is set up on this machine.
class ValidateAccount : public Payload<ValidateAccount, request> {
public:
    static constexpr std::string_view kElement = "ValidateAccount";

    std::string Username;
    std::string Password;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Username", Username);
        b.Field("Password", Password);
    }
};

class ValidateAccountResponse : public Payload<ValidateAccountResponse, response> {
public:
    static constexpr std::string_view kElement = "ValidateAccountResponse";

    std::string ClientGUID;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientGUID", ClientGUID);
    }
};

// A named text value. The environment report and member profiles share the
// layout under different element names.
template <class Derived>
class FieldValueDocument : public BoundDocument<Derived> {
public:
    std::string Field; // the value's name
    std::string Value;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Field", Field);
        b.Field("Value", Value);
    }
};

// One value of the client environment report.
class ComponentValue : public FieldValueDocument<ComponentValue> {
public:
    static constexpr std::string_view kElement = "ComponentValue";
};

class ComponentStats : public BoundDocument<ComponentStats> {
public:
    static constexpr std::string_view kElement = "ComponentStats";

    std::vector<std::unique_ptr<ComponentValue>> Values; // element "ComponentValue"

    template <class B>
    void Bind(B& b)
    {
        b.Field("ComponentValue", Values);
    }
};

class ClientLogin : public Payload<ClientLogin, request> {
public:
    static constexpr std::string_view kElement = "ClientLogin";

    std::optional<std::string> ClientGUID;
    std::string MachineGUID;
    std::string Version;
    std::string Username;
    std::string Password;
    std::string InternalIPAddress;
    std::int32_t InternalPort = 0;
    std::int32_t ExternalPort = 0;
    std::string PublicKey;
    std::string Speed;
    std::string ISOLanguage;
    std::string ISOCountry;
    std::string SubNetworkID;
    std::string ProductCodeORGUID;
    std::unique_ptr<csm::ComponentStats> ComponentStats;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientGUID", ClientGUID);
        b.Field("MachineGUID", MachineGUID);
        b.Field("Version", Version);
        b.Field("Username", Username);
        b.Field("Password", Password);
        b.Field("InternalIPAddress", InternalIPAddress);
        b.Field("InternalPort", InternalPort);
        b.Field("ExternalPort", ExternalPort);
        b.Field("PublicKey", PublicKey);
        b.Field("Speed", Speed);
        b.Field("ISOLanguage", ISOLanguage);
        b.Field("ISOCountry", ISOCountry);
        b.Field("SubNetworkID", SubNetworkID);
        b.Field("ProductCodeORGUID", ProductCodeORGUID);
        b.Field("ComponentStats", ComponentStats);
    }
};

class ClientLoginResponse : public Payload<ClientLoginResponse, response> {
public:
    static constexpr std::string_view kElement = "ClientLoginResponse";

    std::string ClientGUID;
    bool IsFirewalled = false;
    std::int32_t AdMaxRunningTime = 0;
    std::string HomeProxyNodeID;
    std::string HomeProxyHostname;
    std::int32_t HomeProxyPort = 0;
    std::vector<std::unique_ptr<Action>> Actions; // element "Action": delivered with the sign-in

    template <class B>
    void Bind(B& b)
    {
        b.Field("ClientGUID", ClientGUID);
        b.Field("IsFirewalled", IsFirewalled);
        b.Field("AdMaxRunningTime", AdMaxRunningTime);
        b.Field("HomeProxyNodeID", HomeProxyNodeID);
        b.Field("HomeProxyHostname", HomeProxyHostname);
        b.Field("HomeProxyPort", HomeProxyPort);
        b.Field("Action", Actions);
    }
};

} // namespace csm

// The reading and writing of these documents are compiled once, in AccountMessages.cpp.
extern template class BoundDocument<csm::EmailOptIn>;
extern template class BoundDocument<csm::CreateAccount>;
extern template class BoundDocument<csm::CreateAccountResponse>;
extern template class BoundDocument<csm::ValidateAccount>;
extern template class BoundDocument<csm::ValidateAccountResponse>;
extern template class BoundDocument<csm::ComponentValue>;
extern template class BoundDocument<csm::ComponentStats>;
extern template class BoundDocument<csm::ClientLogin>;
extern template class BoundDocument<csm::ClientLoginResponse>;
