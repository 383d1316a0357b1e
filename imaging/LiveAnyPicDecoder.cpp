/*
 * Decodes a picture file into a 32-bit bitmap through the plug-in that takes it. Open must come
 * first: it picks the route by the file's extension, a native plug-in driven by notification
 * records or else a COM plug-in, and learns the picture's size; GetImage then fetches the pixels.
 * While a native session is open, a map shared by all decoders ties the address of the decoder's
 * data source to that session, so that the static host callback can find the bytes a plug-in asks
 * for. Sizes answered by plug-ins must pass the pixel cap before a bitmap is made.
 */
#include "imaging/LiveAnyPicDecoder.h"

#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginManager.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/com/WideText.h"
#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

using namespace platform;

namespace {

// Which session of which plug-in reads which picture, for the requests that
// come back from inside a plug-in call.
struct SessionKey {
    // Both fields are compared when a request comes back, so equal session numbers from two
    // plug-ins do not mix. OpenNative stores no zeros: a session id of 0 counts as a failed
    // creation, and a handle of 0 means that no plug-in was found.
    std::uint32_t sessionId = 0;
    std::uint32_t handle = 0;
};

std::mutex g_sessionsLock;
// The key is the address of a decoder's m_source, so a decoder has one entry at most. OpenNative
// adds it and CloseNativeSession erases it.
std::map<void*, SessionKey> g_sessions;

// Takes 64-bit sides because they come from plug-ins: a width of 0x100000001 would become 1 if it
// were cast to int unchecked. A negative size widened by the caller turns huge and fails the same
// bound.
bool Dimensions(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels)
{
    std::size_t bytes = 0;
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF
        && Bitmap32::ByteSize(static_cast<int>(width), static_cast<int>(height), bytes, maxPixels);
}

// The text after the last '.' of the file name; empty when there is none.
std::u16string ExtensionOf(const std::u16string& path)
{
    // A dot in a directory name does not count: in "photos.new/scan" the dot is at 6 and the slash
    // at 10, so the result is empty. "a/b.tar.gz" gives "gz".
    const std::size_t dot = path.rfind(u'.');
    const std::size_t slash = path.rfind(u'/');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

} // namespace

// Uses the same lookup as Open, so true means that Open will take the native route. False still
// leaves the COM route, except for a path that does not convert to UTF-16, which Open refuses.
bool CLiveAnyPicDecoder::NativePluginClaims(const std::string& path)
{
    std::u16string widePath;
    return Utf8ToUtf16(path, widePath) && GetPluginManager().FindPluginByExtension(ExtensionOf(widePath).c_str()) != 0;
}

CLiveAnyPicDecoder::~CLiveAnyPicDecoder()
{
    Close();
}

// Takes effect at the next GetImage. Neither Open nor Close resets the size, so it may be set
// before or after opening and stays for the next file.
void CLiveAnyPicDecoder::SetRequestedSize(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
}

// Returns false so that a caller can fail in one statement. Code 6 goes with a path that cannot be
// used and with the COM opening; 7 goes with the native route and with GetImage on either route.
bool CLiveAnyPicDecoder::Fail(int code, const char* text)
{
    m_errorCode = code;
    m_errorText = text;
    return false;
}

// The bytes are only viewed, so the caller must keep them alive until the decoder is closed or
// opened again. They serve the native route; the COM route reads the file by its path. The pixel
// cap is kept because GetImage checks the final size against it too.
bool CLiveAnyPicDecoder::Open(const std::string& path, std::span<const std::uint8_t> bytes, std::uint64_t maxPixels)
{
    Close();
    m_errorCode = 0;
    m_errorText.clear();
    m_maxPixels = maxPixels;
    std::u16string widePath;
    if (path.empty() || !Utf8ToUtf16(path, widePath))
        return Fail(6, "PLUGIN: No plugin matches extension");
    const std::u16string extension = ExtensionOf(widePath);
    // Must be set before OpenNative, since the plug-in may ask for the bytes as early as
    // PC_OpenDecode.
    m_source = DataSource{bytes, 0};
    if (const std::uint32_t handle = GetPluginManager().FindPluginByExtension(extension.c_str()))
        return OpenNative(widePath, handle);
    return OpenCom(widePath);
}

bool CLiveAnyPicDecoder::PrepareNativeCall()
{
    PluginManager& manager = GetPluginManager();
    if (manager.GetCount() == 0)
        return Fail(7, "PLUGIN: Failed to load plugins");
    if (!manager.SetAppCallback(&CLiveAnyPicDecoder::HostRequestCallback))
        return Fail(7, "PLUGIN: Failed to set app callback");
    return true;
}

bool CLiveAnyPicDecoder::OpenNative(const std::u16string& path, std::uint32_t handle)
{
    PluginManager& manager = GetPluginManager();
    const auto fail = [this](int code, const char* text) {
        CloseNativeSession();
        return Fail(code, text);
    };
    // No session exists yet and PrepareNativeCall has already stored the error, so the closing
    // lambda is not used here.
    if (!PrepareNativeCall())
        return false;
    PluginNotification record;
    record.code = PC_CreateSession;
    if (manager.SendPluginNotification(&record, handle, 0) != PS_Ok || record.sessionId == 0)
        return fail(7, "PLUGIN: Failed to create session");
    {
        // The scope ends before the next notification: during it the plug-in may call
        // HostRequestCallback, which takes this same non-recursive lock. The entry must be in
        // place by then, or the request finds no source.
        const std::lock_guard guard(g_sessionsLock);
        g_sessions[&m_source] = SessionKey{record.sessionId, handle};
    }
    m_native = true;
    const std::uint32_t session = record.sessionId;
    // Each notification starts from a fresh record, so that values the plug-in left in the last
    // one are not taken for parameters. The session id was saved for this reason.
    record = PluginNotification{};
    record.code = PC_OpenDecode;
    record.param1 = reinterpret_cast<std::uintptr_t>(path.c_str());
    if (manager.SendPluginNotification(&record, handle, session) != PS_Ok)
        return fail(7, "PLUGIN: Failed open decode");
    PluginImageHeader header = MakeDefaultImageHeader();
    record = PluginNotification{};
    record.code = PC_GetHeaderData;
    record.param1 = reinterpret_cast<std::uintptr_t>(&header);
    if (manager.SendPluginNotification(&record, handle, session) != PS_Ok)
        return fail(7, "PLUGIN: Failed to get header data");
    // The header is the plug-in's word: the pixel cap applies before anything is allocated for it.
    if (!Dimensions(header.width, header.height, m_maxPixels))
        return fail(7, "PLUGIN: Failed to get header data");
    m_width = static_cast<int>(header.width);
    m_height = static_cast<int>(header.height);
    m_hasAlpha = header.pixelFormat == PPF_Rgba32;
    return true;
}

bool CLiveAnyPicDecoder::OpenCom(const std::u16string& path)
{
    ComPluginManager* manager = GetComPluginManager();
    ComPtr<IUnknown> destination;
    // This 0 by 0 destination is not for pixels: it is handed to the plug-in's creation and then
    // asked for the picture's size. GetComImage makes another one for the decode.
    if (!manager || FAILED(manager->CreateRgbaDestination(0, 0, destination.Out())))
        return Fail(6, "COM PLUGIN: Failed to create RGBA destination");
    ComPtr<IUnknown> source;
    if (FAILED(manager->CreateFileSource(path.c_str(), source.Out())))
        return Fail(6, "COM PLUGIN: Failed to create file source");
    ComPtr<IFileSource> fileSource;
    ComPtr<IUnknown> plugin;
    // Tries the plug-in for the source first; when the source lacks IFileSource or no plug-in
    // takes it, tries again by path. Opening fails only when both ways do.
    if ((FAILED(source.As(IID_IFileSource, fileSource))
         || FAILED(manager->CreatePluginForSource(fileSource.Get(), destination.Get(), plugin.Out())))
        && FAILED(manager->CreatePluginForTarget(path.c_str(), destination.Get(), plugin.Out())))
        return Fail(6, "COM PLUGIN: Failed to create compatible plugin");
    ComPtr<IRgbaDestination> rgba;
    std::int32_t width = 0, height = 0, bpp = 0;
    if (FAILED(destination.As(IID_IRgbaDestination, rgba)) || FAILED(GetRgbaImageSize(rgba.Get(), &width, &height, &bpp)))
        return Fail(6, "COM PLUGIN: Failed to get image dimensions");
    if (FAILED(plugin.As(IID_IPlugin, m_comPlugin)))
        return Fail(6, "COM PLUGIN: Failed to create compatible plugin");
    // Kept because the file is transformed only in GetImage, when the caller's path may be gone.
    m_path = path;
    m_width = width;
    m_height = height;
    m_hasAlpha = true;
    return true;
}

// At most one route is open, since Open closes the former one first. A failed decode closes its
// route as well, so the file must be opened again before another try.
bool CLiveAnyPicDecoder::GetImage(Bitmap32& bitmap)
{
    if (m_native)
        return GetNativeImage(bitmap);
    if (m_comPlugin)
        return GetComImage(bitmap);
    return Fail(7, "PLUGIN: Failed to find sid or piid for data src");
}

bool CLiveAnyPicDecoder::GetNativeImage(Bitmap32& bitmap)
{
    const auto fail = [this, &bitmap](const char* text) {
        bitmap.Clear();
        CloseNativeSession();
        return Fail(7, text);
    };
    // Does not go through the lambda, which would overwrite the error that PrepareNativeCall has
    // just stored.
    if (!PrepareNativeCall()) {
        bitmap.Clear();
        CloseNativeSession();
        return false;
    }
    SessionKey key;
    {
        const std::lock_guard guard(g_sessionsLock);
        const auto found = g_sessions.find(&m_source);
        if (found == g_sessions.end())
            return fail("PLUGIN: Failed to find sid or piid for data src");
        key = found->second;
    }
    PluginManager& manager = GetPluginManager();
    const auto side = [](int requested, int opened) {
        return static_cast<std::uint32_t>(requested > 0 ? requested : opened);
    };
    // Each side falls back by itself: 200 by 0 requested of a 4000 by 3000 picture asks for 200 by
    // 3000.
    PluginImageBlock requested = MakeDefaultImageBlock(side(m_requestedWidth, m_width), side(m_requestedHeight, m_height));
    PluginNotification record;
    record.code = PC_StartDecode;
    record.param1 = reinterpret_cast<std::uintptr_t>(&requested);
    if (manager.SendPluginNotification(&record, key.handle, key.sessionId) != PS_Ok)
        return fail("PLUGIN: Failed to start decode");
    std::uint64_t width = static_cast<std::uint64_t>(m_width);
    std::uint64_t height = static_cast<std::uint64_t>(m_height);
    // The plug-in may answer the size it will really deliver. Unless both sides are given, the
    // opened size holds, even when a smaller one was requested.
    if (record.param2 != 0 && record.param3 != 0) {
        width = record.param2;
        height = record.param3;
    }
    if (!Dimensions(width, height, m_maxPixels))
        return fail("PLUGIN: No Line Array");
    // The bitmap is made when the first pixels arrive: a plug-in that fails
    // its first step costs nothing of the size it answered.
    const auto make = [&] {
        if (!bitmap.IsEmpty())
            return true;
        if (!bitmap.Create(static_cast<int>(width), static_cast<int>(height), m_maxPixels))
            return false;
        bitmap.SetHasAlpha(m_hasAlpha);
        return true;
    };
    // Pulls the picture block by block: a step answers the address of its pixels in param2 and
    // their place and format in block. An address of 0 ends the picture.
    for (;;) {
        PluginImageBlock block = MakeDefaultImageBlock();
        record = PluginNotification{};
        record.code = PC_StepDecode;
        record.param1 = reinterpret_cast<std::uintptr_t>(&block);
        if (manager.SendPluginNotification(&record, key.handle, key.sessionId) != PS_Ok)
            return fail("PLUGIN: Failed to step decode");
        const auto* data = reinterpret_cast<const std::uint8_t*>(record.param2);
        if (!data)
            break;
        if (!make())
            return fail("PLUGIN: No Line Array");
        if (block.pixelFormat != PPF_Rgb32 && block.pixelFormat != PPF_Rgba32)
            return fail("PLUGIN: Invalid pixel format");
        // The block must lie inside the bitmap, and its rows must hold its pixels.
        if (std::uint64_t{block.x} + block.width > width || std::uint64_t{block.y} + block.height > height
            || std::uint64_t{block.stride} < std::uint64_t{block.width} * 4)
            return fail("PLUGIN: No Line Array");
        // Rows are copied one by one because the plug-in's stride may be wider than the pixels.
        // The fourth byte of PPF_Rgb32 carries no alpha, so it is set to opaque.
        for (std::uint32_t row = 0; row < block.height; ++row) {
            std::uint8_t* to = bitmap.Pixel(static_cast<int>(block.x), static_cast<int>(block.y + row));
            std::memcpy(to, data + std::size_t{row} * block.stride, std::size_t{block.width} * 4);
            if (block.pixelFormat == PPF_Rgb32) {
                for (std::uint32_t x = 0; x < block.width; ++x)
                    to[std::size_t{x} * 4 + 3] = 0xFF;
            }
        }
        // One block with alpha is enough to mark the whole bitmap, even if the header announced
        // none; later blocks without alpha do not undo it.
        if (block.pixelFormat == PPF_Rgba32)
            bitmap.SetHasAlpha(true);
        // The pixels are the plug-in's memory, so they go back to it for freeing, and only after
        // the copy.
        record = PluginNotification{};
        record.code = PC_FreeDecodeMemory;
        record.param1 = reinterpret_cast<std::uintptr_t>(data);
        if (manager.SendPluginNotification(&record, key.handle, key.sessionId) != PS_Ok)
            return fail("PLUGIN: Failed to free memory created in decode step");
    }
    // When the first step already answers no data, the bitmap is made here, and the call succeeds
    // with one of the agreed size.
    return make() || fail("PLUGIN: No Line Array");
}

bool CLiveAnyPicDecoder::GetComImage(Bitmap32& bitmap)
{
    const auto fail = [this, &bitmap](const char* text) {
        bitmap.Clear();
        m_comPlugin.Reset();
        m_path.clear();
        return Fail(7, text);
    };
    ComPtr<IDataTransform> transform;
    if (FAILED(m_comPlugin.As(IID_IDataTransform, transform)) || !transform)
        return fail("COM PLUGIN: Failed to get plugin transform");
    ComPluginManager* manager = GetComPluginManager();
    const int requestedWidth = m_requestedWidth > 0 ? m_requestedWidth : m_width;
    const int requestedHeight = m_requestedHeight > 0 ? m_requestedHeight : m_height;
    ComPtr<IUnknown> made;
    ComPtr<IRgbaDestination> destination;
    if (!manager || FAILED(manager->CreateRgbaDestination(requestedWidth, requestedHeight, made.Out()))
        || FAILED(made.As(IID_IRgbaDestination, destination)))
        return fail("COM PLUGIN: Failed to create RGBA destination");
    BSTR path = SysAllocStringLen(m_path.data(), static_cast<std::uint32_t>(m_path.size()));
    // Stands when the path could not be allocated. An exception from the plug-in becomes a failure
    // code too, so that the path is freed on each way out.
    HRESULT hr = E_OUTOFMEMORY;
    try {
        if (path)
            hr = transform->TransformFile(path, destination.Get(), nullptr);
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    SysFreeString(path);
    if (FAILED(hr))
        return fail("COM PLUGIN: Failed to transform file");
    std::int32_t width = 0, height = 0, bpp = 0;
    if (FAILED(GetRgbaImageSize(destination.Get(), &width, &height, &bpp)))
        return fail("COM PLUGIN: Failed to get RGBA dims");
    // The cast relies on CreateRgbaDestination making a CRgbaDestination; the buffer and its fill
    // are read from the class itself.
    const auto* rgba = static_cast<CRgbaDestination*>(destination.Get());
    if (!rgba->Buffer())
        return fail("COM PLUGIN: Failed to get RGBA buffer");
    // The plug-in's word about the size is checked against what it wrote.
    if (bpp != 32 || !Dimensions(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), m_maxPixels)
        || rgba->Used() < std::uint64_t(width) * std::uint64_t(height) * 4)
        return fail("COM PLUGIN: Failed to get RGBA dims");
    // Rows are packed without padding, and the check above made sure that they are all there: a
    // 100 by 50 picture needs 20000 bytes. The bitmap takes the size the plug-in made, which may
    // differ from the requested one.
    if (!bitmap.CreateFromBuffer(rgba->Buffer(), rgba->Used(), width, height, std::size_t(width) * 4))
        return fail("COM PLUGIN: Failed to get RGBA buffer");
    bitmap.SetHasAlpha(true);
    return true;
}

void CLiveAnyPicDecoder::CloseNativeSession()
{
    SessionKey key;
    {
        // The entry goes before the plug-in is told, so a request made while the session closes
        // finds no source and gets PS_NoCallback.
        const std::lock_guard guard(g_sessionsLock);
        const auto found = g_sessions.find(&m_source);
        if (found != g_sessions.end()) {
            key = found->second;
            g_sessions.erase(found);
        }
    }
    PluginNotification record;
    record.code = PC_CloseSession;
    (void)GetPluginManager().SendPluginNotification(&record, key.handle, key.sessionId);
    m_native = false;
}

// Leaves the error code and text alone, so they can still be read after closing; Open clears them.
void CLiveAnyPicDecoder::Close()
{
    if (m_native)
        CloseNativeSession();
    m_comPlugin.Reset();
    m_path.clear();
    m_source = DataSource{};
    m_width = 0;
    m_height = 0;
    m_hasAlpha = false;
}

std::int32_t CLiveAnyPicDecoder::HostRequestCallback(PluginNotification* record)
{
    if (!record)
        return PS_NullRecord;
    // Answered before any session is looked up, so a plug-in may ask at any time, even while its
    // session is being created.
    if (record->code == PC_IsSupported) {
        record->param2 = record->param1 == PC_IsSupported || record->param1 == PC_GetDataSize
            || record->param1 == PC_ReadData;
        return PS_Ok;
    }
    if (record->code != PC_GetDataSize && record->code != PC_ReadData)
        return PS_UnknownCode;
    // The source stays alive while its session is in the map: its decoder is
    // the thread making this plug-in call.
    DataSource* source = nullptr;
    {
        const std::lock_guard guard(g_sessionsLock);
        // The map is ordered by address while a request carries ids, hence the search through the
        // entries.
        for (const auto& [address, key] : g_sessions) {
            if (key.sessionId == record->sessionId && key.handle == record->pluginId) {
                source = static_cast<DataSource*>(address);
                break;
            }
        }
    }
    if (!source)
        return PS_NoCallback;
    if (record->code == PC_GetDataSize) {
        record->param1 = source->bytes.size();
        return PS_Ok;
    }
    // For a read, param1 is the target address and param2 the number of bytes wanted; the number
    // delivered goes back in param3.
    if (record->param1 == 0 || record->param2 == 0)
        return PS_BadParameter;
    const std::size_t wanted = record->param2;
    // Capped so that the unsigned subtraction cannot wrap. Reads are all or nothing: with 1000
    // bytes and the position at 900, asking for 100 delivers them and moves to 1000, while asking
    // for 101 delivers 0 and does not move.
    const std::size_t left = source->bytes.size() - std::min(source->position, source->bytes.size());
    if (wanted > left) {
        record->param3 = 0; // a read past the end is the library's read error
        return PS_Ok;
    }
    std::memcpy(reinterpret_cast<void*>(record->param1), source->bytes.data() + source->position, wanted);
    source->position += wanted;
    record->param3 = wanted;
    return PS_Ok;
}
