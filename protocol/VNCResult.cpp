/*
 * Turns a result code into its name by table lookup. A name's position is its only link to its
 * code, so the table must keep one entry per code, in numeric order.
 */
#include "protocol/VNCResult.h"

#include <array>
#include <cstdint>

namespace {

// Indexed by code + 1, from VNC_Error to VNC_InvalidState.
constexpr std::array<const char*, 42> kNames = {
    "VNC_Error", "VNC_OK", "VNC_False", "VNC_LibInitFail", "VNC_InvalidUrl", "VNC_CommFailure",
    "VNC_ServerError", "VNC_SerializationError", "VNC_StackFailure", "VNC_SecurityError", "VNC_Aborted",
    "VNC_ConnectError", "VNC_NegotiateError", "VNC_NoRecord", "VNC_Declined", "VNC_CannotTransport",
    "VNC_RelayFailed", "VNC_CannotResolvePeer", "VNC_NotOnline", "VNC_RemoteFault", "VNC_CannotBind",
    "VNC_InvalidParameter", "VNC_NotImplemented", "VNC_CleanDisconnect", "VNC_UncleanDisconnect",
    "VNC_NotRunning", "VNC_DNSFail", "VNC_RemoteError", "VNC_AlreadyRunning", "VNC_RemoteDelayedDecline",
    "VNC_NotConnectedToRouter", "VNC_WrongDestination", "VNC_Pending", "VNC_SizeTooLarge", "VNC_DuplicateId",
    "VNC_StateChange", "VNC_Closed", "VNC_WouldBlock", "VNC_NotHandled", "VNC_TimedOut", "VNC_InvalidPacket",
    "VNC_InvalidState",
};

} // namespace

std::string GetVNCResultName(VNCResult result)
{
    // Wraps -1 to 0 and every other negative value far past the table.
    const std::uint32_t index = static_cast<std::uint32_t>(result) + 1u;
    // VNC_OK, 0, looks up index 1, and VNC_InvalidState, 40, index 41, the last of 42. A result of
    // 41 gives index 42 and so "Unknown", as does -2, which becomes 4294967295.
    return index < kNames.size() ? kNames[index] : "Unknown";
}
