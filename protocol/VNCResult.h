/*
 * Defines the result codes as 32-bit integer constants, running without a gap from -1 to 40, and
 * declares the function that names them. VNCResult is an alias and not an enum, so the compiler
 * accepts any integer as a result, and code that handles one must allow for values outside the
 * list.
 */
#pragma once

#include <cstdint>
#include <string>

// Result of every network core operation: 0 success, any other value one
// kind of failure. The numbers cross into the application and are fixed.
using VNCResult = std::int32_t;

// The one negative code: a test for result < 0 misses all the other failures, so compare with
// VNC_OK instead.
inline constexpr VNCResult VNC_Error = -1;
inline constexpr VNCResult VNC_OK = 0;
// As a bare condition a result reads the wrong way round: this value, like every failure, converts
// to true, and VNC_OK to false.
inline constexpr VNCResult VNC_False = 1;
inline constexpr VNCResult VNC_LibInitFail = 2;
inline constexpr VNCResult VNC_InvalidUrl = 3;
inline constexpr VNCResult VNC_CommFailure = 4;
inline constexpr VNCResult VNC_ServerError = 5;
inline constexpr VNCResult VNC_SerializationError = 6;
inline constexpr VNCResult VNC_StackFailure = 7;
inline constexpr VNCResult VNC_SecurityError = 8;
inline constexpr VNCResult VNC_Aborted = 9;
inline constexpr VNCResult VNC_ConnectError = 10;
inline constexpr VNCResult VNC_NegotiateError = 11;
inline constexpr VNCResult VNC_NoRecord = 12;
inline constexpr VNCResult VNC_Declined = 13;
inline constexpr VNCResult VNC_CannotTransport = 14;
inline constexpr VNCResult VNC_RelayFailed = 15;
inline constexpr VNCResult VNC_CannotResolvePeer = 16;
inline constexpr VNCResult VNC_NotOnline = 17;
inline constexpr VNCResult VNC_RemoteFault = 18;
inline constexpr VNCResult VNC_CannotBind = 19;
inline constexpr VNCResult VNC_InvalidParameter = 20;
inline constexpr VNCResult VNC_NotImplemented = 21;
inline constexpr VNCResult VNC_CleanDisconnect = 22;
inline constexpr VNCResult VNC_UncleanDisconnect = 23;
inline constexpr VNCResult VNC_NotRunning = 24;
inline constexpr VNCResult VNC_DNSFail = 25;
inline constexpr VNCResult VNC_RemoteError = 26;
inline constexpr VNCResult VNC_AlreadyRunning = 27;
inline constexpr VNCResult VNC_RemoteDelayedDecline = 28;
inline constexpr VNCResult VNC_NotConnectedToRouter = 29;
inline constexpr VNCResult VNC_WrongDestination = 30;
inline constexpr VNCResult VNC_Pending = 31;
inline constexpr VNCResult VNC_SizeTooLarge = 32;
inline constexpr VNCResult VNC_DuplicateId = 33;
inline constexpr VNCResult VNC_StateChange = 34;
inline constexpr VNCResult VNC_Closed = 35;
inline constexpr VNCResult VNC_WouldBlock = 36;
inline constexpr VNCResult VNC_NotHandled = 37;
inline constexpr VNCResult VNC_TimedOut = 38;
inline constexpr VNCResult VNC_InvalidPacket = 39;
// The highest code, which is also the last entry of the name table in VNCResult.cpp. A further
// code, 41, would need its name added at the table's end and the array size raised to 43.
inline constexpr VNCResult VNC_InvalidState = 40;

// The code's name for log lines ("VNC_OK", ...), "Unknown" for a value that
// names no code. Stateless; callable from any thread.
std::string GetVNCResultName(VNCResult result);
