/*
 * Covers the Action body, a holder of optional kinds, in both directions. Each Fill function
 * builds one kind with known values; the golden test writes it, compares it with its fixture and
 * uses Kinds to see that just that kind comes back. Other tests read some of the same fixtures to
 * check single fields, or feed in hand-written text with repeated, unknown or absent parts. The
 * values in the Fill functions and the fixture files have to change together, or the byte
 * comparison fails.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/ActionBody.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>


namespace {

// The kinds present in a body, by element name, in slot order.
std::vector<std::string> Kinds(const scm::Action& action)
{
    std::vector<std::string> kinds;
    // A generic lambda, because each slot points to a different type. A kind counts as present
    // when its pointer is set, even if the kind has no fields to look at.
    const auto note = [&](const auto& child, const char* name) {
        if (child)
            kinds.emplace_back(name);
    };
    // The order of these calls is the order of the result. Tests compare whole vectors, so it has
    // to match the order in which the body writes its kinds.
    note(action.PeerInvite, "PeerInvite");
    note(action.InviteViewNotification, "InviteViewNotification");
    note(action.InviteFailureNotification, "InviteFailureNotification");
    note(action.InvitePublishNotification, "InvitePublishNotification");
    note(action.InviteExpiryNotification, "InviteExpiryNotification");
    note(action.InviteDeliveryNotification, "InviteDeliveryNotification");
    note(action.FetchPrePopulatedRoster, "FetchPrePopulatedRoster");
    note(action.ServerMessage, "ServerMessage");
    note(action.ExternalRelay, "ExternalRelay");
    note(action.ProfileUpdateNotification, "ProfileUpdateNotification");
    return kinds;
}

// Fills both nested objects as well as the plain fields. ReadValuesLandInTheirFields later expects
// some of these values, such as the profile name "Ann B." and the content type "0009", from the
// fixture.
void FillPeerInvite(scm::Action& a)
{
    // The assignment stores the new object in the action, and the dereference then gives a
    // reference to it. The action owns the object from the start; the other Fill functions with
    // fields do the same.
    auto& invite = *(a.PeerInvite = std::make_unique<scm::PeerInvite>());
    invite.InviteType = "0001";
    invite.InviteMessage = "Come and see";
    invite.Sender = std::make_unique<scm::Sender>();
    invite.Sender->ClientGUID = "0123456789ABCDEF0123456789ABCDEF";
    invite.Sender->MachineGUID = "FEDCBA9876543210FEDCBA9876543210";
    invite.Sender->Username = "ann";
    invite.Sender->Alias = "Ann";
    invite.Sender->ProfileName = "Ann B.";
    invite.InviteContentContainer = std::make_unique<scm::InviteContentContainer>();
    invite.InviteContentContainer->GUID = "A0000000000000000000000000000001";
    invite.InviteContentContainer->Name = "Holidays";
    invite.InviteContentContainer->Type = "0009";
    invite.InviteContentContainer->Rating = "0001";
    invite.ClientCoupon = "CC1";
    // The ampersand in the query makes the fixture cover escaping in element text.
    invite.WebPresenceURL = "https://example.invalid/a?x=1&y=2";
    invite.DateTime = "20260101 10:00:00";
}

void FillInviteView(scm::Action& a)
{
    auto& view = *(a.InviteViewNotification = std::make_unique<scm::InviteViewNotification>());
    view.ClientCoupon = "CC1";
    view.DateTime = "20260102 10:00:00";
}

void FillInviteFailure(scm::Action& a)
{
    auto& failure = *(a.InviteFailureNotification = std::make_unique<scm::InviteFailureNotification>());
    failure.InviteCoupon = "IC1";
    failure.FailureCode = "0002";
    // FailureMessage is optional: text without it reads as an unset value, which
    // KeepsEveryKindAndIgnoresTheRest relies on.
    failure.FailureMessage = "Mailbox full";
    failure.DateTime = "20260103 10:00:00";
}

void FillInvitePublish(scm::Action& a)
{
    auto& publish = *(a.InvitePublishNotification = std::make_unique<scm::InvitePublishNotification>());
    publish.InviteCoupon = "IC1";
    publish.WebPresenceURL = "https://example.invalid/p";
    publish.DateTime = "20260104 10:00:00";
}

void FillInviteExpiry(scm::Action& a)
{
    auto& expiry = *(a.InviteExpiryNotification = std::make_unique<scm::InviteExpiryNotification>());
    expiry.InviteCoupon = "IC2";
    expiry.DateTime = "20260105 10:00:00";
}

void FillInviteDelivery(scm::Action& a)
{
    auto& delivery = *(a.InviteDeliveryNotification = std::make_unique<scm::InviteDeliveryNotification>());
    // The rows cover the three states of the optional message: R1 has text, R2 has none and R3 has
    // an empty one. R2 and R3 have to stay distinct when written and read, so the column is an
    // optional and not a plain string.
    const struct {
        const char* coupon;
        const char* status;
        std::optional<std::string> message;
        const char* date;
    } rows[] = {
        {"R1", "0001", "Delivered", "20260106 10:00:00"},
        {"R2", "0002", std::nullopt, "20260106 10:01:00"},
        {"R3", "0003", "", "20260106 10:02:00"},
    };
    for (const auto& row : rows) {
        // Append returns a reference to the item it adds, so the lines below fill the stored item
        // itself.
        scm::InviteRecipientStatus& status = Append(delivery.InviteRecipientStatuses);
        status.ClientCoupon = row.coupon;
        status.Status = row.status;
        status.StatusMessage = row.message;
        status.DateTime = row.date;
    }
}

// This kind has no fields, so creating the object is all there is to do; its presence is the whole
// content.
void FillFetchRoster(scm::Action& a)
{
    a.FetchPrePopulatedRoster = std::make_unique<scm::FetchPrePopulatedRoster>();
}

void FillServerMessage(scm::Action& a)
{
    auto& message = *(a.ServerMessage = std::make_unique<scm::ServerMessage>());
    message.Message = "Welcome!";
    message.PriorityCode = "0000";
    message.FromName = "Service";
    message.ContentDescription = "News";
    // The Address member is carried by an inner element that is also called URL, so that tag
    // appears nested within itself in the text.
    message.URL = std::make_unique<scm::URL>();
    message.URL->Address = "https://example.invalid/news";
    message.URL->Name = "Read more";
}

void FillExternalRelay(scm::Action& a)
{
    auto& relay = *(a.ExternalRelay = std::make_unique<scm::ExternalRelay>());
    // The columns follow the assignments below: file name, endpoint, album name, description,
    // source and type. The second row leaves album name and description blank, which covers
    // required elements with empty text.
    const char* const rows[][6] = {
        {"pack.zrp", "https://example.invalid/get", "Holidays", "Shared pictures", "ann", "0001"},
        {"two.zrp", "https://example.invalid/two", "", "", "bob", "0002"},
    };
    for (const auto& row : rows) {
        scm::RelayedPackage& package = Append(relay.RelayedPackages);
        package.Filename = row[0];
        package.Endpoint = row[1];
        package.AlbumName = row[2];
        package.Description = row[3];
        package.Source = row[4];
        package.Type = row[5];
    }
}

void FillProfileUpdate(scm::Action& a)
{
    a.ProfileUpdateNotification = std::make_unique<scm::ProfileUpdateNotification>();
}

} // namespace

TEST(ActionBody, EachKindMatchesGoldenBytes)
{
    // Each row ties a fixture to the function that builds its content and to the one name Kinds
    // should then return.
    const struct {
        const char* fixture;
        void (*fill)(scm::Action&);
        const char* kind;
    } cases[] = {
        {"ActionPeerInvite.xml", FillPeerInvite, "PeerInvite"},
        {"ActionInviteView.xml", FillInviteView, "InviteViewNotification"},
        {"ActionInviteFailure.xml", FillInviteFailure, "InviteFailureNotification"},
        {"ActionInvitePublish.xml", FillInvitePublish, "InvitePublishNotification"},
        {"ActionInviteExpiry.xml", FillInviteExpiry, "InviteExpiryNotification"},
        {"ActionInviteDelivery.xml", FillInviteDelivery, "InviteDeliveryNotification"},
        {"ActionFetchRoster.xml", FillFetchRoster, "FetchPrePopulatedRoster"},
        {"ActionServerMessage.xml", FillServerMessage, "ServerMessage"},
        {"ActionExternalRelay.xml", FillExternalRelay, "ExternalRelay"},
        {"ActionProfileUpdate.xml", FillProfileUpdate, "ProfileUpdateNotification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A fresh Action for each case keeps a kind set by one case from showing up in the next.
        scm::Action built;
        c.fill(built);
        const auto back = ExpectGolden(built, c.fixture);
        // The whole vector is compared, so a second kind set by mistake fails the test just as a
        // missing one does.
        EXPECT_EQ(Kinds(*back), std::vector<std::string>{c.kind});
    }
}

// Compares values with literals after reading alone, so that two fields mixed up on the reading
// side are noticed directly.
TEST(ActionBody, ReadValuesLandInTheirFields)
{
    scm::Action invite;
    LoadXmlFromString(ReadFixture("ActionPeerInvite.xml"), invite);
    // Tests the outer pointer before the nested ones, and ends the test here if one is null,
    // because the next lines follow them.
    ASSERT_TRUE(invite.PeerInvite && invite.PeerInvite->Sender && invite.PeerInvite->InviteContentContainer);
    EXPECT_EQ(invite.PeerInvite->Sender->ProfileName, "Ann B.");
    EXPECT_EQ(invite.PeerInvite->InviteContentContainer->Type, "0009");
    EXPECT_EQ(invite.PeerInvite->WebPresenceURL, "https://example.invalid/a?x=1&y=2");

    scm::Action delivery;
    LoadXmlFromString(ReadFixture("ActionInviteDelivery.xml"), delivery);
    const auto& statuses = delivery.InviteDeliveryNotification->InviteRecipientStatuses;
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0]->StatusMessage, std::optional<std::string>("Delivered"));
    // R2 was written without a message and reads as unset, while R3 below reads as set but empty.
    EXPECT_FALSE(statuses[1]->StatusMessage);
    EXPECT_EQ(statuses[2]->StatusMessage, std::optional<std::string>(""));
    EXPECT_EQ(statuses[2]->ClientCoupon, "R3");

    scm::Action message;
    LoadXmlFromString(ReadFixture("ActionServerMessage.xml"), message);
    ASSERT_TRUE(message.ServerMessage && message.ServerMessage->URL);
    EXPECT_EQ(message.ServerMessage->URL->Address, "https://example.invalid/news");
    EXPECT_EQ(message.ServerMessage->URL->Name, "Read more");
}

TEST(ActionBody, KeepsEveryKindAndIgnoresTheRest)
{
    // Two kinds read in any order are both kept and written in slot order.
    scm::Action both;
    // The text holds a publish kind, an unknown element and two failure kinds, with coupons "F"
    // and "second". The first failure is kept, so the coupon is F. The second lacks the required
    // FailureCode and DateTime, yet loading does not throw.
    LoadXmlFromString("<Action><InvitePublishNotification><InviteCoupon>P</InviteCoupon><WebPresenceURL/><DateTime/>"
                      "</InvitePublishNotification><Unknown/><InviteFailureNotification><InviteCoupon>F</InviteCoupon>"
                      "<FailureCode/><DateTime/></InviteFailureNotification>"
                      "<InviteFailureNotification><InviteCoupon>second</InviteCoupon></InviteFailureNotification>"
                      "</Action>",
                      both);
    EXPECT_EQ(Kinds(both), (std::vector<std::string>{"InviteFailureNotification", "InvitePublishNotification"}));
    EXPECT_EQ(both.InviteFailureNotification->InviteCoupon, "F");
    EXPECT_FALSE(both.InviteFailureNotification->FailureMessage);
    const std::string text = SaveDocument(both);
    // find gives the first position of each name, so the smaller one belongs to the kind written
    // first, although the text had them the other way round.
    EXPECT_LT(text.find("InviteFailureNotification"), text.find("InvitePublishNotification"));

    // An invitation without its sender still reads, and writes back without it.
    scm::Action bare;
    LoadXmlFromString("<Action><PeerInvite><InviteType/><InviteMessage/><ClientCoupon/><WebPresenceURL/>"
                      "<DateTime/></PeerInvite></Action>",
                      bare);
    ASSERT_TRUE(bare.PeerInvite);
    // Sender and InviteContentContainer stay null when their elements are absent, unlike the blank
    // plain elements, which have to be there.
    EXPECT_FALSE(bare.PeerInvite->Sender || bare.PeerInvite->InviteContentContainer);
    EXPECT_EQ(SaveDocument(bare).find("Sender"), std::string::npos);

    // Anything inside a kind without fields is ignored; an unknown kind is no kind.
    scm::Action odd;
    LoadXmlFromString("<Action><ProfileUpdateNotification>x<Y/></ProfileUpdateNotification><Other/></Action>", odd);
    EXPECT_EQ(Kinds(odd), std::vector<std::string>{"ProfileUpdateNotification"});
    scm::Action none;
    LoadXmlFromString("<Action><Something/></Action>", none);
    EXPECT_TRUE(Kinds(none).empty());
    // With no kind recognised, the root is still written, as a single self-closing tag, and the
    // unknown element is not carried over.
    EXPECT_EQ(SaveDocument(none), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Action/>");
}

TEST(RequiredFields, ActionBodyItemsAreNamedWhenMissing)
{
    // Each row gives a name, a reader, a complete text and the elements that have to be reported
    // when taken away. Names are listed in the order they appear in the text, so the invitation
    // begins with the items of its sender and content. Blank elements are enough for the text
    // fields, since presence is what counts. Optional elements such as FailureMessage and
    // StatusMessage are in neither the text nor the list, and a kind without fields has an empty
    // list.
    ExpectRequiredItemsNamed({
        {"PeerInvite", ReadAs<scm::Action>,
         std::string("<Action><PeerInvite>") + kRequiredSender + kRequiredInviteContent
             + "<InviteType/><InviteMessage/><ClientCoupon/><WebPresenceURL/><DateTime/></PeerInvite></Action>",
         {"ClientGUID", "MachineGUID", "Username", "Alias", "ProfileName", "GUID", "Name", "Type", "Rating",
          "InviteType", "InviteMessage", "ClientCoupon", "WebPresenceURL", "DateTime"}},
        {"InviteViewNotification", ReadAs<scm::Action>,
         "<Action><InviteViewNotification><ClientCoupon/><DateTime/></InviteViewNotification></Action>",
         {"ClientCoupon", "DateTime"}},
        {"InviteFailureNotification", ReadAs<scm::Action>,
         "<Action><InviteFailureNotification><InviteCoupon/><FailureCode/><DateTime/></InviteFailureNotification>"
         "</Action>",
         {"InviteCoupon", "FailureCode", "DateTime"}},
        {"InvitePublishNotification", ReadAs<scm::Action>,
         "<Action><InvitePublishNotification><InviteCoupon/><WebPresenceURL/><DateTime/></InvitePublishNotification>"
         "</Action>",
         {"InviteCoupon", "WebPresenceURL", "DateTime"}},
        {"InviteExpiryNotification", ReadAs<scm::Action>,
         "<Action><InviteExpiryNotification><InviteCoupon/><DateTime/></InviteExpiryNotification></Action>",
         {"InviteCoupon", "DateTime"}},
        {"InviteDeliveryNotification", ReadAs<scm::Action>,
         "<Action><InviteDeliveryNotification><InviteRecipientStatus><ClientCoupon/><Status/><DateTime/>"
         "</InviteRecipientStatus></InviteDeliveryNotification></Action>",
         {"ClientCoupon", "Status", "DateTime"}},
        {"FetchPrePopulatedRoster", ReadAs<scm::Action>, "<Action><FetchPrePopulatedRoster/></Action>", {}},
        // The inner "URL" comes first in the text and is the one taken away.
        {"ServerMessage", ReadAs<scm::Action>,
         "<Action><ServerMessage><URL><URL/><Name/></URL><Message/><PriorityCode/><FromName/><ContentDescription/>"
         "</ServerMessage></Action>",
         {"URL", "Name", "Message", "PriorityCode", "FromName", "ContentDescription"}},
        {"ExternalRelay", ReadAs<scm::Action>,
         "<Action><ExternalRelay><RelayedPackage><Filename/><Endpoint/><AlbumName/><Description/><Source/><Type/>"
         "</RelayedPackage></ExternalRelay></Action>",
         {"Filename", "Endpoint", "AlbumName", "Description", "Source", "Type"}},
        {"ProfileUpdateNotification", ReadAs<scm::Action>, "<Action><ProfileUpdateNotification/></Action>", {}},
    });
}
