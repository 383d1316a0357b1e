#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(VNCResult, NamesEveryCodeAndOnlyThose)
{
    EXPECT_EQ(GetVNCResultName(VNC_Error), "VNC_Error");
    EXPECT_EQ(GetVNCResultName(VNC_OK), "VNC_OK");
    EXPECT_EQ(GetVNCResultName(VNC_SerializationError), "VNC_SerializationError");
    EXPECT_EQ(GetVNCResultName(VNC_InvalidParameter), "VNC_InvalidParameter");
    EXPECT_EQ(GetVNCResultName(VNC_DNSFail), "VNC_DNSFail");
    EXPECT_EQ(GetVNCResultName(VNC_TimedOut), "VNC_TimedOut");
    EXPECT_EQ(GetVNCResultName(VNC_InvalidState), "VNC_InvalidState");
    EXPECT_EQ(VNC_InvalidState, 40);
    for (VNCResult code = -1; code <= 40; ++code)
        EXPECT_EQ(GetVNCResultName(code).rfind("VNC_", 0), 0u) << code;
    for (VNCResult code : {41, 100, -2, std::numeric_limits<VNCResult>::max(), std::numeric_limits<VNCResult>::min()})
        EXPECT_EQ(GetVNCResultName(code), "Unknown") << code;
}

TEST(SwitchboardHeader, TextsAreExact)
{
    namespace H = SwitchboardHeader;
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
