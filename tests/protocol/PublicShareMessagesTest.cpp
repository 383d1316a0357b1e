/*
 * Checks the server messages for publicly shared files, searches and server statistics. One search
 * hit goes through a golden file, a statistics reply is read from literal text, and two fixtures
 * are altered to show that the case of an element name matters. The closing table builds the
 * remaining kinds and names their required elements, down to entries nested two lists deep.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/PublicShareMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

TEST(ServerMessages, PublicSearchResultMatchesGoldenBytes)
{
    csm::PublicSearchResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    reply->SearchVersion = "0001";
    // This reference stays in use after saving, since the album descriptions read back are
    // compared with those stored here.
    csm::SearchResult& hit = Append(reply->Results);
    hit.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    // The member is spelled Version but the element is "version" in lower case. The tests further
    // down depend on that difference.
    hit.Version = "2.0.1.17";
    hit.Username = "marta.r";
    hit.Alias = "Marta R.";
    hit.PeerMachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    hit.ExternalIPAddress = "198.51.100.7";
    hit.ExternalPort = 40123;
    hit.InternalIPAddress = "127.0.0.1";
    hit.InternalPort = 5270;
    hit.HomeProxyNodeID = "node-17";
    hit.HomeProxyHostname = "relay17.example.net";
    hit.HomeProxyPort = 443;
    // A list of plain strings, whose number and order must both survive the round trip.
    hit.AlbumDescriptions = {"Alps 2026", "Summer"};
    hit.FileGUID = "33445566778899aabbccddeeff001122";
    hit.Name = "lake.jpg";
    hit.ContentTypeFlag = "0001";
    hit.RatingFlag = "0001";
    hit.FileDescription = "Lake at dawn";
    hit.CanDownload = true;
    // One half is exact in binary, so the value can be compared for equality after its trip
    // through text. Ranking is optional, hence the comparison with a filled optional.
    hit.Ranking = 0.5;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "PublicSearchResponse.xml");
    const auto* read = back->response->Get<csm::PublicSearchResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Results.size(), 1u);
    EXPECT_EQ(read->Results[0]->Version, "2.0.1.17");
    EXPECT_EQ(read->Results[0]->Ranking, std::optional<double>(0.5));
    EXPECT_EQ(read->Results[0]->AlbumDescriptions, hit.AlbumDescriptions);
    EXPECT_TRUE(read->Results[0]->CanDownload);
}

TEST(ServerMessages, ServerStatsByteTotalIsReadInFull)
{
    csm::message stats;
    // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so a narrower field
    // would wrap or be cut off. The two date fields hold "p" and "q" and the document must still
    // read, so they are not checked as dates.
    LoadXmlFromString("<message><response><GetServerStatsResponse><NumberOfClients>3</NumberOfClients>"
                      "<TotalFilesSharedPublicly>7</TotalFilesSharedPublicly>"
                      "<TotalBytesSharedPublicly>5000000000</TotalBytesSharedPublicly>"
                      "<PingDateTime>p</PingDateTime><PongDateTime>q</PongDateTime>"
                      "</GetServerStatsResponse></response></message>",
                      stats);
    ASSERT_NE(stats.response->Get<csm::GetServerStatsResponse>(), nullptr);
    EXPECT_EQ(stats.response->Get<csm::GetServerStatsResponse>()->TotalBytesSharedPublicly, 5000000000LL);
}

// Takes a good fixture, changes the case of one element name and expects the reader to report the
// original name as missing. A reader that ignored case would accept the altered text.
TEST(ServerMessages, LowerCaseElementNamesAreExact)
{
    const struct {
        std::string from;
        std::string to;
        std::string fixture;
        std::string missing;
    } cases[] = {
        {"<version>2.0.1.17</version>", "<Version>2.0.1.17</Version>", "PublicSearchResponse.xml", "version"},
        {"<x>96</x>", "<X>96</X>", "GetUploadCapacityResponse.xml", "x"},
    };
    for (const auto& c : cases) {
        // The fixture is read anew in each round, so one replacement cannot affect the next case.
        std::string xml = ReadFixture(c.fixture);
        const std::size_t at = xml.find(c.from);
        // Without this stop, a fixture that no longer holds the text would make replace throw
        // because of the invalid position.
        ASSERT_NE(at, std::string::npos) << c.fixture;
        // The replaced piece includes the opening and the closing tag, so the document stays well
        // formed and the spelling is the one thing that can fail.
        xml.replace(at, c.from.size(), c.to);
        ExpectMissingNode(ReadAs<csm::message>, xml, c.missing);
    }
}

TEST(ServerMessages, PublicShareKindsNameTheirMissingRequiredElements)
{
    ExpectRequiredElementsNamed({
        {"PublicShareFileNotify", [] { return Make<csm::PublicShareFileNotify>(); }, {"ShareInfoVersion", "ClientGUID", "MachineGUID"}},
        {"PublicShareFileNotify/SharedFile", [] {
             return Make<csm::PublicShareFileNotify>([](auto& p) { Append(p.Files); });
         }, {"UpdateType", "FileGUID"}},
        {"PublicShareFileNotify/TwinspotSignature", [] {
             // The inner call adds a file and the outer one adds a signature to that same file,
             // because the required names checked here belong to the signature.
             return Make<csm::PublicShareFileNotify>([](auto& p) { Append(Append(p.Files).Signatures); });
         }, {"TypeFlag", "Data"}},
        {"PublicShareFileNotifyResponse", [] { return Make<csm::PublicShareFileNotifyResponse>(); }, {}},
        {"PublicSearch", [] { return Make<csm::PublicSearch>(); }, {"SearchVersion", "IsFirewalled", "RatingFlag"}},
        {"PublicSearch/TextSearch", [] { return Make<csm::PublicSearch>([](auto& p) {
             // The text search is an optional part of the query, so it is created to bring its two
             // required elements into the document.
             p.TextSearch = std::make_unique<csm::TextSearch>();
         }); }, {"Text", "ContentType"}},
        {"PublicSearchResponse", [] { return Make<csm::PublicSearchResponse>(); }, {"SearchVersion"}},
        {"PublicSearchResponse/SearchResult", [] {
             // The list uses the element spelling "version". Ranking and AlbumDescriptions are not
             // in it, so a hit without them is accepted.
             return Make<csm::PublicSearchResponse>([](auto& p) { Append(p.Results); });
         }, {"PeerGUID", "version", "Username", "Alias", "PeerMachineGUID", "ExternalIPAddress", "ExternalPort", "InternalIPAddress", "InternalPort", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort", "IsFirewalled", "FileGUID", "Name", "ContentTypeFlag", "RatingFlag", "FileDescription", "CanDownload"}},
        {"GetServerStats", [] { return Make<csm::GetServerStats>(); }, {"PingDateTime"}},
        {"GetServerStatsResponse", [] { return Make<csm::GetServerStatsResponse>(); }, {"NumberOfClients", "TotalFilesSharedPublicly", "TotalBytesSharedPublicly", "PingDateTime", "PongDateTime"}},
    });
}
