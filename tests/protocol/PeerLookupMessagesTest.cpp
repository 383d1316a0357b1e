/*
 * Checks the server messages that look up peers and relay data between them. MessageWith creates a
 * message around one kind and points the caller's variable at it; the test fills that kind in,
 * saves the message, and inspects what is read back. A final table builds one message per kind and
 * names the elements whose absence must be reported.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/PeerLookupMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(ServerMessages, PeerIdentitiesMatchGoldenBytes)
{
    // Starts as null because its type alone tells MessageWith which kind to create. Afterwards it
    // points into msg, which therefore has to stay alive while reply is in use.
    csm::GetPeerNetworkIdentityResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    csm::PeerNetworkIdentity& marta = Append(reply->Identities);
    marta.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    marta.Version = "2.0.1.17";
    marta.Alias = "Marta R.";
    marta.Username = "marta.r";
    marta.PublicKey = "MIGJAoGBAMx3vQ==";
    marta.Speed = "0003";
    marta.Status = "0001";
    marta.ISOLanguage = "de";
    marta.ISOCountry = "AT";
    marta.NetworkInfo = std::make_unique<csm::NetworkInfo>();
    csm::NetworkInfo& net = *marta.NetworkInfo;
    net.MachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    net.IsFirewalled = true;
    net.ExternalIPAddress = "198.51.100.7";
    net.ExternalPort = 40123;
    net.InternalIPAddress = "127.0.0.1";
    net.InternalPort = 5270;
    net.HomeProxyNodeID = "node-17";
    net.HomeProxyHostname = "relay17.example.net";
    net.HomeProxyPort = 443;
    // The second identity has no NetworkInfo and no PublicKey, while the first has both. One
    // golden file thus covers an entry with the optional part and an entry without it.
    csm::PeerNetworkIdentity& jo = Append(reply->Identities);
    jo.PeerGUID = "00ff00ff00ff00ff00ff00ff00ff00ff";
    jo.Version = "1.5";
    jo.Alias = "Jo";
    jo.Username = "jo";
    jo.Speed = "0001";
    jo.Status = "0000";
    jo.ISOLanguage = "en";
    jo.ISOCountry = "GB";
    jo.AcceptsAdultMaterial = true;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetPeerNetworkIdentityResponse.xml");
    const auto* read = back->response->Get<csm::GetPeerNetworkIdentityResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Identities.size(), 2u);
    ASSERT_TRUE(read->Identities[0]->NetworkInfo);
    EXPECT_TRUE(read->Identities[0]->NetworkInfo->IsFirewalled);
    EXPECT_EQ(read->Identities[0]->NetworkInfo->HomeProxyPort, 443);
    // An absent NetworkInfo must come back as a null pointer, not as an object with default
    // values.
    EXPECT_FALSE(read->Identities[1]->NetworkInfo);
    EXPECT_TRUE(read->Identities[1]->AcceptsAdultMaterial);
    EXPECT_NE(back->response->Get<csm::ACK>(), nullptr);
}

TEST(ServerMessages, RelayedPeerDocumentTravelsEscapedAndComesBackUnchanged)
{
    // The relayed document already contains entities, so saving has to escape their ampersands a
    // second time: "&amp;" inside the text becomes "&amp;amp;" on the wire.
    const std::string inner = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><request><Chat>"
                              "a &amp; b &lt; c</Chat></request></message>";
    csm::ClientRelay* relay = nullptr;
    auto msg = MessageWith(relay);
    relay->PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    relay->Data = inner;
    const std::string xml = SaveDocument(*msg);
    // The inner markup may not appear as real elements of the outer document, since its opening
    // bracket is written as an entity.
    EXPECT_EQ(xml.find("<Chat>"), std::string::npos);
    EXPECT_EQ(xml.find("PeerMachineGUID"), std::string::npos);

    csm::message back;
    LoadXmlFromString(xml, back);
    const csm::ClientRelay* read = back.request->Get<csm::ClientRelay>();
    ASSERT_NE(read, nullptr);
    // Reading has to undo exactly one level of escaping. Undoing two would turn "a &amp; b" into
    // "a & b" and break the inner document.
    EXPECT_EQ(read->Data, inner);
    EXPECT_FALSE(read->PeerMachineGUID);
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(back, id));
    // The id follows from the kind found in the message: ClientRelay is 8.
    EXPECT_EQ(id, 8);
}

// A row gives a label, a function that builds the message, and the required element names. An
// empty list of names means the kind has nothing that must be present.
TEST(ServerMessages, PeerLookupKindsNameTheirMissingRequiredElements)
{
    ExpectRequiredElementsNamed({
        {"FindPeer", [] { return Make<csm::FindPeer>(); }, {"SearchText", "SearchCode", "OnlineOnly", "PublicOnly"}},
        {"FindPeerResponse/Peer", [] { return Make<csm::FindPeerResponse>([](auto& p) {
             // Name gets a value but is not in the list, so a peer without a name is still
             // accepted.
             Append(p.Peers).Name = "n";
         }); }, {"GUID", "Username", "Alias", "Status", "AcceptsAdultMaterial"}},
        {"GetPeerNetworkIdentity", [] { return Make<csm::GetPeerNetworkIdentity>([](auto& p) {
             p.PeerGUIDs = {"a", "b", "c"};
         }); }, {}},
        {"GetPeerNetworkIdentityResponse/PeerNetworkIdentity", [] {
             // An entry left as made is enough here. PublicKey is listed as required, which means
             // an unset key is still written as an element.
             return Make<csm::GetPeerNetworkIdentityResponse>([](auto& p) { Append(p.Identities); });
         }, {"PeerGUID", "Version", "Alias", "Username", "PublicKey", "Speed", "Status", "ISOLanguage", "ISOCountry", "AcceptsAdultMaterial"}},
        {"GetPeerNetworkIdentityResponse/NetworkInfo", [] {
             return Make<csm::GetPeerNetworkIdentityResponse>([](auto& p) {
                 // NetworkInfo is optional, so it has to be created before its own nine required
                 // elements can appear in the document.
                 Append(p.Identities).NetworkInfo = std::make_unique<csm::NetworkInfo>();
             });
         }, {"MachineGUID", "IsFirewalled", "ExternalIPAddress", "ExternalPort", "InternalIPAddress", "InternalPort", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort"}},
        {"UpdateNetworkIdentity", [] { return Make<csm::UpdateNetworkIdentity>(); }, {"Version", "Alias", "Email", "Password", "IPAddress", "PublicKey", "Speed", "ISOLanguage", "ISOCountry", "AcceptsAdultMaterial", "ExternalPort", "InternalPort"}},
        {"UpdateNetworkIdentityResponse", [] { return Make<csm::UpdateNetworkIdentityResponse>(); }, {}},
        {"ClientRelay", [] { return Make<csm::ClientRelay>(); }, {"PeerGUID", "Data"}},
        {"ClientRelayResponse", [] { return Make<csm::ClientRelayResponse>(); }, {}},
    });
}
