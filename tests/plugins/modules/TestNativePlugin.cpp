// A native image plug-in for the tests, built once per kind:
//   1 good: decodes "tnp" files of the form "TNP" + width + height (one byte
//     each) into one block of grey pixels; keeps one settings byte;
//   2 fails the code probe (answers 0 for PC_GetHeaderData);
//   3 throws out of NotificationProc for PC_GetName;
//   4 delivers its block in a pixel format the host does not know, for "tnb" files.
// It is not thread-safe. Every session allocates through the host and, to
// show that unloading frees the heap, never gives its first block back.
#include "media/plugins/PluginProtocol.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// The host sets this through PC_SetAppCallback. Until then Request answers PS_NoCallback, so
// nothing can be allocated or read.
PluginCallbackProc g_host = nullptr;
// Ids count up from here, which keeps them clear of 0, the value that means "no session" in a
// record.
std::uint32_t g_nextSession = 65536;
// The setting belongs to the module, not to a session, and PC_ShowProperties hands out its
// address.
std::uint8_t g_setting = 0;
const char16_t g_name[] = u"Test native";
const char16_t g_title[] = u"Test native v1.0";

// The pointers refer to memory the host allocated. A Session has no destructor that frees them, so
// it can be copied into the map and erased without touching the blocks.
struct Session {
    std::uint32_t pluginId = 0;
    std::uintptr_t host = 0;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint8_t* pixels = nullptr;
    bool delivered = false;
};
// SessionCode holds a reference to an entry while it calls the host. A std::map keeps that
// reference valid when other sessions are added or erased.
std::map<std::uint32_t, Session> g_sessions;

std::int32_t Request(const Session& session, std::uint32_t id, PluginNotification& record)
{
    if (!g_host)
        return PS_NoCallback;
    // Memory requests go out with session 0, and other requests carry the session's id.
    record.sessionId = (record.code == PC_Alloc || record.code == PC_Free) ? 0 : id;
    record.pluginId = session.pluginId;
    record.host = session.host;
    return g_host(&record);
}

void* Alloc(const Session& session, std::size_t bytes)
{
    PluginNotification record;
    record.code = PC_Alloc;
    record.param1 = bytes;
    // The host returns the address in param2. Any failed request becomes null, so callers test the
    // pointer alone.
    return Request(session, 0, record) == PS_Ok ? reinterpret_cast<void*>(record.param2) : nullptr;
}

// The file is read on first need, by whichever decode code comes first, and later codes reuse the
// bytes in session.data.
std::int32_t ReadAll(Session& session, std::uint32_t id)
{
    if (session.data)
        return PS_Ok;
    PluginNotification size;
    size.code = PC_GetDataSize;
    // Five bytes are the smallest file: "TNP", the width and the height. That minimum also keeps
    // the memcmp below and the reads of data[3] and data[4] inside the block.
    if (Request(session, id, size) != PS_Ok || size.param1 < 5 || size.param1 > 4096)
        return PS_DecodeFailed;
    session.size = static_cast<std::uint32_t>(size.param1);
    session.data = static_cast<std::uint8_t*>(Alloc(session, session.size));
    if (!session.data)
        return PS_DecodeFailed;
    PluginNotification read;
    read.code = PC_ReadData;
    read.param1 = reinterpret_cast<std::uintptr_t>(session.data);
    read.param2 = session.size;
    // A short read counts as a failure too: param3 must equal the full size asked for.
    if (Request(session, id, read) != PS_Ok || read.param3 != session.size
        || std::memcmp(session.data, "TNP", 3) != 0)
        return PS_DecodeFailed;
    return PS_Ok;
}

