/*
 * Covers the messages that open, run and close an upload session, with the invitation as the
 * richest case. A full invitation goes through ExpectGolden, and its lists, optional fields and
 * numeric message ID are checked on the result. A second test looks at one content entry by
 * itself, both at which child elements it picks up and at how it translates media type codes. The
 * last is a table that makes each message kind with little or no data and lists the elements that
 * reading must insist on.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/UploadSessionMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

TEST(ServerMessages, InviteUploadMatchesGoldenBytes)
{
    csm::InviteUpload* invite = nullptr;
    auto msg = MessageWith(invite);
    // Append returns a reference to the entry it adds. The two receivers differ on purpose: the
    // first has only a PeerGUID and the second only an Email, so each optional field is seen both
    // set and unset.
    Append(invite->Receivers).PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    invite->Receivers[0]->Coupon = "CPN-1";
    Append(invite->Receivers).Email = "jo@example.org";
    invite->Receivers[1]->Coupon = "CPN-2";
    invite->PersonalMessage = "Pictures from the \"Alps\" trip";
    invite->InviteType = "0002";
    invite->InviteCoupon = "CPN-0";
    auto& album = *(invite->InviteContentContainer = std::make_unique<csm::InviteContentContainer>());
    album.GUID = "1234567890abcdef1234567890abcdef";
    album.Name = "Alps 2026";
    album.Description = "Two weeks";
    album.Rating = "0001";
    album.NumMedia = 1;
    csm::InviteContentList& lake = Append(invite->Contents);
    lake.GUID = "33445566778899aabbccddeeff001122";
    lake.Name = "lake.jpg";
    lake.Description = "Lake at dawn";
    // The media type goes through the conversion and is not copied directly. For \"0001\" both
    // sides agree, so this line alone would not show a wrong mapping; the codes table in the next
    // test does.
    lake.MediaType = csm::InviteContentList::MediaTypeOfContentType("0001");
    lake.Metadata = "w=4000;h=3000";
    csm::MediaDetails& thumb = Append(lake.UploadMediaDetails);
    thumb.PreviewDescriptor = "thumb-96";
    thumb.Type = "0001";
    thumb.Token = "tok-a";
    // The earlier reference thumb is used again near the end of the test, after this second
    // Append. That holds because the list stores pointers to its entries, so growing it does not
    // move the entries themselves.
    csm::MediaDetails& large = Append(lake.UploadMediaDetails);
    large.PreviewDescriptor = "large-800";
    large.Type = "0003";

    const auto back = ExpectGolden(*msg, "InviteUpload.xml");
    // An invitation is looked up under request, whereas replies such as the capacity response are
    // found under response.
    const csm::InviteUpload* read = back->request->Get<csm::InviteUpload>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Receivers.size(), 2u);
    EXPECT_FALSE(read->Receivers[1]->PeerGUID);
    ASSERT_EQ(read->Contents.size(), 1u);
    ASSERT_EQ(read->Contents[0]->UploadMediaDetails.size(), 2u);
    EXPECT_EQ(read->Contents[0]->UploadMediaDetails[0]->Token, std::optional<std::string>("tok-a"));
    EXPECT_FALSE(read->Contents[0]->UploadMediaDetails[1]->Token);
    // The ID comes back through the second argument and the return value tells whether one was
    // found. Starting from 0 makes sure that 22 really came from the call.
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(*back, id));
    EXPECT_EQ(id, 22);

    // Standing alone a preview writes its own name.
    std::string alone;
    SaveXmlToString(thumb, alone);
    EXPECT_NE(alone.find("<MediaDetails><PreviewDescriptor>"), std::string::npos);
}

TEST(ServerMessages, ContentListReadsOnlyUploadMediaDetails)
{
    // Both entry elements have the same shape, but only UploadMediaDetails is bound to the list.
    // The entry with p0 is ignored like any unknown element, which leaves p1 as the single item.
    csm::InviteContentList content;
    LoadXmlFromString("<InviteContentList><GUID/><Name/><Description/><MediaType/><Metadata/>"
                      "<MediaDetails><PreviewDescriptor>p0</PreviewDescriptor><Type>0001</Type></MediaDetails>"
                      "<UploadMediaDetails><PreviewDescriptor>p1</PreviewDescriptor><Type>0002</Type></UploadMediaDetails>"
                      "</InviteContentList>",
                      content);
    ASSERT_EQ(content.UploadMediaDetails.size(), 1u);
    EXPECT_EQ(content.UploadMediaDetails[0]->PreviewDescriptor, "p1");

    // Audio and video swap places between local flags and upload codes.
    const std::pair<std::string_view, std::string_view> codes[] = {
        {"0001", "0001"}, {"0002", "0003"}, {"0003", "0002"}, {"0000", "0000"}, {"0004", "0000"}, {"", "0000"},
    };
    // Codes outside the known set, here \"0004\" and the empty string, fall back to \"0000\". The
    // flag is streamed so that a failure shows which pair broke.
    for (const auto& [flag, code] : codes)
        EXPECT_EQ(csm::InviteContentList::MediaTypeOfContentType(flag), code) << flag;
}

TEST(ServerMessages, UploadSessionKindsNameTheirMissingRequiredElements)
{
    ExpectRequiredElementsNamed({
        {"InviteUpload", [] { return Make<csm::InviteUpload>(); }, {"PersonalMessage", "InviteType", "InviteCoupon"}},
        {"InviteUpload/InviteReceiverList", [] {
             // Only Coupon is listed, so neither way of naming a receiver, PeerGUID or Email, is
             // required by the reader.
             return Make<csm::InviteUpload>([](auto& p) { Append(p.Receivers).Email = "e"; });
         }, {"Coupon"}},
        {"InviteUpload/InviteContentContainer", [] { return Make<csm::InviteUpload>([](auto& p) {
             p.InviteContentContainer = std::make_unique<csm::InviteContentContainer>();
         }); }, {"GUID", "Name", "Description", "Rating", "NumMedia"}},
        {"InviteUpload/InviteContentList", [] {
             return Make<csm::InviteUpload>([](auto& p) { Append(p.Contents); });
         }, {"GUID", "Name", "Description", "MediaType", "Metadata"}},
        {"InviteUpload/UploadMediaDetails", [] {
             // The inner Append works on the entry returned by the outer one, giving one content
             // entry with one preview, both left at their defaults.
             return Make<csm::InviteUpload>([](auto& p) { Append(Append(p.Contents).UploadMediaDetails); });
         }, {"PreviewDescriptor", "Type"}},
        {"InviteUploadResponse", [] { return Make<csm::InviteUploadResponse>(); }, {"UploadSessionTicket"}},
        {"UploadSessionStart", [] { return Make<csm::UploadSessionStart>(); }, {}},
        {"UploadSessionStartResponse", [] { return Make<csm::UploadSessionStartResponse>(); }, {"Endpoint"}},
        {"UploadSessionEnd", [] { return Make<csm::UploadSessionEnd>(); }, {"SessionToken", "CompletionCode"}},
        {"UploadSessionEndResponse", [] { return Make<csm::UploadSessionEndResponse>(); }, {}},
    });
}
