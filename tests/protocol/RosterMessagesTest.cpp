/*
 * Checks the roster and pending-action messages in two ways. One test builds a reply by hand,
 * compares it with a golden file and inspects what is read back. The other hands a table of
 * builders to the shared helper, which saves each message, reads it back and then cuts out the
 * required elements one at a time.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/RosterMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

TEST(ServerMessages, PendingActionsMatchGoldenBytes)
{
    csm::GetPendingActionsResponse* reply = nullptr;
    auto msg = MessageWith(reply);
    csm::Action& relayed = Append(reply->Actions);
    relayed.ID = "act-301";
    relayed.PeerGUID = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
    relayed.ActionType = csm::Action::kRelayedPeerMessage;
    relayed.Length = 69;
    relayed.Data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><request/></message>";
    // ActionType takes a number without a named constant here, and PeerGUID and Data stay unset so
    // that the checks below can see them come back absent.
    csm::Action& unknown = Append(reply->Actions);
    unknown.ID = "act-302";
    unknown.ActionType = 7;
    AddAck(*msg);

    const auto back = ExpectGolden(*msg, "GetPendingActionsResponse.xml");
    const auto* read = back->response->Get<csm::GetPendingActionsResponse>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Actions.size(), 2u);
    EXPECT_EQ(read->Actions[0]->ActionType, 3);
    EXPECT_EQ(read->Actions[0]->Data, relayed.Data);
    EXPECT_FALSE(read->Actions[1]->PeerGUID);
    EXPECT_FALSE(read->Actions[1]->Data);

    // The relayed text is itself a document.
    csm::message inner;
    LoadXmlFromString(*read->Actions[0]->Data, inner);
    EXPECT_TRUE(inner.request);
}

TEST(ServerMessages, RosterKindsNameTheirMissingRequiredElements)
{
    ExpectRequiredElementsNamed({
        {"GetPrePopulatedRoster", [] { return Make<csm::GetPrePopulatedRoster>(); }, {"ISOLanguage"}},
        {"GetPrePopulatedRosterResponse/RosterItem", [] {
             return Make<csm::GetPrePopulatedRosterResponse>([](auto& p) { Append(p.Items); });
         }, {"Name"}},
        {"GetPrePopulatedRosterResponse/RosterSubItem", [] {
             // The inner Append adds an item and the outer one a sub item to it. Both write a
             // Name, so the helper cuts the last one, which belongs to the sub item.
             return Make<csm::GetPrePopulatedRosterResponse>([](auto& p) { Append(Append(p.Items).SubItems); });
         }, {"Name", "IsDefault", "ImageType", "ImageData"}},
        {"GetPendingActions", [] { return Make<csm::GetPendingActions>(); }, {}},
        {"GetPendingActionsResponse/Action", [] {
             return Make<csm::GetPendingActionsResponse>([](auto& p) { Append(p.Actions); });
         }, {"ID", "ActionType", "Length"}},
        {"PurgeActions", [] { return Make<csm::PurgeActions>(); }, {}},
        {"PurgeActionsResponse", [] { return Make<csm::PurgeActionsResponse>(); }, {}},
    });
}
