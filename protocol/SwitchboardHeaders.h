#pragma once

#include <string>

// The names of relay packet headers and the relay's fixed header values, in
// their order of declaration. Every reader and writer of these headers uses
// the constants; names are exact, case-sensitive byte strings.
namespace SwitchboardHeader {

inline const std::string SeqNum = "SeqNum";
inline const std::string Type = "Type";
inline const std::string MaxOutPkt = "MaxOutPkt";
inline const std::string LastRecvSeqNum = "LastRecvSeqNum";
inline const std::string LastDispSeqNum = "LastDispSeqNum";
inline const std::string LastSeqNum = "LastSeqNum";
inline const std::string ProtVer = "ProtVer";
inline const std::string Client = "Client";
inline const std::string PktId = "PktId";
inline const std::string RecvPktId = "RecvPktId";
inline const std::string SrcClient = "SrcClient";
inline const std::string DstClient = "DstClient";
inline const std::string SeqId = "SeqId";
inline const std::string ErrId = "ErrId";
inline const std::string ErrDesc = "ErrDesc";
inline const std::string ReqRecvAck = "ReqRecvAck";
inline const std::string TrueValue = "True";
inline const std::string FalseValue = "False";
// The relay protocol version sent in "ProtVer".
inline const std::string ProtocolVersion = "1.0";

} // namespace SwitchboardHeader
