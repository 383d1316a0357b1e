/*
 * Pins the exact names of result codes and the exact text of the switchboard header constants.
 * Both are compared as whole lists by position, so a renamed, shifted or swapped entry shows up as
 * a difference.
 */
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// A few codes are checked through their constants first, which ties the symbols to their names;
// the loop below then works from bare numbers.
TEST(VNCResult, NamesEveryCodeAndOnlyThose)
{
    EXPECT_EQ(GetVNCResultName(VNC_Error), "VNC_Error");
    EXPECT_EQ(GetVNCResultName(VNC_OK), "VNC_OK");
    EXPECT_EQ(GetVNCResultName(VNC_SerializationError), "VNC_SerializationError");
    EXPECT_EQ(GetVNCResultName(VNC_InvalidParameter), "VNC_InvalidParameter");
    EXPECT_EQ(GetVNCResultName(VNC_DNSFail), "VNC_DNSFail");
    EXPECT_EQ(GetVNCResultName(VNC_TimedOut), "VNC_TimedOut");
    EXPECT_EQ(GetVNCResultName(VNC_InvalidState), "VNC_InvalidState");
    // Fixes the upper end of the range that the loop walks.
    EXPECT_EQ(VNC_InvalidState, 40);
    // Every name, exactly, from -1 up.
    const std::vector<std::string> expected = {
        "VNC_Error", "VNC_OK", "VNC_False", "VNC_LibInitFail", "VNC_InvalidUrl", "VNC_CommFailure",
        "VNC_ServerError", "VNC_SerializationError", "VNC_StackFailure", "VNC_SecurityError", "VNC_Aborted",
        "VNC_ConnectError", "VNC_NegotiateError", "VNC_NoRecord", "VNC_Declined", "VNC_CannotTransport",
        "VNC_RelayFailed", "VNC_CannotResolvePeer", "VNC_NotOnline", "VNC_RemoteFault", "VNC_CannotBind",
        "VNC_InvalidParameter", "VNC_NotImplemented", "VNC_CleanDisconnect", "VNC_UncleanDisconnect",
        "VNC_NotRunning", "VNC_DNSFail", "VNC_RemoteError", "VNC_AlreadyRunning", "VNC_RemoteDelayedDecline",
        "VNC_NotConnectedToRouter", "VNC_WrongDestination", "VNC_Pending", "VNC_SizeTooLarge", "VNC_DuplicateId",
        "VNC_StateChange", "VNC_Closed", "VNC_WouldBlock", "VNC_NotHandled", "VNC_TimedOut", "VNC_InvalidPacket",
        "VNC_InvalidState"};
    std::vector<std::string> actual;
    // Runs over 42 codes, matching the 42 names above: index 0 is code -1, so index 26,
    // VNC_DNSFail, is code 25, and index 41 is code 40.
    for (VNCResult code = -1; code <= 40; ++code)
        actual.push_back(GetVNCResultName(code));
    EXPECT_EQ(actual, expected);
    // 41 and -2 lie just outside the two ends, and the numeric limits would expose a lookup that
    // shifts the code by one without a range check.
    for (VNCResult code : {41, 100, -2, std::numeric_limits<VNCResult>::max(), std::numeric_limits<VNCResult>::min()})
        EXPECT_EQ(GetVNCResultName(code), "Unknown") << code;
}

TEST(SwitchboardHeader, TextsAreExact)
{
    namespace H = SwitchboardHeader;
    // The last three are values and not header names, so ProtocolVersion is "1.0" while ProtVer is
    // the text "ProtVer".
    const std::vector<std::string> actual = {H::SeqNum, H::Type, H::MaxOutPkt, H::LastRecvSeqNum, H::LastDispSeqNum,
                                             H::LastSeqNum, H::ProtVer, H::Client, H::PktId, H::RecvPktId,
                                             H::SrcClient, H::DstClient, H::SeqId, H::ErrId, H::ErrDesc,
                                             H::ReqRecvAck, H::TrueValue, H::FalseValue, H::ProtocolVersion};
    const std::vector<std::string> expected = {"SeqNum", "Type", "MaxOutPkt", "LastRecvSeqNum", "LastDispSeqNum",
                                               "LastSeqNum", "ProtVer", "Client", "PktId", "RecvPktId",
                                               "SrcClient", "DstClient", "SeqId", "ErrId", "ErrDesc",
                                               "ReqRecvAck", "True", "False", "1.0"};
    EXPECT_EQ(actual, expected);
}
