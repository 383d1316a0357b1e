/*
 * Decides by file extension which kind of media a name stands for. The lists come from an XML
 * document read into a temporary object and are then copied into the members, which the lookups
 * scan from front to back. Process-wide access goes through one function-local object whose load
 * runs once, before its reference is handed out.
 */
#include "media/graphs/MediaExtensionLists.h"

#include "core/files/PathHelpers.h"
#include "core/xml/XmlDocument.h"
#include "media/graphs/MediaExtensionsDocument.h"
#include "platform/NameFold.h"

#include <algorithm>

namespace {

// Both sides are folded at each comparison, so list entries may stand in the file in any case.
bool SameExtension(std::string_view a, std::string_view b)
{
    return platform::FoldName(a) == platform::FoldName(b);
}

bool Listed(const std::vector<std::string>& list, std::string_view extension)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameExtension(e, extension); });
}

// The text after the last dot of the last path component; empty when none.
std::string_view ExtensionOf(std::string_view path)
{
    // A dot before the last slash belongs to a folder: "a.b/song" gives nothing, while
    // "a.b/song.MP3" gives "MP3".
    const auto slash = path.find_last_of('/');
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

} // namespace

void MediaExtensionLists::Load(const std::string& path)
{
    // Filled apart from the members, so a document that fails halfway changes none of the lists.
    MediaExtensionsDocument document;
    try {
        LoadXmlFromFile(path, document);
    } catch (const XMLBindingException&) {
        m_loaded = true;
        return;
    }
    const auto take = [](const std::unique_ptr<ExtensionList>& list) {
        return list ? list->extensions : std::vector<std::string>{};
    };
    audioExtensions = take(document.audio);
    videoExtensions = take(document.video);
    quickTimeAudioExtensions = take(document.quickTimeAudio);
    quickTimeVideoExtensions = take(document.quickTimeVideo);
    m_loaded = true;
}

bool MediaExtensionLists::IsMp3FileName(std::string_view name)
{
    // The dot stays in the compared text: "x.MP3" yields ".MP3", and a bare "mp3" is no match.
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && SameExtension(name.substr(dot), ".mp3");
}

bool MediaExtensionLists::IsQuickTimeFile(std::string_view path) const
{
    const std::string_view extension = ExtensionOf(path);
    return IsQuickTimeAudioExtension(extension) || IsQuickTimeVideoExtension(extension);
}

bool MediaExtensionLists::IsQuickTimeAudioExtension(std::string_view extension) const
{
    return Listed(quickTimeAudioExtensions, extension);
}

bool MediaExtensionLists::IsQuickTimeVideoExtension(std::string_view extension) const
{
    return Listed(quickTimeVideoExtensions, extension);
}

MediaExtensionLists& GetMediaExtensionLists()
{
    static MediaExtensionLists lists;
    static std::once_flag loaded;
    // The transcode worker, the stream writers and the player may all come
    // first; one of them loads, the others wait for it.
    std::call_once(loaded, [] {
        std::string folder;
        if (GetModuleFolder(folder))
            lists.Load(folder + kMediaExtensionsFileName);
        else
            lists.Load(std::string());
    });
    return lists;
}
