/*
 * Describes XML messages as classes: kElement names the element, and a Bind, where there are
 * fields, lists them once for reading as well as writing. Requests and responses come in pairs
 * whose names differ by the Response suffix. FindPeer yields members with their GUID,
 * GetPeerNetworkIdentity takes GUIDs and yields addresses and relay nodes, and ClientRelay carries
 * a message by way of the server when no direct path works.
 */
#pragma once

#include "protocol/CsmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finding members, learning how to reach them (their network identity),
// publishing the client's own identity, and relaying a peer message through
// the server to a member that cannot be reached directly.
namespace csm {

// SearchCode has no usable default: a fresh request holds an empty text, which is neither of its
// two codes, so set it together with SearchText.
class FindPeer : public Payload<FindPeer, request> {
public:
    static constexpr std::string_view kElement = "FindPeer";

    std::string SearchText;
    std::string SearchCode; // "0002" or "0005", by the kind of search
    bool OnlineOnly = false;
    bool PublicOnly = false;

    // Bind is not const because reading has to assign the members, so it cannot be called on a
    // const object. B is fixed at compile time, and the member's type tells Field what to handle:
    // text, flag, number, optional, child document or list. A member without a Field call here is
    // neither read nor written.
    template <class B>
    void Bind(B& b)
    {
        b.Field("SearchText", SearchText);
        b.Field("SearchCode", SearchCode);
        b.Field("OnlineOnly", OnlineOnly);
        b.Field("PublicOnly", PublicOnly);
    }
};

// One member found.
class Peer : public BoundDocument<Peer> {
public:
    static constexpr std::string_view kElement = "Peer";

    std::string GUID;
    std::optional<std::string> Name;
    std::string Username;
    std::string Alias;
    std::string Status;
    bool AcceptsAdultMaterial = false;

    template <class B>
    void Bind(B& b)
    {
        b.Field("GUID", GUID);
        b.Field("Name", Name);
        b.Field("Username", Username);
        b.Field("Alias", Alias);
        b.Field("Status", Status);
        b.Field("AcceptsAdultMaterial", AcceptsAdultMaterial);
    }
};

class FindPeerResponse : public Payload<FindPeerResponse, response> {
public:
    static constexpr std::string_view kElement = "FindPeerResponse";

    // Owns the hits, and the unique_ptr entries make the response impossible to copy. Bind names
    // the single element and no wrapper, so three hits are three "Peer" elements side by side.
    std::vector<std::unique_ptr<Peer>> Peers; // element "Peer"

    template <class B>
    void Bind(B& b)
    {
        b.Field("Peer", Peers);
    }
};

// Asks about several members at once. Each entry of the answer has its own PeerGUID, so match
// entries by that and not by position.
class GetPeerNetworkIdentity : public Payload<GetPeerNetworkIdentity, request> {
public:
    static constexpr std::string_view kElement = "GetPeerNetworkIdentity";

    std::vector<std::string> PeerGUIDs; // element "PeerGUID"

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUIDs);
    }
};

// How a member's client is reached: directly or through its relay node.
class NetworkInfo : public BoundDocument<NetworkInfo> {
public:
    static constexpr std::string_view kElement = "NetworkInfo";

    std::string MachineGUID;
    bool IsFirewalled = false;
    std::string ExternalIPAddress;
    // Ports are kept in 32 bits, which covers the range up to 65535; a signed 16-bit field would
    // turn 50000 into -15536.
    std::int32_t ExternalPort = 0;
    std::string InternalIPAddress;
    std::int32_t InternalPort = 0;
    std::string HomeProxyNodeID;
    std::string HomeProxyHostname;
    std::int32_t HomeProxyPort = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("MachineGUID", MachineGUID);
        b.Field("IsFirewalled", IsFirewalled);
        b.Field("ExternalIPAddress", ExternalIPAddress);
        b.Field("ExternalPort", ExternalPort);
        b.Field("InternalIPAddress", InternalIPAddress);
        b.Field("InternalPort", InternalPort);
        b.Field("HomeProxyNodeID", HomeProxyNodeID);
        b.Field("HomeProxyHostname", HomeProxyHostname);
        b.Field("HomeProxyPort", HomeProxyPort);
    }
};

class PeerNetworkIdentity : public BoundDocument<PeerNetworkIdentity> {
public:
    static constexpr std::string_view kElement = "PeerNetworkIdentity";

