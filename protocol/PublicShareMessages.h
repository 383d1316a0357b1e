/*
 * Defines the XML messages for announcing files, searching for them and asking for totals. The
 * requests and responses derive from Payload, and the parts nested in them derive from
 * BoundDocument directly. Files are announced as SharedFile entries, and a match comes back as a
 * SearchResult, which repeats the file's details and adds the addresses of its owner.
 * TwinspotSignature serves both sides: it describes an announced file and also states what a
 * likeness search looks for.
 */
#pragma once

#include "protocol/CsmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Announcing publicly shared files, searching the public directory by text or
// by picture likeness, and the server's statistics. Version, type and flag
// fields are short decimal texts such as "0001".
namespace csm {

// A picture signature for likeness search.
class TwinspotSignature : public BoundDocument<TwinspotSignature> {
public:
    static constexpr std::string_view kElement = "TwinspotSignature";

    // Such flags stay text because their zeros count: "0001" read into an integer would be written
    // back as "1".
    std::string TypeFlag;
    std::string Data;

    template <class B>
    void Bind(B& b)
    {
        b.Field("TypeFlag", TypeFlag);
        b.Field("Data", Data);
    }
};

// One publicly shared file; an update may leave out what did not change.
class SharedFile : public BoundDocument<SharedFile> {
public:
    static constexpr std::string_view kElement = "SharedFile";

    std::string UpdateType;
    std::vector<std::string> AlbumDescriptions; // element "AlbumDescription"
    // Needed even in an update, since it tells which file is meant. To change just the rating, for
    // example, set RatingFlag and leave Name, ContentTypeFlag, FileDescription and CanDownload
    // without a value.
    std::string FileGUID;
    std::optional<std::string> Name;
    std::optional<std::string> ContentTypeFlag;
    std::optional<std::string> RatingFlag;
    std::optional<std::string> FileDescription;
    // Has three states: true, false, and no value for unchanged. Used directly as a condition, the
    // optional tells whether it is set, so one that holds false counts as true; read the flag
    // through its value.
    std::optional<bool> CanDownload;
    std::vector<std::unique_ptr<TwinspotSignature>> Signatures; // element "TwinspotSignature"

    template <class B>
    void Bind(B& b)
    {
        b.Field("UpdateType", UpdateType);
        b.Field("AlbumDescription", AlbumDescriptions);
        b.Field("FileGUID", FileGUID);
        b.Field("Name", Name);
        b.Field("ContentTypeFlag", ContentTypeFlag);
        b.Field("RatingFlag", RatingFlag);
        b.Field("FileDescription", FileDescription);
        b.Field("CanDownload", CanDownload);
        b.Field("TwinspotSignature", Signatures);
    }
};

class PublicShareFileNotify : public Payload<PublicShareFileNotify, request> {
public:
    static constexpr std::string_view kElement = "PublicShareFileNotify";

    std::string ShareInfoVersion;
    std::string ClientGUID;
    std::string MachineGUID;
    // One request can announce many files. ClientGUID and MachineGUID stand outside the list, so
    // files of different machines need separate requests.
    std::vector<std::unique_ptr<SharedFile>> Files; // element "SharedFile"

    template <class B>
    void Bind(B& b)
    {
        b.Field("ShareInfoVersion", ShareInfoVersion);
        b.Field("ClientGUID", ClientGUID);
        b.Field("MachineGUID", MachineGUID);
        b.Field("SharedFile", Files);
    }
};

class PublicShareFileNotifyResponse : public Payload<PublicShareFileNotifyResponse, response> {
public:
    static constexpr std::string_view kElement = "PublicShareFileNotifyResponse";
};

class TextSearch : public BoundDocument<TextSearch> {
public:
    static constexpr std::string_view kElement = "TextSearch";

    std::string Text;
    std::string ContentType;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Text", Text);
        b.Field("ContentType", ContentType);
    }
};

class PublicSearch : public Payload<PublicSearch, request> {
public:
    static constexpr std::string_view kElement = "PublicSearch";

    // Starts null, so a search by text has to create it first, while a search by likeness puts its
    // entries in Signatures. The csm:: prefix is needed because member and type share a name.
    std::unique_ptr<csm::TextSearch> TextSearch;
    std::vector<std::unique_ptr<TwinspotSignature>> Signatures; // element "TwinspotSignature"
    std::string SearchVersion;
    bool IsFirewalled = false;
    // Empty until set, which is neither of the two values, so the caller has to choose one.
    std::string RatingFlag; // "9999" shows adult content, "0001" does not

    template <class B>
    void Bind(B& b)
    {
        b.Field("TextSearch", TextSearch);
        b.Field("TwinspotSignature", Signatures);
        b.Field("SearchVersion", SearchVersion);
        b.Field("IsFirewalled", IsFirewalled);
        b.Field("RatingFlag", RatingFlag);
    }
};

// One file found, with how to reach its owner. The servers spell "version" in
// lower case here.
class SearchResult : public BoundDocument<SearchResult> {
public:
    static constexpr std::string_view kElement = "SearchResult";

