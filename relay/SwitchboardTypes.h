#pragma once

#include <cstdint>
#include <string>

// The relay's three code tables: packet types, the error codes a PERR packet
// carries, and the result of every relay operation.

// Four letters with the first in the least significant byte; on the wire the
// value is big-endian, so the letters arrive reversed ("ATDS" for SDTA).
enum class SwitchboardPacketType : std::uint32_t {
    SDTA = 0x41544453,
    UDTA = 0x41544455,
    NONE = 0x454E4F4E,
    CLSE = 0x45534C43,
    PING = 0x474E4950,
    SEQI = 0x49514553,
    SQAK = 0x4B415153,
    RVAK = 0x4B415652,
    SACK = 0x4B434153,
    SUCL = 0x4C435553,
    CUAN = 0x4E415543,
    OPEN = 0x4E45504F,
    CANN = 0x4E4E4143,
    AKWN = 0x4E574B41,
    SEQR = 0x52514553,
    PERR = 0x52524550,
    CQYR = 0x52595143,
    SCLS = 0x534C4353,
    OPRS = 0x5352504F,
    CQRY = 0x59525143,
};

// The value of a PERR packet's "ErrId" header, built like the packet types.
enum class SwitchboardErrorCode : std::uint32_t {
    EPNA = 0x414E5045,
    BUFF = 0x46465542,
    IHVL = 0x4C564849,
    MHDR = 0x5244484D,
    PERR = 0x52524550,
    SERR = 0x52524553,
    IPKS = 0x534B5049,
    IPKT = 0x544B5049,
    MBDY = 0x5944424D,
};

enum class SwitchboardResult : int {
    NoError = 0,
    GeneralError = 1,
    NotRunning = 2,
    CannotBind = 3,
    NotImplemented = 4,
    NotFound = 5,
    NoEndpoint = 6,
    InvalidPacket = 7,
    NotHandled = 8,
    NoneAvailable = 9,
    NotRegistered = 10,
    NoDestination = 11,
    BufferFull = 12,
};

// The result as a packet handler returns it.
constexpr int ResultCode(SwitchboardResult result)
{
    return static_cast<int>(result);
}

// The name texts of log lines; "(Unknown)" for a value outside the table.
std::string GetPacketTypeName(SwitchboardPacketType type);
std::string GetErrorCodeName(SwitchboardErrorCode code);
std::string GetSwitchboardResultName(SwitchboardResult result);
std::string GetSwitchboardResultName(int result);

// SQAK, SACK, SUCL and SEQR: the types that travel from a sequence's receiver
// back to its sender.
bool IsUpstreamSequenceControl(SwitchboardPacketType type);
