// Darkroom: the native image plug-in that decodes camera RAW files. It is
// not thread-safe (the host serialises every call into it); C++ exceptions
// never leave NotificationProc.
#include "plugins/darkroom/DarkroomSession.h"
#include "plugins/darkroom/DarkroomState.h"
#include "plugins/darkroom/PropertiesDialog.h"
#include "plugins/darkroom/RawWork.h"

#include <map>
#include <memory>
#include <string_view>

namespace {

// Null until the host sends PC_SetAppCallback. Until then every request a session makes of the
// host fails, so no session can open a picture.
PluginCallbackProc g_host = nullptr;
// One setting for all sessions, read at each decode; only the value 1 turns quick decoding on.
std::uint8_t g_fastDecode = 1;
// An id of 0 in a record means that no session is addressed, so numbering starts well above it.
std::uint32_t g_nextSession = 65536;
std::map<std::uint32_t, std::unique_ptr<DarkroomSession>> g_sessions;

const char16_t kName[] = u"RAW Decoder";
const char16_t kTitle[] = u"RAW Decoder v1.0";
// Kept in lower case and without the dot, as IsOurExtension folds only the caller's text.
const char16_t* const kExtensions[] = {u"bay", u"bmq", u"cr2", u"crw", u"cs1", u"dc2", u"dcr",
                                       u"erf", u"fff", u"hdr", u"k25", u"mos", u"mrw", u"nef",
                                       u"orf", u"pef", u"pxn", u"raf", u"raw", u"rdc", u"srf"};
constexpr std::size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Compares whole extensions: "NEF" matches, while ".nef" does not, having four characters against
// three.
bool IsOurExtension(std::u16string_view extension)
{
    for (const char16_t* known : kExtensions) {
        const std::u16string_view candidate(known);
        if (candidate.size() != extension.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < candidate.size() && same; ++i)
            same = LowerAscii(extension[i]) == candidate[i];
        if (same)
            return true;
    }
    return false;
}

// Answers the codes that address no session. Results go back in the record's own parameters, and
// which one holds what differs from code to code.
std::int32_t Sessionless(PluginNotification& record)
{
    switch (record.code) {
    case PC_IsSupported:
        record.param2 = record.param1 == PC_SetProperties || record.param1 == PC_ShowProperties
            || IsRequiredPluginCode(static_cast<std::uint32_t>(record.param1));
        return PS_Ok;
    case PC_SetAppCallback:
        if (record.param1 == 0)
            return PS_BadParameter;
        g_host = reinterpret_cast<PluginCallbackProc>(record.param1);
        return PS_Ok;
    case PC_IsExtensionSupported: {
        const auto* extension = reinterpret_cast<const char16_t*>(record.param1);
        if (!extension || !*extension)
            return PS_BadParameter;
        record.param2 = IsOurExtension(extension) ? 1 : 0;
        return PS_Ok;
    }
    case PC_GetExtensions:
        // The table is static, so the pointer stays good after the call. It has no end mark; the
        // count in param2 is its only bound.
        record.param1 = reinterpret_cast<std::uintptr_t>(kExtensions);
        record.param2 = kExtensionCount;
        return PS_Ok;
    case PC_DetectFormat: {
        if (record.param1 == 0 || record.param2 == 0 || record.param3 == 0)
            return PS_BadParameter;
        RawSizes sizes;
        // Looks at the caller's own bytes (param1, with their count in param3) through a temporary
        // RawWork, so detection needs no session and no host callback.
        RawWork work(reinterpret_cast<const std::uint8_t*>(record.param1), record.param3);
        record.param4 = work.Identify(sizes) ? 1 : 0;
        return PS_Ok;
    }
    case PC_GetName:
        record.param1 = reinterpret_cast<std::uintptr_t>(kName);
        return PS_Ok;
    case PC_GetTitle:
        record.param1 = reinterpret_cast<std::uintptr_t>(kTitle);
        return PS_Ok;
    case PC_IsThreadSafe:
        record.param1 = 0;
        return PS_Ok;
    case PC_SetProperties:
        // param2 is the length of the settings block, which is a single byte. Length 0 or a null
        // pointer leaves the setting as it is and still reports success.
        if (record.param2 > 1)
            return PS_BadParameter;
        if (record.param2 == 1 && record.param1 != 0)
            g_fastDecode = *reinterpret_cast<const std::uint8_t*>(record.param1);
        return PS_Ok;
    case PC_ShowProperties:
        if (darkroom::ShowPropertiesDialog(record.param1, g_fastDecode)) {
            // Hands the host the block to store, address in param3 and length in param4, in the
            // one-byte form that PC_SetProperties takes back. When the dialog returns false all
            // three fields are 0.
            record.param2 = 1;
            record.param3 = reinterpret_cast<std::uintptr_t>(&g_fastDecode);
            record.param4 = 1;
        } else {
            record.param2 = record.param3 = record.param4 = 0;
        }
        return PS_Ok;
    case PC_CreateSession: {
        const std::uint32_t id = g_nextSession++;
        // The right side of the assignment is evaluated first, so if making the session throws, no
        // empty entry stays in the map; only the id is used up.
        g_sessions[id] = std::make_unique<DarkroomSession>(id, record);
        record.sessionId = id;
        return PS_Ok;
    }
    default:
        return PS_UnknownCode;
    }
}

// Routes a record by its session id first and its code second. An unknown id is refused whatever
// the code, and past the checks here a session code is sure to have a live session.
std::int32_t Dispatch(PluginNotification* record)
{
    if (!record)
        return PS_NullRecord;
    const std::uint32_t code = record->code;
    auto session = g_sessions.end();
    if (record->sessionId != 0) {
        session = g_sessions.find(record->sessionId);
        if (session == g_sessions.end())
            return PS_BadSession;
        // DarkroomSession::Reset sets its id to 0, which is how a session that failed is
        // recognised while its map entry remains.
        if (session->second->SessionId() == 0) {
            // A failed session answers nothing more, but closing still removes it.
            if (code == PC_CloseSession)
                g_sessions.erase(session);
            return PS_BadSession;
        }
    }
    // The two kinds of code do not mix: one that needs no session is refused when the record names
    // one.
    if (IsSessionlessCode(code))
        return record->sessionId != 0 ? PS_BadSession : Sessionless(*record);
    if (!IsSessionCode(code))
        return PS_UnknownCode;
    if (session == g_sessions.end())
        return PS_BadSession;
    const std::int32_t status = session->second->Handle(*record);
    // Handle has already reset the session. The destructor resets it once more, which does no harm
    // because the buffers are null by then.
    if (code == PC_CloseSession)
        g_sessions.erase(session);
    return status;
}

} // namespace

namespace darkroom {

PluginCallbackProc HostCallback()
{
    return g_host;
}

std::uint8_t& FastDecode()
{
    return g_fastDecode;
}

} // namespace darkroom

extern "C" __attribute__((visibility("default"))) void OnInit() {}

extern "C" __attribute__((visibility("default"))) void OnKill()
{
    // The destructors give their buffers back through the host callback, so the host must still
    // answer PC_Free while this runs.
    g_sessions.clear();
}

extern "C" __attribute__((visibility("default"))) std::int32_t NotificationProc(PluginNotification* record)
{
    try {
        return Dispatch(record);
    } catch (...) {
        // Out of memory inside the decoder and the like: the session, if
        // any, is reset by its own failure path; the host sees a failed decode.
        return PS_DecodeFailed;
    }
}
