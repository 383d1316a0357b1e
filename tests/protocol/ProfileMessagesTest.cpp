/*
 * Checks the server messages for profiles, avatars and advertisements. The first test sends a
 * fully filled ad through a golden file and then reads the opposite answer, one that carries no
 * ad. The second lists, kind by kind, the elements that must be named when missing, building
 * optional parts and list entries where those hold the required elements.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/ProfileMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ServerMessages, AdPackageMatchesGoldenBytes)
{
    csm::GetAdPackageResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    // The assignment yields the owning pointer itself, so it can be dereferenced at once. The
    // reference ad stays valid as long as reply keeps this package.
    auto& ad = *(reply->AdPackage = std::make_unique<csm::AdPackage>());
    ad.AdMediaGUID = "feedfacefeedfacefeedfacefeedface";
    ad.AdMediaType = "0002";
    // The ampersand between the query parameters must be escaped in the XML and come back as a
    // plain character, which the comparison after reading confirms.
    ad.AdContentURL = "https://ads.example.com/m/1.wmv?a=1&b=2";
    ad.AdDuration = 15;
    // The size sits two optional levels down, and both objects must exist before x and y can be
    // set.
    ad.AdMediaPreferredSize = std::make_unique<csm::AdMediaPreferredSize>();
    ad.AdMediaPreferredSize->Size = std::make_unique<csm::Size>();
    ad.AdMediaPreferredSize->Size->x = 320;
    ad.AdMediaPreferredSize->Size->y = 240;
    ad.AdSponsorURL = "https://sponsor.example.com/";
    ad.AdSponsorText = "Brought to you by Example";
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetAdPackageResponse.xml");
    const auto* read = back->response->Get<csm::GetAdPackageResponse>();
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->NoAd);
    ASSERT_TRUE(read->AdPackage);
    EXPECT_EQ(read->AdPackage->AdContentURL, "https://ads.example.com/m/1.wmv?a=1&b=2");
    // Both levels are tested in one condition, outer first, because the next line dereferences
    // them.
    ASSERT_TRUE(read->AdPackage->AdMediaPreferredSize && read->AdPackage->AdMediaPreferredSize->Size);
    EXPECT_EQ(read->AdPackage->AdMediaPreferredSize->Size->y, 240);

    csm::message none;
    // NoAd carries no content: the presence of its empty element is the whole message. It is held
    // by a pointer, so the checks below treat non-null as true.
    LoadXmlFromString("<message><response><GetAdPackageResponse><NoAd/></GetAdPackageResponse></response></message>",
                      none);
    ASSERT_NE(none.response->Get<csm::GetAdPackageResponse>(), nullptr);
    EXPECT_TRUE(none.response->Get<csm::GetAdPackageResponse>()->NoAd);
    EXPECT_FALSE(none.response->Get<csm::GetAdPackageResponse>()->AdPackage);
}

TEST(ServerMessages, ProfileKindsNameTheirMissingRequiredElements)
{
    ExpectRequiredElementsNamed({
        {"GetPeerProfile", [] { return Make<csm::GetPeerProfile>([](auto& p) {
             // An empty FieldList is added, yet PeerGUID is the one required name, so a field list
             // without entries must be accepted.
             p.FieldList = std::make_unique<csm::FieldList>();
         }); }, {"PeerGUID"}},
        {"GetPeerProfileResponse/ProfileValue", [] {
             return Make<csm::GetPeerProfileResponse>([](auto& p) { Append(p.Values); });
         }, {"Field", "Value"}},
        {"SetProfile/SetProfileValue", [] {
             // A value being set needs just its Field, whereas a ProfileValue in a response needs
             // Value too.
             return Make<csm::SetProfile>([](auto& p) { Append(p.Values); });
         }, {"Field"}},
        {"SetProfileResponse", [] { return Make<csm::SetProfileResponse>(); }, {}},
        {"GetPeerAvatarList", [] { return Make<csm::GetPeerAvatarList>(); }, {"PeerGUID"}},
        {"GetPeerAvatarListResponse/PeerAvatar", [] {
             return Make<csm::GetPeerAvatarListResponse>([](auto& p) { Append(p.Avatars); });
         }, {"Id", "MD5", "Endpoint"}},
        {"SetAvatar/AvatarUploadInfo", [] {
             // UploadToken is filled in but not listed, so leaving it out is no error.
             return Make<csm::SetAvatar>([](auto& p) { Append(p.Pictures).UploadToken = "0"; });
         }, {"Id"}},
        {"SetAvatarResponse", [] { return Make<csm::SetAvatarResponse>(); }, {}},
        {"GetAdPackage", [] { return Make<csm::GetAdPackage>(); }, {}},
        {"GetAdPackageResponse/AdPackage", [] { return Make<csm::GetAdPackageResponse>([](auto& p) {
             p.AdPackage = std::make_unique<csm::AdPackage>();
         }); }, {"AdMediaGUID", "AdMediaType", "AdContentURL", "AdDuration", "AdSponsorURL", "AdSponsorText"}},
        {"GetAdPackageResponse/AdMediaPreferredSize", [] { return Make<csm::GetAdPackageResponse>([](auto& p) {
             // NoAd and AdPackage are set together, so the reader must accept both in one
             // response. The names checked in this row are those of Size, the innermost object.
             p.NoAd = std::make_unique<csm::NoAd>();
             p.AdPackage = std::make_unique<csm::AdPackage>();
             p.AdPackage->AdMediaPreferredSize = std::make_unique<csm::AdMediaPreferredSize>();
             p.AdPackage->AdMediaPreferredSize->Size = std::make_unique<csm::Size>();
         }); }, {"x", "y"}},
    });
}
