#pragma once

#include <string>

// The network core's header names and fixed header values of peer packets,
// in their order of declaration; the relay's own names are in
// protocol/SwitchboardHeaders.h. Comparisons are exact and case-sensitive.
namespace NetCoreField {

// Values of "Type".
inline const std::string Message = "Message";
inline const std::string Request = "Request";
inline const std::string Response = "Response";
inline const std::string MsgID = "MsgID";
inline const std::string Sig = "Sig";
inline const std::string SigType = "SigType";
// The one signature scheme, value of "SigType".
inline const std::string RsaSignatureType = "RSAES-OAEP-SHA";
inline const std::string StreamCtl = "StreamCtl";
inline const std::string StreamData = "StreamData";
inline const std::string StreamID = "StreamID";
inline const std::string StreamSeqNum = "StreamSeqNum";
// The "SeqId" of every peer message packet.
inline const std::string PeerSequenceId = "VadroNet";
inline const std::string CompType = "CompType";
inline const std::string UnCompLen = "UnCompLen";
// The one compression, value of "CompType".
inline const std::string ZlibDeflate = "zlib-deflate";
// Close words of a stream.
inline const std::string Complete = "Complete";
inline const std::string Canceled = "Canceled";

} // namespace NetCoreField