    std::string PeerGUID;
    std::string Version;
    std::string Alias;
    std::string Username;
    std::string PublicKey;
    std::string Speed;
    std::string Status;
    std::string ISOLanguage;
    std::string ISOCountry;
    bool AcceptsAdultMaterial = false;
    // The csm:: prefix is needed because the member has the name of its type, and within a class a
    // name may not first mean the type and then the member. The pointer starts null, so check it
    // before reading an address.
    std::unique_ptr<csm::NetworkInfo> NetworkInfo;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
        b.Field("Version", Version);
        b.Field("Alias", Alias);
        b.Field("Username", Username);
        b.Field("PublicKey", PublicKey);
        b.Field("Speed", Speed);
        b.Field("Status", Status);
        b.Field("ISOLanguage", ISOLanguage);
        b.Field("ISOCountry", ISOCountry);
        b.Field("AcceptsAdultMaterial", AcceptsAdultMaterial);
        b.Field("NetworkInfo", NetworkInfo);
    }
};

class GetPeerNetworkIdentityResponse : public Payload<GetPeerNetworkIdentityResponse, response> {
public:
    static constexpr std::string_view kElement = "GetPeerNetworkIdentityResponse";

    std::vector<std::unique_ptr<PeerNetworkIdentity>> Identities; // element "PeerNetworkIdentity"

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerNetworkIdentity", Identities);
    }
};

// The client's own identity. The servers expect the account password here.
class UpdateNetworkIdentity : public Payload<UpdateNetworkIdentity, request> {
public:
    static constexpr std::string_view kElement = "UpdateNetworkIdentity";

    std::string Version;
    std::string Alias;
    std::string Email;
    std::string Password;
    std::string IPAddress;
    std::string PublicKey;
    std::string Speed;
    std::string ISOLanguage;
    std::string ISOCountry;
    bool AcceptsAdultMaterial = false;
    std::int32_t ExternalPort = 0;
    std::int32_t InternalPort = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Version", Version);
        b.Field("Alias", Alias);
        b.Field("Email", Email);
        b.Field("Password", Password);
        b.Field("IPAddress", IPAddress);
        b.Field("PublicKey", PublicKey);
        b.Field("Speed", Speed);
        b.Field("ISOLanguage", ISOLanguage);
        b.Field("ISOCountry", ISOCountry);
        b.Field("AcceptsAdultMaterial", AcceptsAdultMaterial);
        b.Field("ExternalPort", ExternalPort);
        b.Field("InternalPort", InternalPort);
    }
};

// Declares no fields and therefore no Bind; anything more comes from the base class.
class UpdateNetworkIdentityResponse : public Payload<UpdateNetworkIdentityResponse, response> {
public:
    static constexpr std::string_view kElement = "UpdateNetworkIdentityResponse";
};

// A peer message for the server to pass on. Data is the whole peer document
// as SaveXmlToString wrote it, declaration included; it travels as escaped
// character data.
class ClientRelay : public Payload<ClientRelay, request> {
public:
    static constexpr std::string_view kElement = "ClientRelay";

    // A relayed message is received as an Action of type kRelayedPeerMessage (RosterMessages.h),
    // where PeerGUID names the sender instead. Do not carry the value from one to the other.
    std::string PeerGUID; // the receiving member
    std::optional<std::string> PeerMachineGUID;
    // An XML declaration may stand only at the very start of a document, so the peer message
    // cannot be nested here as elements and goes as text. The receiver therefore parses twice:
    // this document first, which undoes the escaping, and then Data as a document of its own.
    std::string Data;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
        b.Field("PeerMachineGUID", PeerMachineGUID);
        b.Field("Data", Data);
    }
};

class ClientRelayResponse : public Payload<ClientRelayResponse, response> {
public:
    static constexpr std::string_view kElement = "ClientRelayResponse";
};

} // namespace csm

// The reading and writing of these documents are compiled once, in PeerLookupMessages.cpp.
extern template class BoundDocument<csm::FindPeer>;
extern template class BoundDocument<csm::Peer>;
extern template class BoundDocument<csm::FindPeerResponse>;
extern template class BoundDocument<csm::GetPeerNetworkIdentity>;
extern template class BoundDocument<csm::NetworkInfo>;
extern template class BoundDocument<csm::PeerNetworkIdentity>;
extern template class BoundDocument<csm::GetPeerNetworkIdentityResponse>;
extern template class BoundDocument<csm::UpdateNetworkIdentity>;
extern template class BoundDocument<csm::UpdateNetworkIdentityResponse>;
extern template class BoundDocument<csm::ClientRelay>;
extern template class BoundDocument<csm::ClientRelayResponse>;
