#pragma once

// Result of every platform-layer operation that can fail. Operations never
// throw; they answer one of these. Value 4 is not used.
using PPL_Result = int;

inline constexpr PPL_Result PPL_OK = 0;
inline constexpr PPL_Result PPL_SOCKET_ERROR = 1;
inline constexpr PPL_Result PPL_SYSTEM_ERROR = 2;
inline constexpr PPL_Result PPL_TIMEOUT = 3;          // also: host name not found
inline constexpr PPL_Result PPL_WOULD_BLOCK = 5;      // also: try-lock found the lock busy
inline constexpr PPL_Result PPL_CLOSED = 6;           // also: try-lock not supported
inline constexpr PPL_Result PPL_NO_THREAD = 7;
inline constexpr PPL_Result PPL_SELF_JOIN = 8;

// Time-out argument meaning "wait for ever".
inline constexpr int PPL_INFINITE = -1;
