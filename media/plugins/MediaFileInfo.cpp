/*
 * Finds the media plug-in for a file and asks it for the file's type, duration and bitrate. Paths
 * arrive in UTF-8 and are converted to UTF-16 for the plug-in manager, whose plug-in is then
 * queried for the interface that has the answer. GetMediaFileInfo reads a metadata bag, while the
 * other two functions ask for the type or for support directly. Exceptions from GetMetadata,
 * GetMediaType and SupportsFile are caught and become the ordinary "unknown" or "no" answers.
 */
#include "media/plugins/MediaFileInfo.h"

#include "media/plugins/ComPluginManager.h"
#include "platform/com/WideText.h"

using namespace platform;

std::string MediaFileInfo::GetTypeCode() const
{
    switch (mediaType) {
    case 1:
        return "0001";
    case 2:
        return "0002";
    case 3:
        return "0003";
    // kMediaTypeUnknown (-1) ends up here, as does any number outside 1 to 3.
    default:
        return "0000";
    }
}

int GetMediaFileInfo(const std::string& path, MediaFileInfo* info)
{
    if (path.empty())
        return -1;
    std::u16string wide;
    ComPluginManager* manager = GetComPluginManager();
    if (!info || !manager || !Utf8ToUtf16(path, wide))
        return 0;
    ComPtr<IUnknown> plugin;
    if (FAILED(manager->CreatePluginForFile(wide.c_str(), plugin.Out())) || !plugin)
        return 0;
    ComPtr<IMediaInfo> media;
    if (FAILED(plugin.As(IID_IMediaInfo, media)) || !media)
        return 0;
    ComPtr<IDataBag> metadata;
    try {
        if (FAILED(media->GetMetadata(wide.c_str(), metadata.Out())) || !metadata)
            return 0;
    } catch (...) {
        return 0;
    }
    const std::pair<const char16_t*, std::int32_t*> fields[] = {
        {u"DURATION", &info->duration}, {u"BITRATE", &info->bitrate}, {u"DATATYPE", &info->mediaType}};
    for (const auto& [key, field] : fields) {
        // A fresh value for every key: a key the bag lacks must not repeat the previous one.
        VARIANT value;
        VariantInit(&value);
        // Fields are written one by one, so a failure part way keeps the earlier ones: if
        // "BITRATE" fails, the result is 0 but `duration` may already be new.
        if (FAILED(metadata->GetKeyValue(key, 0, &value)))
            return 0;
        if (value.vt == VT_I4)
            *field = value.lVal;
        (void)VariantClear(&value);
    }
    return 1;
}

std::string GetMediaTypeCode(const std::string& path)
{
    MediaFileInfo kind;
    std::u16string wide;
    ComPluginManager* manager = GetComPluginManager();
    ComPtr<IUnknown> plugin;
    ComPtr<IMediaInfo> media;
    // The order matters: `wide` is filled before the manager gets it, and `plugin` is tested
    // before it is queried. `kind` starts as unknown, so any failure here gives "0000".
    if (path.empty() || !manager || !Utf8ToUtf16(path, wide) || FAILED(manager->FindPluginForFile(wide.c_str(), plugin.Out()))
        || !plugin || FAILED(plugin.As(IID_IMediaInfo, media)) || !media)
        return kind.GetTypeCode();
    try {
        // The plug-in may have written a type before it failed, so the field is set back to
        // unknown.
        if (FAILED(media->GetMediaType(wide.c_str(), &kind.mediaType)))
            kind.mediaType = kMediaTypeUnknown;
    } catch (...) {
        kind.mediaType = kMediaTypeUnknown;
    }
    return kind.GetTypeCode();
}

int IsMediaFile(const std::string& path, int byType)
{
    std::u16string wide;
    ComPluginManager* manager = GetComPluginManager();
    if (path.empty() || !manager || !Utf8ToUtf16(path, wide))
        return 0;
    ComPtr<IUnknown> plugin;
    if (FAILED(manager->FindPluginForFile(wide.c_str(), plugin.Out())) || !plugin)
        return 0;
    try {
        if (byType != 0) {
            ComPtr<IMediaInfo> media;
            std::int32_t type = kMediaTypeUnknown;
            // Pictures are left out: a plug-in that answers kMediaTypePicture gives 0 here, though
            // the same file can give 1 with byType 0.
            return SUCCEEDED(plugin.As(IID_IMediaInfo, media)) && media
                    && SUCCEEDED(media->GetMediaType(wide.c_str(), &type))
                    && (type == kMediaTypeAudio || type == kMediaTypeVideo)
                ? 1
                : 0;
        }
        ComPtr<IDataHandler> handler;
        VARIANT_BOOL yes = VARIANT_FALSE;
        // The test is for exactly VARIANT_TRUE, which is -1 in COM, so a plug-in that answers 1 is
        // taken to say no.
        return SUCCEEDED(plugin.As(IID_IDataHandler, handler)) && handler
                && SUCCEEDED(handler->SupportsFile(wide.c_str(), &yes)) && yes == VARIANT_TRUE
            ? 1
            : 0;
    } catch (...) {
        return 0;
    }
}
