/*
 * Tells which file extensions the loaded plug-ins take, and passes questions about a single file
 * on to the media plug-ins. Refresh gathers both extension sets and puts them in place under the
 * lock; lookups hold that lock in shared mode, so they can run side by side on several threads.
 * The file questions do not touch the sets or the lock.
 */
#include "media/plugins/LoadedPluginTypes.h"

#include "media/plugins/ComPluginManager.h"
#include "media/plugins/MediaFileInfo.h"
#include "media/plugins/PluginManager.h"
#include "platform/NameFold.h"
#include "platform/com/WideText.h"

#include <mutex>

namespace {

// Every extension the native plug-ins list, in table order.
std::set<std::string> NativeExtensions()
{
    std::set<std::string> listed;
    PluginManager& manager = GetPluginManager();
    for (std::uint32_t index = 0; index < manager.GetCount(); ++index) {
        PluginNotification record;
        record.code = PC_GetExtensions;
        // A plug-in that gives no list is skipped, and the others still count.
        if (manager.SendPluginNotification(&record, manager.GetHandle(index), 0) != PS_Ok || record.param1 == 0)
            continue;
        // param1 is the address of an array of param2 pointers to UTF-16 strings. Null entries and
        // texts that are empty or do not convert are passed over.
        const auto* const extensions = reinterpret_cast<const char16_t* const*>(record.param1);
        for (std::uintptr_t i = 0; i < record.param2; ++i) {
            std::string text;
            if (extensions[i] && platform::Utf16ToUtf8(extensions[i], text) && !text.empty())
                listed.insert(platform::FoldName(text));
        }
    }
    return listed;
}

} // namespace

bool LoadedPluginTypes::Lists(const std::set<std::string>& listed, std::string_view extension)
{
    // The name is folded in the same way as the native entries were when stored, so upper and
    // lower case do not matter. An entry that was not folded would not be found.
    return !extension.empty() && listed.count(platform::FoldName(extension)) != 0;
}

bool LoadedPluginTypes::IsNativePluginExtension(std::string_view extension) const
{
    const std::shared_lock lock(m_lock);
    return Lists(m_native, extension);
}

bool LoadedPluginTypes::IsComPluginExtension(std::string_view extension) const
{
    const std::shared_lock lock(m_lock);
    return Lists(m_com, extension);
}

std::string LoadedPluginTypes::MediaTypeCode(const std::string& path)
{
    return GetMediaTypeCode(path);
}

bool LoadedPluginTypes::ReadMediaFacts(const std::string& path, PluginMediaFacts& facts)
{
    MediaFileInfo media;
    // Only 1 means that metadata was read; on 0 or -1 `facts` stays as the caller passed it.
    if (GetMediaFileInfo(path, &media) != 1)
        return false;
    facts.duration = media.duration;
    facts.bitrate = media.bitrate;
    facts.contentType = media.GetTypeCode();
    return true;
}

void LoadedPluginTypes::BeginFileBatch()
{
    if (ComPluginManager* const manager = GetComPluginManager())
        (void)manager->BeginCaching(); // answers S_OK
}

void LoadedPluginTypes::EndFileBatch()
{
    if (ComPluginManager* const manager = GetComPluginManager())
        (void)manager->EndCaching(); // answers S_OK
}

void LoadedPluginTypes::Refresh()
{
    // Both lists are gathered before the lock is taken, so lookups go on with the old lists while
    // plug-ins answer.
    std::set<std::string> native = NativeExtensions();
    std::set<std::string> com;
    if (const ComPluginManager* const manager = GetComPluginManager())
        for (std::string& extension : manager->ListExtensions())
            com.insert(std::move(extension));
    const std::unique_lock lock(m_lock);
    m_native = std::move(native);
    m_com = std::move(com);
}

void LoadedPluginTypes::Clear()
{
    const std::unique_lock lock(m_lock);
    m_native.clear();
    m_com.clear();
}

LoadedPluginTypes& GetLoadedPluginTypes()
{
    // Made on the first call; the language guarantees that this happens once even when several
    // threads arrive together.
    static LoadedPluginTypes types;
    return types;
}