std::int32_t SessionCode(PluginNotification& record, Session& session)
{
    const std::uint32_t id = record.sessionId;
    switch (record.code) {
    // Closing does nothing here, because NotificationProc erases the entry once this function has
    // returned and its Session reference is no longer in use.
    case PC_OpenDecode:
    case PC_CloseSession:
        return PS_Ok;
    case PC_GetHeaderData:
    // Both codes need the same two bytes but answer differently: the header goes into the caller's
    // struct at param1, while PC_StartDecode returns width and height in param2 and param3.
    case PC_StartDecode: {
        if (record.param1 == 0)
            return PS_BadParameter;
        if (const std::int32_t status = ReadAll(session, id); status != PS_Ok)
            return status;
        const std::uint32_t width = session.data[3];
        const std::uint32_t height = session.data[4];
        if (record.code == PC_GetHeaderData) {
            auto* header = reinterpret_cast<PluginImageHeader*>(record.param1);
            header->pixelFormat = PPF_Rgb32;
            header->width = width;
            header->height = height;
            header->bitsPerPixel = 32;
            // Rows have no padding: a width of 3 gives a stride of 12 bytes.
            header->stride = width * 4;
        } else {
            record.param2 = width;
            record.param3 = height;
        }
        return PS_Ok;
    }
    case PC_StepDecode: {
        if (record.param1 == 0)
            return PS_DecodeFailed;
        // The whole picture is one block, so the step after it answers PS_Ok with zeros in place
        // of a block.
        if (session.delivered) {
            record.param1 = 0;
            record.param2 = 0;
            return PS_Ok;
        }
        if (const std::int32_t status = ReadAll(session, id); status != PS_Ok)
            return status;
        const std::uint32_t width = session.data[3];
        const std::uint32_t height = session.data[4];
        // Width and height are single bytes, so the largest block is 255 x 255 x 4 = 260100 bytes.
        session.pixels = static_cast<std::uint8_t*>(Alloc(session, std::size_t{width} * height * 4));
        if (!session.pixels)
            return PS_DecodeFailed;
        std::memset(session.pixels, 0x80, std::size_t{width} * height * 4);
        auto* block = reinterpret_cast<PluginImageBlock*>(record.param1);
        *block = MakeDefaultImageBlock(width, height);
        block->formatHint = PPF_Rgb32;
        // Kind 4 changes this field alone; formatHint and stride still describe 32-bit pixels.
        block->pixelFormat = TEST_PLUGIN_KIND == 4 ? 7u : std::uint32_t{PPF_Rgb32};
        block->stride = width * 4;
        record.param2 = reinterpret_cast<std::uintptr_t>(session.pixels);
        // This is set only once the block is complete, so a step that failed to allocate can be
        // tried again.
        session.delivered = true;
        return PS_Ok;
    }
    case PC_FreeDecodeMemory:
        // Only the address is checked. No memory goes back to the host here.
        return record.param1 == reinterpret_cast<std::uintptr_t>(session.pixels) ? PS_Ok : PS_BadParameter;
    default:
        return PS_UnknownCode;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void OnInit() {}

// Only the session records are dropped. The callback, the setting and the id counter keep their
// values.
extern "C" __attribute__((visibility("default"))) void OnKill()
{
    g_sessions.clear();
}

extern "C" __attribute__((visibility("default"))) std::int32_t NotificationProc(PluginNotification* record)
{
    if (!record)
        return PS_NullRecord;
    // The code is copied because the record is the caller's and is written to while the request is
    // handled.
    const std::uint32_t code = record->code;
    if (record->sessionId != 0 && g_sessions.count(record->sessionId) == 0)
        return PS_BadSession;
    if (IsSessionlessCode(code) && record->sessionId != 0)
        return PS_BadSession;
    if (IsSessionCode(code)) {
        // A session code sent with id 0 passes both tests above and is stopped here, since the map
        // holds no entry 0.
        const auto session = g_sessions.find(record->sessionId);
        if (session == g_sessions.end())
            return PS_BadSession;
        const std::int32_t status = SessionCode(*record, session->second);
        // The session is erased after SessionCode is done with it, and whatever status that call
        // gave.
        if (code == PC_CloseSession)
            g_sessions.erase(session);
        return status;
    }
    switch (code) {
    case PC_IsSupported:
        record->param2 = (TEST_PLUGIN_KIND == 2 && record->param1 == PC_GetHeaderData)
            ? 0
            : (IsRequiredPluginCode(static_cast<std::uint32_t>(record->param1))
               || record->param1 == PC_SetProperties || record->param1 == PC_ShowProperties);
        return PS_Ok;
    case PC_SetAppCallback:
        // Null is refused, so a host callback can be replaced but not cleared.
        if (record->param1 == 0)
            return PS_BadParameter;
        g_host = reinterpret_cast<PluginCallbackProc>(record->param1);
        return PS_Ok;
    case PC_IsExtensionSupported: {
        const auto* extension = reinterpret_cast<const char16_t*>(record->param1);
        if (!extension || !*extension)
            return PS_BadParameter;
        const std::u16string_view text(extension);
        const std::u16string_view own = TEST_PLUGIN_KIND == 4 ? u"tnb" : u"tnp";
        // An extension that doesn't match is still PS_Ok; the answer is in param2. The text must
        // match exactly, in lower case and without a dot.
        record->param2 = text == own;
        return PS_Ok;
    }
    case PC_GetExtensions:
    // Both codes succeed and leave the record as the caller filled it.
    case PC_DetectFormat:
        return PS_Ok;
    case PC_GetName:
        // The exception leaves through a C entry point, so the host has to catch it around the
        // call.
        if (TEST_PLUGIN_KIND == 3)
            throw std::runtime_error("name failed");
        record->param1 = reinterpret_cast<std::uintptr_t>(g_name);
        return PS_Ok;
    case PC_GetTitle:
        record->param1 = reinterpret_cast<std::uintptr_t>(g_title);
        return PS_Ok;
    case PC_IsThreadSafe:
        record->param1 = 0;
        return PS_Ok;
    case PC_SetProperties:
        // param2 is the length in bytes. Only 0 and 1 are accepted, and a length of 0 leaves the
        // setting as it was.
        if (record->param2 > 1)
            return PS_BadParameter;
        if (record->param2 == 1 && record->param1 != 0)
            g_setting = *reinterpret_cast<const std::uint8_t*>(record->param1);
        return PS_Ok;
    case PC_ShowProperties:
        // No window in the tests: the "user" adds one to the setting.
        ++g_setting;
        record->param2 = 1;
        // The caller gets the address of the global, not a copy, so the byte it reads changes with
        // the next call.
        record->param3 = reinterpret_cast<std::uintptr_t>(&g_setting);
        record->param4 = 1;
        return PS_Ok;
    case PC_CreateSession: {
        const std::uint32_t id = g_nextSession++;
        Session session;
        // These two fields must be filled before Alloc runs, because Request copies them into the
        // record it sends.
        session.pluginId = record->pluginId;
        session.host = record->host;
        // Left allocated on purpose: the host frees it with the heap.
        (void)Alloc(session, 16);
        g_sessions.emplace(id, session);
        record->sessionId = id;
        return PS_Ok;
    }
    default:
        return PS_UnknownCode;
    }
}
