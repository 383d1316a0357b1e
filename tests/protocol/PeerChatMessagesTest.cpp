/*
 * Checks how peer chat, status and notice messages are written to XML and read back. Whole
 * messages are built in memory and passed to ExpectGolden with a fixture name, and the copy it
 * hands back is compared field by field. Smaller documents are loaded from literal text to pin
 * down absent optionals, empty lists, loose values, duplicates and unknown elements. The last test
 * gives a table of minimal documents to ExpectRequiredItemsNamed, with the items that reading must
 * insist on.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/PeerChatMessages.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

namespace {

// An empty-element tag counts as present, so this minimal entry reads without error, and cutting
// out one tag leaves well-formed XML that lacks just that item. It is used both bare and wrapped
// in NotifyUserAction.
const char kUserAction[] = "<UserAction><ContentType/><ContentGUID/><ActionCode/><UserName/><Alias/></UserAction>";
const char kContactAction[] = "<ContactAction><ActionType/><UserName/><Alias/></ContactAction>";

// Appends one entry and fills its five fields. The user names are fixed, so two calls differ just
// in type, GUID and code. The returned reference points at an entry that belongs to notify and
// must not outlive it.
ccm::UserAction& AddUserAction(ccm::NotifyUserAction& notify, const char* type, const char* guid, const char* code)
{
    ccm::UserAction& action = Append(notify.UserActions);
    action.ContentType = type;
    action.ContentGUID = guid;
    action.ActionCode = code;
    action.UserName = "ann";
    action.Alias = "Ann";
    return action;
}

} // namespace

// Puts ten kinds into one request, so the golden file fixes the text of each and their order as
// well. Adding them in reverse shows that the order of the Add calls has no influence on the
// bytes.
TEST(PeerChatMessages, RequestsMatchGoldenBytesInSlotOrder)
{
    ccm::message msg;
    msg.request = std::make_unique<ccm::request>();
    ccm::request& request = *msg.request;
    // Stored back to front; the container writes them in slot order.
    ccm::NotifySlotCount& slots = request.Add<ccm::NotifySlotCount>();
    slots.Total = 3;
    slots.Active = 5;
    ccm::ShareNotify& share = request.Add<ccm::ShareNotify>();
    share.UniGUID = "50000000000000000000000000000005";
    share.FromUserName = "ann";
    share.FromAlias = "Ann";
    share.AlbumGUID = "A0000000000000000000000000000001";
    share.AlbumName = "Holidays";
    // The two flags get opposite values, so mixing them up on either side would show in the checks
    // below.
    share.IsAdult = false;
    share.IsPrivate = true;
    ccm::SendComment& comment = request.Add<ccm::SendComment>();
    comment.CommentGUID = "C0440000000000000000000000000001";
    comment.FromUserName = "ann";
    comment.FromAlias = "Ann";
    comment.ToFilename = "Dog.jpg";
    comment.ToFileGuid = "F0000000000000000000000000000002";
    comment.Message = "Nice dog";
    ccm::ClaimCoupon& claim = request.Add<ccm::ClaimCoupon>();
    claim.Coupon = "CPN1";
    claim.UserName = "bob";
    claim.Alias = "Bob";
    claim.ClaimCode = "CLAIM";
    ccm::NotifyContactAction& contact = request.Add<ccm::NotifyContactAction>();
    Append(contact.ContactActions).ActionType = "0001"; // names stay empty: browsing anonymously
    ccm::NotifyUserAction& notify = request.Add<ccm::NotifyUserAction>();
    AddUserAction(notify, "0009", "A0000000000000000000000000000001", "0001");
    AddUserAction(notify, "0001", "F0000000000000000000000000000001", "0002");
    request.Add<ccm::InformPeerType>().Type = "0003";
    request.Add<ccm::OnlineStatusUpdate>().StatusCode = "0000";
    ccm::SendChatInvite& invite = request.Add<ccm::SendChatInvite>();
    // ContentData is not set here although reading requires it, so a required field left as made
    // must still be written as an element.
    invite.ContentType = "0009";
    invite.ContentName = "Holidays";
    invite.ContentGUID = "A0000000000000000000000000000001";
    invite.ContentRating = "0001";
    invite.ContentContainerGUID = "C0000000000000000000000000000003";
    // The ampersand and the angle brackets are markup characters in XML, so the text has to be
    // escaped on saving and unescaped on reading.
    request.Add<ccm::SendChatMessage>().Message = "Hi & <welcome> \"back\"";

    const auto back = ExpectGolden(msg, "PeerChatRequests.xml");
    ASSERT_TRUE(back->request);
    const ccm::request& read = *back->request;
    ASSERT_NE(read.Get<ccm::SendChatMessage>(), nullptr);
    EXPECT_EQ(read.Get<ccm::SendChatMessage>()->Message, "Hi & <welcome> \"back\"");
    // The field is an optional string, so comparing it with a filled optional checks presence and
    // value together.
    EXPECT_EQ(read.Get<ccm::SendChatInvite>()->ContentContainerGUID,
              std::optional<std::string>("C0000000000000000000000000000003"));
    const auto& actions = read.Get<ccm::NotifyUserAction>()->UserActions;
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->ContentType, "0009");
    EXPECT_EQ(actions[1]->ActionCode, "0002");
    // An empty name still has to travel as an element, because a missing UserName makes reading
    // fail.
    EXPECT_EQ(read.Get<ccm::NotifyContactAction>()->ContactActions.at(0)->UserName, "");
    EXPECT_EQ(read.Get<ccm::SendComment>()->ToFileGuid, "F0000000000000000000000000000002");
    EXPECT_FALSE(read.Get<ccm::ShareNotify>()->IsAdult);
    EXPECT_TRUE(read.Get<ccm::ShareNotify>()->IsPrivate);
    // The numbers travel as given, even when Active exceeds Total.
    EXPECT_EQ(read.Get<ccm::NotifySlotCount>()->Total, 3);
    EXPECT_EQ(read.Get<ccm::NotifySlotCount>()->Active, 5);
    EXPECT_EQ(read.Get<ccm::ClaimCoupon>()->ClaimCode, "CLAIM");
}

TEST(PeerChatMessages, ResponsesMatchGoldenBytes)
{
    ccm::message msg;
    msg.response = std::make_unique<ccm::response>();
    ccm::AddSuccessAck(*msg.response);
    msg.response->Add<ccm::ClaimCouponResponse>(); // PermissionChanged left as made: false
    msg.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0004";
    // True here and false for PermissionChanged, so both boolean values pass through the golden
    // text.
    msg.response->Add<ccm::InformPeerTypeResponse>().HasPrivateAccess = true;

    const auto back = ExpectGolden(msg, "PeerChatResponses.xml");
    ASSERT_TRUE(back->response);
    EXPECT_TRUE(back->response->Get<ccm::InformPeerTypeResponse>()->HasPrivateAccess);
    EXPECT_EQ(back->response->Get<ccm::GetOnlineStatusResponse>()->StatusCode, "0004");
    EXPECT_FALSE(back->response->Get<ccm::ClaimCouponResponse>()->PermissionChanged);
    EXPECT_EQ(back->response->Get<ccm::ACK>()->ACKCode, 0);
}

TEST(PeerChatMessages, OptionalsListsAndLooseValues)
{
    // Without the container id the invite writes its five required fields only.
    ccm::SendChatInvite invite;
    LoadXmlFromString("<SendChatInvite><ContentType>0009</ContentType><ContentName/><ContentGUID/><ContentData/>"
                      "<ContentRating/></SendChatInvite>",
                      invite);
    // A missing optional stays unset instead of turning into an empty string, and an unset one
    // leaves no element behind. Writing an empty element would make an absent id look present to
    // the next reader.
    EXPECT_FALSE(invite.ContentContainerGUID);
    EXPECT_EQ(SaveDocument(invite).find("ContentContainerGUID"), std::string::npos);

    ccm::NotifyUserAction none;
    // The element Other is no entry of this list, so it is skipped without an error and is not
    // kept for saving.
    LoadXmlFromString("<NotifyUserAction><Other/></NotifyUserAction>", none);
    EXPECT_TRUE(none.UserActions.empty());
    // With no entries the parent has no children and becomes an empty-element tag, directly after
    // the declaration with no line break.
    EXPECT_EQ(SaveDocument(none), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NotifyUserAction/>");

    // Booleans are true only for the exact text; numbers follow C rules.
    ccm::ShareNotify share;
    LoadXmlFromString("<ShareNotify><UniGUID/><FromUserName/><FromAlias/><AlbumGUID/><AlbumName/>"
                      "<IsAdult>1</IsAdult><IsPrivate>True</IsPrivate></ShareNotify>",
                      share);
    // Neither "1" nor "True" equals the text "true", so both flags end up false, and no exception
    // is thrown.
    EXPECT_FALSE(share.IsAdult);
    EXPECT_FALSE(share.IsPrivate);
    ccm::NotifySlotCount slots;
    LoadXmlFromString("<NotifySlotCount><Total>many</Total><Active>99999999999</Active></NotifySlotCount>", slots);
    // Text without leading digits gives 0. The value 99999999999 is beyond the 32-bit range and is
    // held at the largest int, 2147483647, rather than wrapping round.
    EXPECT_EQ(slots.Total, 0);
    EXPECT_EQ(slots.Active, 2147483647);
}

TEST(PeerChatMessages, FirstOfDuplicatesWinsAndUnknownIsIgnored)
{
    ccm::message msg;
    // The Message inside Unknown must not be taken for the chat text. The first of the two
    // SendChatMessage elements is used, and within it the first Message after the skipped Note, so
    // "x", "second" and "other" are passed over.
    LoadXmlFromString("<message><request><Unknown><Message>x</Message></Unknown>"
                      "<SendChatMessage><Note>n</Note><Message>first</Message><Message>second</Message></SendChatMessage>"
                      "<SendChatMessage><Message>other</Message></SendChatMessage>"
                      "<NotifyContactAction><ContactAction><ActionType>1</ActionType><ActionType>2</ActionType>"
                      "<UserName/><Alias/><Extra/></ContactAction><Stray/><ContactAction><ActionType>3</ActionType>"
                      "<UserName/><Alias/></ContactAction></NotifyContactAction></request></message>",
                      msg);
    ASSERT_TRUE(msg.request);
    EXPECT_EQ(msg.request->Get<ccm::SendChatMessage>()->Message, "first");
    const auto& entries = msg.request->Get<ccm::NotifyContactAction>()->ContactActions;
    // Repeated list entries are kept, unlike repeats of a single field. Two ContactAction elements
    // give two entries with Stray between them ignored, while inside the first entry ActionType 1
    // wins over 2.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->ActionType, "1");
    EXPECT_EQ(entries[1]->ActionType, "3");
}

// A row holds a label, a reader, a complete minimal document and the items required in it. A list
// kind such as NotifyUserAction requires nothing of its own, so it is given one entry and names
// that entry's items. ContentContainerGUID is missing from the invite row because it is optional.
TEST(RequiredFields, PeerChatItemsAreNamedWhenMissing)
{
    ExpectRequiredItemsNamed({
        {"SendChatMessage", ReadAs<ccm::SendChatMessage>, "<SendChatMessage><Message/></SendChatMessage>", {"Message"}},
        {"SendChatInvite", ReadAs<ccm::SendChatInvite>,
         "<SendChatInvite><ContentType/><ContentName/><ContentGUID/><ContentData/><ContentRating/></SendChatInvite>",
         {"ContentType", "ContentName", "ContentGUID", "ContentData", "ContentRating"}},
        {"NotifyUserAction", ReadAs<ccm::NotifyUserAction>,
         std::string("<NotifyUserAction>") + kUserAction + "</NotifyUserAction>",
         {"ContentType", "ContentGUID", "ActionCode", "UserName", "Alias"}},
        {"UserAction", ReadAs<ccm::UserAction>, kUserAction,
         {"ContentType", "ContentGUID", "ActionCode", "UserName", "Alias"}},
        {"NotifyContactAction", ReadAs<ccm::NotifyContactAction>,
         std::string("<NotifyContactAction>") + kContactAction + "</NotifyContactAction>",
         {"ActionType", "UserName", "Alias"}},
        {"ContactAction", ReadAs<ccm::ContactAction>, kContactAction, {"ActionType", "UserName", "Alias"}},
        {"SendComment", ReadAs<ccm::SendComment>,
         "<SendComment><CommentGUID/><FromUserName/><FromAlias/><ToFilename/><ToFileGUID/><ToFileGuid/><Message/>"
         "</SendComment>",
         // "ToFileGUID" is not the field: only the lower-case spelling counts.
         {"CommentGUID", "FromUserName", "FromAlias", "ToFilename", "ToFileGuid", "Message"}},
        {"ShareNotify", ReadAs<ccm::ShareNotify>,
         "<ShareNotify><UniGUID/><FromUserName/><FromAlias/><AlbumGUID/><AlbumName/><IsAdult/><IsPrivate/>"
         "</ShareNotify>",
         {"UniGUID", "FromUserName", "FromAlias", "AlbumGUID", "AlbumName", "IsAdult", "IsPrivate"}},
        {"ClaimCoupon", ReadAs<ccm::ClaimCoupon>,
         "<ClaimCoupon><Coupon/><UserName/><Alias/><ClaimCode/></ClaimCoupon>",
         {"Coupon", "UserName", "Alias", "ClaimCode"}},
        {"ClaimCouponResponse", ReadAs<ccm::ClaimCouponResponse>,
         "<ClaimCouponResponse><PermissionChanged/></ClaimCouponResponse>", {"PermissionChanged"}},
        {"OnlineStatusUpdate", ReadAs<ccm::OnlineStatusUpdate>,
         "<OnlineStatusUpdate><StatusCode/></OnlineStatusUpdate>", {"StatusCode"}},
        {"GetOnlineStatusResponse", ReadAs<ccm::GetOnlineStatusResponse>,
         "<GetOnlineStatusResponse><StatusCode/></GetOnlineStatusResponse>", {"StatusCode"}},
        {"InformPeerType", ReadAs<ccm::InformPeerType>, "<InformPeerType><Type/></InformPeerType>", {"Type"}},
        {"InformPeerTypeResponse", ReadAs<ccm::InformPeerTypeResponse>,
         "<InformPeerTypeResponse><HasPrivateAccess/></InformPeerTypeResponse>", {"HasPrivateAccess"}},
        {"NotifySlotCount", ReadAs<ccm::NotifySlotCount>, "<NotifySlotCount><Total/><Active/></NotifySlotCount>",
         {"Total", "Active"}},
    });
}
