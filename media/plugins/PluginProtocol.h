#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

// The protocol between the program and its native image plug-ins: shared
// libraries exporting OnInit, OnKill and NotificationProc. The host sends
// numbered notifications to NotificationProc; the plug-in sends numbered
// requests back through the callback it was given. Both sides include this
// header, so the code tables below exist once.

// One notification or request. Words that may carry a pointer are
// pointer-sized, so the record holds addresses on 64-bit systems too.
struct PluginNotification {
    std::uint32_t code = 0;     // a PluginCode
    std::uintptr_t param1 = 0;  // arguments and answers, by code
    std::uintptr_t param2 = 0;
    std::uintptr_t param3 = 0;
    std::uintptr_t param4 = 0;
    std::uint32_t sessionId = 0; // 0 for session-less codes
    std::uint32_t pluginId = 0;  // the host's handle of the plug-in
    std::uintptr_t host = 0;     // the host's manager, handed back unchanged in requests
};

// NotificationProc and the host's request callback; the answer is a PluginStatus.
using PluginCallbackProc = std::int32_t (*)(PluginNotification* record);
using PluginLifecycleProc = void (*)();

enum PluginCode : std::uint32_t {
    PC_IsSupported = 1001,
    PC_SetAppCallback = 2001,
    PC_IsExtensionSupported = 2002,
    PC_GetExtensions = 2003,
    PC_DetectFormat = 2004,
    PC_GetName = 2005,
    PC_GetTitle = 2006,
    PC_IsThreadSafe = 2007,
    PC_SetProperties = 2008,
    PC_ShowProperties = 2009,
    PC_CreateSession = 2010,
    PC_CloseSession = 2011,
    PC_OpenDecode = 2012,
    PC_GetHeaderData = 2013,
    PC_StartDecode = 2014,
    PC_StepDecode = 2015,
    PC_FreeDecodeMemory = 2016,
    PC_Alloc = 3001,
    PC_Free = 3002,
    PC_GetDataSize = 3003,
    PC_ReadData = 3004,
};

enum PluginStatus : std::int32_t {
    PS_Ok = 0,
    PS_UnknownCode = 1,
    PS_NullRecord = 2,
    PS_BadSession = 3,
    PS_BadPluginId = 4,
    PS_NoHost = 5,
    PS_BadParameter = 6,
    PS_WrongState = 7,
    PS_PluginInactive = 8,
    PS_NoCallback = 9,
    PS_Exception = 10,
    PS_DecodeFailed = 11,
    PS_AllocFailed = 12,
    PS_FreeFailed = 13,
};

enum PluginPixelFormat : std::uint32_t {
    PPF_Rgb32 = 5,  // blue, green, red, a byte the host sets to 255
    PPF_Rgba32 = 6, // blue, green, red, alpha
};

// Codes the host application answers itself.
inline constexpr std::uint32_t kHostApplicationCodes[] = {PC_IsSupported, PC_GetDataSize, PC_ReadData};
// Codes every plug-in must support, in probing order.
inline constexpr std::uint32_t kRequiredPluginCodes[] = {
    PC_IsSupported, PC_SetAppCallback, PC_IsExtensionSupported, PC_GetExtensions, PC_DetectFormat,
    PC_GetName, PC_GetTitle, PC_IsThreadSafe, PC_CreateSession, PC_CloseSession, PC_OpenDecode,
    PC_StartDecode, PC_GetHeaderData, PC_StepDecode, PC_FreeDecodeMemory};
// Codes that carry no session.
inline constexpr std::uint32_t kSessionlessCodes[] = {
    PC_IsSupported, PC_SetAppCallback, PC_IsExtensionSupported, PC_GetExtensions, PC_DetectFormat, PC_GetName,
    PC_GetTitle, PC_IsThreadSafe, PC_SetProperties, PC_ShowProperties, PC_CreateSession};
// Requests a plug-in sends with session id 0, served by the manager itself.
inline constexpr std::uint32_t kManagerCodes[] = {PC_Alloc, PC_Free};

constexpr bool IsSessionlessCode(std::uint32_t code)
{
    return std::find(std::begin(kSessionlessCodes), std::end(kSessionlessCodes), code) != std::end(kSessionlessCodes);
}

constexpr bool IsSessionCode(std::uint32_t code)
{
    return code >= PC_CloseSession && code <= PC_FreeDecodeMemory;
}

constexpr bool IsRequiredPluginCode(std::uint32_t code)
{
    return std::find(std::begin(kRequiredPluginCodes), std::end(kRequiredPluginCodes), code)
        != std::end(kRequiredPluginCodes);
}

// Filled by the plug-in on PC_GetHeaderData.
struct PluginImageHeader {
    std::uint32_t formatHint;
    std::uint32_t pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitsPerPixel;
    std::uint32_t stride;
    std::uint32_t flag;
    std::uint32_t channelMask[4];
    std::uint32_t channelShift[4];
    std::uint32_t reserved;
};

// Passed with PC_StartDecode (the requested size) and PC_StepDecode (a block).
struct PluginImageBlock {
    std::uint32_t formatHint;
    std::uint32_t pixelFormat;
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stride;
    std::uint32_t reserved[4];
};

// What the host sets before it hands a record over.
constexpr PluginImageHeader MakeDefaultImageHeader()
{
    return PluginImageHeader{PPF_Rgba32, PPF_Rgba32, 0, 0, 0, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
}

constexpr PluginImageBlock MakeDefaultImageBlock(std::uint32_t width = 0, std::uint32_t height = 0)
{
    return PluginImageBlock{PPF_Rgba32, PPF_Rgba32, 0, 0, width, height, 0, {1, 1, 1, 1}};
}