    std::string PeerGUID;
    // XML names are case-sensitive, so changing the bound name to "Version", as
    // PeerNetworkIdentity spells it, would no longer match the element.
    std::string Version; // element "version"
    std::string Username;
    std::string Alias;
    // From here to IsFirewalled the fields correspond to csm::NetworkInfo in PeerLookupMessages.h,
    // but they are flat instead of in a child document, and MachineGUID is called PeerMachineGUID.
    // Code that fills one from the other must map that name.
    std::string PeerMachineGUID;
    std::string ExternalIPAddress;
    std::int32_t ExternalPort = 0;
    std::string InternalIPAddress;
    std::int32_t InternalPort = 0;
    std::string HomeProxyNodeID;
    std::string HomeProxyHostname;
    std::int32_t HomeProxyPort = 0;
    bool IsFirewalled = false;
    std::vector<std::string> AlbumDescriptions; // element "AlbumDescription"
    std::string FileGUID;
    std::string Name;
    std::string ContentTypeFlag;
    std::string RatingFlag;
    std::string FileDescription;
    // A plain flag, unlike in SharedFile, because a hit describes the file as it is and has no
    // "unchanged" to express.
    bool CanDownload = false;
    // No value is different from a ranking of 0.0, so code that sorts the hits must decide where
    // those without one go.
    std::optional<double> Ranking; // relevance of the hit

    template <class B>
    void Bind(B& b)
    {
        b.Field("PeerGUID", PeerGUID);
        b.Field("version", Version);
        b.Field("Username", Username);
        b.Field("Alias", Alias);
        b.Field("PeerMachineGUID", PeerMachineGUID);
        b.Field("ExternalIPAddress", ExternalIPAddress);
        b.Field("ExternalPort", ExternalPort);
        b.Field("InternalIPAddress", InternalIPAddress);
        b.Field("InternalPort", InternalPort);
        b.Field("HomeProxyNodeID", HomeProxyNodeID);
        b.Field("HomeProxyHostname", HomeProxyHostname);
        b.Field("HomeProxyPort", HomeProxyPort);
        b.Field("IsFirewalled", IsFirewalled);
        b.Field("AlbumDescription", AlbumDescriptions);
        b.Field("FileGUID", FileGUID);
        b.Field("Name", Name);
        b.Field("ContentTypeFlag", ContentTypeFlag);
        b.Field("RatingFlag", RatingFlag);
        b.Field("FileDescription", FileDescription);
        b.Field("CanDownload", CanDownload);
        b.Field("Ranking", Ranking);
    }
};

class PublicSearchResponse : public Payload<PublicSearchResponse, response> {
public:
    static constexpr std::string_view kElement = "PublicSearchResponse";

    std::string SearchVersion;
    std::vector<std::unique_ptr<SearchResult>> Results; // element "SearchResult"

    template <class B>
    void Bind(B& b)
    {
        b.Field("SearchVersion", SearchVersion);
        b.Field("SearchResult", Results);
    }
};

class GetServerStats : public Payload<GetServerStats, request> {
public:
    static constexpr std::string_view kElement = "GetServerStats";

    // Kept as text and not parsed here. The response has a field of the same name beside its
    // PongDateTime.
    std::string PingDateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("PingDateTime", PingDateTime);
    }
};

class GetServerStatsResponse : public Payload<GetServerStatsResponse, response> {
public:
    static constexpr std::string_view kElement = "GetServerStatsResponse";

    std::int32_t NumberOfClients = 0;
    // A count fits in 32 bits up to 2,147,483,647. Bytes pass that limit far sooner: 3,000,000
    // files of 1,000 bytes each already make 3,000,000,000.
    std::int32_t TotalFilesSharedPublicly = 0;
    // A network-wide byte total passes 2 GiB easily; the text is the same
    // decimal number either way, so it is read at 64 bits.
    std::int64_t TotalBytesSharedPublicly = 0;
    std::string PingDateTime;
    std::string PongDateTime;

    template <class B>
    void Bind(B& b)
    {
        b.Field("NumberOfClients", NumberOfClients);
        b.Field("TotalFilesSharedPublicly", TotalFilesSharedPublicly);
        b.Field("TotalBytesSharedPublicly", TotalBytesSharedPublicly);
        b.Field("PingDateTime", PingDateTime);
        b.Field("PongDateTime", PongDateTime);
    }
};

} // namespace csm

// The reading and writing of these documents are compiled once, in PublicShareMessages.cpp.
extern template class BoundDocument<csm::TwinspotSignature>;
// A new document needs a line here and one in the .cpp. An extern line alone fails at link time,
// and a definition alone lets each including source instantiate its own copy.
extern template class BoundDocument<csm::SharedFile>;
extern template class BoundDocument<csm::PublicShareFileNotify>;
extern template class BoundDocument<csm::PublicShareFileNotifyResponse>;
extern template class BoundDocument<csm::TextSearch>;
extern template class BoundDocument<csm::PublicSearch>;
extern template class BoundDocument<csm::SearchResult>;
extern template class BoundDocument<csm::PublicSearchResponse>;
extern template class BoundDocument<csm::GetServerStats>;
extern template class BoundDocument<csm::GetServerStatsResponse>;
