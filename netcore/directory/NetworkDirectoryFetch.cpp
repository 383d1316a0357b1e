/*
 * Turns the text of a network directory into three outputs: the caller's result, two core
 * properties and the shared endpoint table. The text is first bound to a local NetworkDirectory,
 * and the required parts are checked before anything is written, so a refused document leaves the
 * earlier state in place.
 */
#include "netcore/directory/NetworkDirectoryFetch.h"

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/directory/ICoreProperties.h"

#include <string>

// Builds a complete new set of entries and hands it over in one Replace, so ids known only from an
// earlier directory do not linger.
void FillEndpointTable(const NetworkDirectory::MessageEndpoints& endpoints)
{
    EndpointTable::Entries entries;
    if (endpoints.Default)
        entries.defaultEndpoint = endpoints.Default->FQDN;
    for (const auto& specific : endpoints.Specific) {
        for (const std::int32_t id : specific->MessageID)
            entries.byMessageId[id] = specific->FQDN; // a later mention wins
    }
    GetEndpointTable().Replace(std::move(entries));
}

bool ParseNetworkDirectory(std::string_view text, DirectoryResult& result, ICoreProperties* core)
{
    NetworkDirectory directory;
    try {
        LoadXmlFromString(text, directory);
    } catch (const XMLBindingException&) {
        return false;
    }
    // This test must stay ahead of the assignments below, which dereference all three pointers
    // without asking again.
    if (!directory.Location || !directory.Version || !directory.Frequency)
        return false;
    result.Current = directory.Version->Current;
    result.Required = directory.Version->Required;
    result.UpdateURL = directory.Version->UpdateURL;
    if (directory.Contact) {
        result.ClientGUID = directory.Contact->ClientGUID;
        result.Username = directory.Contact->Username;
        result.Alias = directory.Contact->Alias;
    }
    result.Ping = directory.Frequency->Ping;
    result.RequiredTwinspotSignatureType = directory.RequiredTwinspotSignatureType;
    result.MaxPublicUpload = directory.MaxPublicUpload;
    result.PublicSearchEnabled = directory.PublicSearchEnabled;
    if (core) {
        core->SetProperty("ServerURL", directory.Location->Business);
        core->SetProperty("RouterPingFrequency", std::to_string(directory.Frequency->RoutingServerPing));
    }
    if (directory.Message) {
        result.ServerMessageText = directory.Message->ServerMessageText;
        result.ContinueAfterMessage = directory.Message->ContinueAfterMessage;
    }
    if (directory.Location->RedirectURL)
        result.RedirectURL = *directory.Location->RedirectURL;
    if (directory.Endpoints) {
        FillEndpointTable(*directory.Endpoints);
    } else {
        // Without an endpoint list the table is still replaced: its only content is the Business
        // URL as default, with no entries per message.
        EndpointTable::Entries entries;
        entries.defaultEndpoint = directory.Location->Business;
        GetEndpointTable().Replace(std::move(entries));
    }
    return true;
}
