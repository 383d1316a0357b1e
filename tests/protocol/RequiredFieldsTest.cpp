/*
 * Proves, for peer messages, stream descriptors, server actions and invitation files, that reading
 * insists on the required items. One table pairs a reader with a complete minimal document and the
 * names that document must contain. The loop at the end first reads the document whole, then takes
 * one item away at a time from a fresh copy and expects an error naming it. The fragments at the
 * top are shared by several rows, so a change to one of them affects each row built from it.
 */
#include "core/XmlDocument.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/InvitationPackage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/StreamDescriptor.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The tags must keep the exact form of a name followed directly by a slash and a bracket. The loop
// searches for that literal text, so a space before the slash or a separate closing tag would stop
// it from finding the item.
const char kUserAction[] = "<UserAction><ContentType/><ContentGUID/><ActionCode/><UserName/><Alias/></UserAction>";
// Stands alone in the ContactAction row and as the single entry in the NotifyContactAction row.
// The list itself requires nothing, so without an entry there would be no item to remove.
const char kContactAction[] = "<ContactAction><ActionType/><UserName/><Alias/></ContactAction>";
// Holds the fields without their AlbumInfo wrapper, because the list response row places a nested
// AlbumInfo in front of the outer album's own fields. The wrapper is therefore added in the rows.
const char kAlbum[] = "<AlbumGUID/><Name/><Description/><Rating/><Type/><FileCount/><ModifiedDate/>";
// Carries its wrapper, so it can be dropped into a response or read alone. "Type" and
// "ContentTypeFlag" do not collide in the search, since the searched text begins with the opening
// bracket: "<Type/>" does not occur inside "<ContentTypeFlag/>".
const char kFileInfo[] = "<FileInfo><FileGUID/><Name/><Size/><DateTime/><Type/><ResX/><ResY/><Rating/>"
                         "<ContentTypeFlag/><Rotation/><Description/></FileInfo>";
// Shared by the PeerInvite and EmailInvite rows, which must list these five names besides their
// own. ProfileName does not hide the Name of the content container, because "<Name/>" with its
// bracket does not match "<ProfileName/>".
const char kSender[] = "<Sender><ClientGUID/><MachineGUID/><Username/><Alias/><ProfileName/></Sender>";
// Follows the sender in both invitation rows. Its "Type" and "Rating" are found here and not in
// "InviteType", again because the bracket is part of the search.
const char kContent[] = "<InviteContentContainer><GUID/><Name/><Type/><Rating/></InviteContentContainer>";

} // namespace

