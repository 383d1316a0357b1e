/*
 * Maps an XML document onto plain C++ objects. Each class names its element in kElement and pairs
 * element names with members in its Bind template, so one list of fields serves whatever binder is
 * passed in. Nested parts are held by pointer, and a part that was not in the document stays null.
 * ParseNetworkDirectory loads the whole tree, decides which parts must be there and copies the
 * values out, so the objects live no longer than that call.
 */
#pragma once

#include "protocol/XmlBinding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The network directory document: where the servers are, which client
// versions are current and still accepted, refresh intervals, an optional
// message for the user and an optional first contact.
// Its parts are nested classes named after their elements; the fields that
// hold them carry shorter names.
class NetworkDirectory : public BoundDocument<NetworkDirectory> {
public:
    static constexpr std::string_view kElement = "NetworkDirectory";

    // ParseNetworkDirectory stores Business as the core's "ServerURL" whether or not the document
    // lists endpoints of its own.
    class ServerLocation : public BoundDocument<ServerLocation> {
    public:
        static constexpr std::string_view kElement = "ServerLocation";
        std::string Business; // the server URL, every message's endpoint without MessageEndpoints
        std::string Search;
        // Being optional, it tells a missing element from an empty one: the result's RedirectURL
        // is assigned only when the element was there.
        std::optional<std::string> RedirectURL;

        template <class B>
        void Bind(B& b)
        {
            // The quoted names are the document's element names and must stay as they are on the
            // wire; the members may be renamed freely.
            b.Field("Business", Business);
            b.Field("Search", Search);
            b.Field("RedirectURL", RedirectURL);
        }
    };

    // The versions are carried as text and copied to the result unchanged; no comparison is made
    // while the directory is read.
    class ClientVersion : public BoundDocument<ClientVersion> {
    public:
        static constexpr std::string_view kElement = "ClientVersion";
        std::string Required; // the lowest version that may still sign in
        std::string Current;
        std::string UpdateURL;

        template <class B>
        void Bind(B& b)
        {
            b.Field("Required", Required);
            b.Field("Current", Current);
            b.Field("UpdateURL", UpdateURL);
        }
    };

    // The intervals part ways after parsing: Ping goes into the result, while RoutingServerPing
    // becomes decimal text in a core property.
    class UpdateFrequency : public BoundDocument<UpdateFrequency> {
    public:
        static constexpr std::string_view kElement = "UpdateFrequency";
        std::int32_t Ping = 0;
        std::int32_t PublicAlbum = 0;
        std::int32_t RoutingServerPing = 0;

        template <class B>
        void Bind(B& b)
        {
            b.Field("Ping", Ping);
            b.Field("PublicAlbum", PublicAlbum);
            b.Field("RoutingServerPing", RoutingServerPing);
        }
    };

    // The whole part may be missing; the result's three contact fields then keep the values they
    // had before parsing.
    class InitialContact : public BoundDocument<InitialContact> {
    public:
        static constexpr std::string_view kElement = "InitialContact";
        std::string ClientGUID;
        std::string Username;
        std::string Alias;

        template <class B>
        void Bind(B& b)
        {
            b.Field("ClientGUID", ClientGUID);
            b.Field("Username", Username);
            b.Field("Alias", Alias);
        }
    };

    // Text and flag travel together: both are copied to the result when the element exists, and
    // neither is touched otherwise.
    class ServerMessage : public BoundDocument<ServerMessage> {
    public:
        static constexpr std::string_view kElement = "ServerMessage";
        std::string ServerMessageText;
        bool ContinueAfterMessage = false;

        template <class B>
        void Bind(B& b)
        {
            b.Field("ServerMessageText", ServerMessageText);
            b.Field("ContinueAfterMessage", ContinueAfterMessage);
        }
    };

    class DefaultEndpoint : public BoundDocument<DefaultEndpoint> {
    public:
        static constexpr std::string_view kElement = "DefaultEndpoint";
        std::string FQDN;

        template <class B>
        void Bind(B& b)
        {
            b.Field("FQDN", FQDN);
        }
    };

    // One host serving several messages. FillEndpointTable turns it round into one entry per id,
    // so an FQDN with the ids 3 and 7 gives two entries with the same host.
    class SpecificEndpoint : public BoundDocument<SpecificEndpoint> {
    public:
        static constexpr std::string_view kElement = "SpecificEndpoint";
        std::string FQDN;
        std::vector<std::int32_t> MessageID; // in document order

        template <class B>
        void Bind(B& b)
        {
            b.Field("FQDN", FQDN);
            b.Field("MessageID", MessageID);
        }
    };

    class MessageEndpoints : public BoundDocument<MessageEndpoints> {
    public:
        static constexpr std::string_view kElement = "MessageEndpoints";
        // Null when the document names no default; the new table's default endpoint is then left
        // as its Entries object was constructed.
        std::unique_ptr<NetworkDirectory::DefaultEndpoint> Default;
        std::vector<std::unique_ptr<NetworkDirectory::SpecificEndpoint>> Specific;

        template <class B>
        void Bind(B& b)
        {
            // The element names are longer than the members here, so the two must not be taken for
            // each other.
            b.Field("DefaultEndpoint", Default);
            b.Field("SpecificEndpoint", Specific);
        }
    };

    // The first three parts are required: ParseNetworkDirectory refuses a document in which one of
    // these pointers is null. Contact, Message and Endpoints may be null and must be tested before
    // use.
    std::unique_ptr<NetworkDirectory::ServerLocation> Location;
    std::unique_ptr<NetworkDirectory::ClientVersion> Version;
    std::unique_ptr<NetworkDirectory::UpdateFrequency> Frequency;
    std::unique_ptr<NetworkDirectory::InitialContact> Contact;
    std::string RequiredTwinspotSignatureType;
    // The initial values give the plain fields a defined state before anything is bound to them.
    std::int32_t MaxPublicUpload = 0;
    bool PublicSearchEnabled = false;
    std::unique_ptr<NetworkDirectory::ServerMessage> Message;
    // When null, the Business URL takes its place as the default endpoint.
    std::unique_ptr<NetworkDirectory::MessageEndpoints> Endpoints;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ServerLocation", Location);
        b.Field("ClientVersion", Version);
        b.Field("UpdateFrequency", Frequency);
        b.Field("InitialContact", Contact);
        b.Field("RequiredTwinspotSignatureType", RequiredTwinspotSignatureType);
        b.Field("MaxPublicUpload", MaxPublicUpload);
        b.Field("PublicSearchEnabled", PublicSearchEnabled);
        b.Field("ServerMessage", Message);
        b.Field("MessageEndpoints", Endpoints);
    }
};

// The document is received into a buffer of this size, its terminating zero
// included; a document that fills it is too long.
inline constexpr int kNetworkDirectoryBufferSize = 32768;
