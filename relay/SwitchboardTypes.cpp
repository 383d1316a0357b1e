/*
 * Turns the relay's packet types, error codes and results into the texts used in log lines, and
 * picks out the sequence control types that run from receiver to sender. Each lookup is a switch
 * without a default branch, so a compiler that checks enum switches can point at an enumerator
 * that was added to the header but not named here. A value that matches no case leaves the switch
 * and reaches the last return. The functions hold no state and can be called in any order.
 */
#include "relay/SwitchboardTypes.h"

// The enum has a fixed 32-bit underlying type, so a number cast from the wire is a legal value
// even when it has no enumerator; 0, for example, runs past the switch and gives "(Unknown)".
std::string GetPacketTypeName(SwitchboardPacketType type)
{
    switch (type) {
    case SwitchboardPacketType::SDTA: return "Sequenced Data Chunk";
    case SwitchboardPacketType::UDTA: return "Unsequenced Data Chunk";
    case SwitchboardPacketType::NONE: return "None";
    case SwitchboardPacketType::CLSE: return "Close Connection";
    case SwitchboardPacketType::PING: return "Ping";
    case SwitchboardPacketType::SEQI: return "Sequence Init";
    case SwitchboardPacketType::SQAK: return "(Upstream) Sequence Init ACK";
    case SwitchboardPacketType::RVAK: return "Receive ACK";
    case SwitchboardPacketType::SACK: return "(Upstream) Sequence ACK";
    case SwitchboardPacketType::SUCL: return "(Upstream) Sequence Close";
    case SwitchboardPacketType::CUAN: return "Client Unannounce";
    case SwitchboardPacketType::OPEN: return "Open Connection";
    case SwitchboardPacketType::CANN: return "Client Announce";
    case SwitchboardPacketType::AKWN: return "Sequence ACK Wait Notify";
    case SwitchboardPacketType::SEQR: return "(Upstream) Sequence Retransmit";
    case SwitchboardPacketType::PERR: return "Error";
    case SwitchboardPacketType::CQYR: return "Client Query Response";
    case SwitchboardPacketType::SCLS: return "Sequenced Close";
    case SwitchboardPacketType::OPRS: return "Open Connection Response";
    case SwitchboardPacketType::CQRY: return "Client Query";
    }
    return "(Unknown)";
}

// PERR has the same number here as in the packet types, 0x52524550, but reads "General Error"
// instead of "Error", so a code must go to the function of its own table.
std::string GetErrorCodeName(SwitchboardErrorCode code)
{
    switch (code) {
    case SwitchboardErrorCode::EPNA: return "Endpoint Not Available";
    case SwitchboardErrorCode::BUFF: return "Buffer Full";
    case SwitchboardErrorCode::IHVL: return "Invalid Header Value";
    case SwitchboardErrorCode::MHDR: return "Missing Header";
    case SwitchboardErrorCode::PERR: return "General Error";
    case SwitchboardErrorCode::SERR: return "Sequence Error";
    case SwitchboardErrorCode::IPKS: return "Invalid Packet Sequence";
    case SwitchboardErrorCode::IPKT: return "Invalid Packet";
    case SwitchboardErrorCode::MBDY: return "Missing Body";
    }
    return "(Unknown)";
}

std::string GetSwitchboardResultName(SwitchboardResult result)
{
    switch (result) {
    case SwitchboardResult::NoError: return "No Error";
    case SwitchboardResult::GeneralError: return "General Error";
    case SwitchboardResult::NotRunning: return "Not Running";
    case SwitchboardResult::CannotBind: return "Cannot Bind";
    case SwitchboardResult::NotImplemented: return "Not Implemented";
    case SwitchboardResult::NotFound: return "Not Found";
    case SwitchboardResult::NoEndpoint: return "No Endpoint";
    case SwitchboardResult::InvalidPacket: return "Invalid Packet";
    case SwitchboardResult::NotHandled: return "Not Handled";
    case SwitchboardResult::NoneAvailable: return "None Available";
    case SwitchboardResult::NotRegistered: return "Not Registered";
    case SwitchboardResult::NoDestination: return "No Destination";
    case SwitchboardResult::BufferFull: return "Buffer Full";
    }
    return "(Unknown)";
}

// The counterpart of ResultCode, for results already turned into an int: 12 gives "Buffer Full",
// and 13, past the last enumerator, gives "(Unknown)".
std::string GetSwitchboardResultName(int result)
{
    return GetSwitchboardResultName(static_cast<SwitchboardResult>(result));
}

// These are the four types whose names above start with "(Upstream)", so a new one has to be
// entered in both places. RVAK is an acknowledgement too but gives false.
bool IsUpstreamSequenceControl(SwitchboardPacketType type)
{
    return type == SwitchboardPacketType::SQAK || type == SwitchboardPacketType::SACK ||
           type == SwitchboardPacketType::SUCL || type == SwitchboardPacketType::SEQR;
}