// Every document kind that comes from a peer or a server, one row each: the
// document with every required item (as an empty-element tag) reads; without
// any one of them reading throws XMLBindingException naming that item. Kinds
// with nothing required of their own carry an entry of their list instead.
TEST(RequiredFields, EachMissingRequiredItemIsNamed)
{
    // The reader is a plain function pointer, so each row can name a different instantiation of
    // ReadAs although the message types are unrelated. The complete text is an owned string
    // because several rows are joined from fragments. The names in required need not follow
    // document order, but where a tag occurs twice the search takes the first one, so rows with
    // nested items of the same name depend on the inner one standing first.
    const struct {
        const char* kind;
        void (*read)(std::string_view);
        std::string complete;
        std::vector<std::string> required;
    } rows[] = {
        // the acknowledgement of every peer reply
        {"ACK", ReadAs<ccm::ACK>, "<ACK><ACKCode/><Error><ErrorCode/><ErrorContext/></Error></ACK>",
         {"ACKCode", "ErrorCode", "ErrorContext"}},

        // chat, status and notices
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

        // albums, files and images
        {"GetAlbumInfoList", ReadAs<ccm::GetAlbumInfoList>, "<GetAlbumInfoList/>", {}},
        // The inner album comes first in the text, so it is the one that loses the item.
        {"GetAlbumInfoListResponse", ReadAs<ccm::GetAlbumInfoListResponse>,
         std::string("<GetAlbumInfoListResponse><AlbumInfo><AlbumInfo>") + kAlbum + "</AlbumInfo>" + kAlbum
             + "</AlbumInfo></GetAlbumInfoListResponse>",
         {"AlbumGUID", "Name", "Description", "Rating", "Type", "FileCount", "ModifiedDate"}},
        {"AlbumInfo", ReadAs<ccm::AlbumInfo>, std::string("<AlbumInfo>") + kAlbum + "</AlbumInfo>",
         {"AlbumGUID", "Name", "Description", "Rating", "Type", "FileCount", "ModifiedDate"}},
        {"GetAlbumFileInfoList", ReadAs<ccm::GetAlbumFileInfoList>,
         "<GetAlbumFileInfoList><AlbumGUID/></GetAlbumFileInfoList>", {"AlbumGUID"}},
        {"GetAlbumFileInfoListResponse", ReadAs<ccm::GetAlbumFileInfoListResponse>,
         std::string("<GetAlbumFileInfoListResponse>") + kFileInfo + "<AlbumGUID/></GetAlbumFileInfoListResponse>",
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description", "AlbumGUID"}},
        {"GetFileInfo", ReadAs<ccm::GetFileInfo>, "<GetFileInfo/>", {}},
        {"GetFileInfoResponse", ReadAs<ccm::GetFileInfoResponse>,
         std::string("<GetFileInfoResponse>") + kFileInfo + "</GetFileInfoResponse>",
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description"}},
        {"FileInfo", ReadAs<ccm::FileInfo>, kFileInfo,
         {"FileGUID", "Name", "Size", "DateTime", "Type", "ResX", "ResY", "Rating", "ContentTypeFlag", "Rotation",
          "Description"}},
        {"RequestImage", ReadAs<ccm::RequestImage>,
         "<RequestImage><RequestImageInfo><FileGUID/><ResX/><ResY/><StartOffset/><EndOffset/><Token/>"
         "</RequestImageInfo></RequestImage>",
         {"FileGUID", "ResX", "ResY", "StartOffset", "EndOffset", "Token"}},
        {"RequestMediaStream", ReadAs<ccm::RequestMediaStream>,
         "<RequestMediaStream><FileGUID/><Token/><MaxAvgBitrate/></RequestMediaStream>",
         {"FileGUID", "Token", "MaxAvgBitrate"}},

        // stream descriptor, one row per form
        {"MediaStream", ReadAs<ccm::StreamDescriptor>,
         "<StreamDescriptor><MediaStream><FileGUID/><AvgBitrate/><Token/></MediaStream></StreamDescriptor>",
         {"FileGUID", "AvgBitrate", "Token"}},
        {"ImageTransfer", ReadAs<ccm::StreamDescriptor>,
         "<StreamDescriptor><ImageTransfer><FileGUID/><Size/><ResX/><ResY/><Signature/><SignatureType/><Status/>"
         "<Token/><TransformationGUID/></ImageTransfer></StreamDescriptor>",
         {"FileGUID", "Size", "ResX", "ResY", "Signature", "SignatureType", "Status", "Token", "TransformationGUID"}},

        // pending server action bodies
        {"PeerInvite", ReadAs<scm::Action>,
         std::string("<Action><PeerInvite>") + kSender + kContent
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

        // invitation files; the "version" attribute has a test of its own
        {"EmailInvite", ReadAs<Misc::VadroPackage>,
         std::string("<VadroPackage><EmailInvite version=\"2.0\">") + kSender + kContent
             + "<InviteType/><InviteMessage/><ServerCoupon/><ClientCoupon/><WebPresenceURL/><DateTime/>"
               "</EmailInvite></VadroPackage>",
         {"ClientGUID", "MachineGUID", "Username", "Alias", "ProfileName", "GUID", "Name", "Type", "Rating",
          "InviteType", "InviteMessage", "ServerCoupon", "ClientCoupon", "WebPresenceURL", "DateTime"}},
    };

    // A row with an empty list, such as GetFileInfo, still checks that the bare document reads;
    // the inner loop then does nothing.
    for (const auto& row : rows) {
        // Adds the kind to failure messages raised in this round. Without it a failure would not
        // tell which row it came from, as the rows share these few lines.
        SCOPED_TRACE(row.kind);
        // This has to hold before the removals mean anything: if the complete document already
        // failed, an error after a removal would prove nothing about the removed item.
        EXPECT_NO_THROW(row.read(row.complete));
        for (const std::string& name : row.required) {
            // Builds the literal tag, for example "<Message/>" from "Message". The match is
            // case-sensitive, so for "ToFileGuid" it passes over "<ToFileGUID/>", which stays in
            // the text and must not satisfy the reader.
            const std::string tag = "<" + name + "/>";
            // A fresh copy each time, so exactly one item is missing and the error can be traced
            // to it.
            std::string text = row.complete;
            // In the ServerMessage row, "<URL/>" skips the outer "<URL>" and finds the inner tag.
            // After the removal "<URL><Name/></URL>" remains: the outer element is still there,
            // but it lacks its required child.
            const std::size_t at = text.find(tag);
            // A name that is not in its document points to a mistake in the table. The test ends
            // here, since erasing at an invalid position would throw std::out_of_range instead of
            // giving a readable failure.
            ASSERT_NE(at, std::string::npos) << name;
            // An empty-element tag opens and closes itself, so cutting it out leaves well-formed
            // XML. The reader then fails because of the missing item and not because of a syntax
            // error.
            text.erase(at, tag.size());
            // Some kind of failure is not enough: the missing item has to be the one named.
            // Reading "<UserAction>" without "<Alias/>", for instance, must report "Alias".
            ExpectMissingNode(row.read, text, name);
        }
    }
}
