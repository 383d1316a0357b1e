#pragma once

#include "media/plugins/PluginContract.h"
#include "media/plugins/PluginProtocol.h"
#include "platform/com/ComPtr.h"

#include <cstdint>
#include <span>
#include <string>

class Bitmap32;

// Decodes, through a plug-in, a picture the image layer does not read: a
// native image plug-in when one claims the file's extension (RAW files go to
// Darkroom), otherwise a media plug-in that renders the file into a picture.
// Such pictures have the type code kPluginDecodedTypeCode. Failures answer false and
// leave a code (6: no plug-in can handle the picture, 7: a plug-in step
// failed) and a text. One thread uses an object at a time; any number of
// objects decode at once.
class CLiveAnyPicDecoder {
public:
    CLiveAnyPicDecoder() = default;
    ~CLiveAnyPicDecoder();
    CLiveAnyPicDecoder(const CLiveAnyPicDecoder&) = delete;
    CLiveAnyPicDecoder& operator=(const CLiveAnyPicDecoder&) = delete;

    // The box of the owning decoder; a side below 1 means unbounded.
    void SetRequestedSize(int width, int height);
    // Opens the picture at `path` (UTF-8) whose bytes are `bytes`, which the
    // caller keeps alive until Close, and reads its size.
    [[nodiscard]] bool Open(const std::string& path, std::span<const std::uint8_t> bytes,
                            std::uint64_t maxPixels);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool HasAlpha() const { return m_hasAlpha; }
    // The picture, at the size the plug-in delivers.
    [[nodiscard]] bool GetImage(Bitmap32& bitmap);
    void Close();

    int ErrorCode() const { return m_errorCode; }
    const std::string& ErrorText() const { return m_errorText; }

    // Whether a native plug-in decodes files with the extension of `path`.
    static bool NativePluginClaims(const std::string& path);

    // The application's answer to native plug-ins' requests: the size and
    // the bytes of the picture bound to the request's session.
    static std::int32_t HostRequestCallback(PluginNotification* record);

private:
    // The bytes a native session reads, with its read position.
    struct DataSource {
        std::span<const std::uint8_t> bytes;
        std::size_t position = 0;
    };

    [[nodiscard]] bool Fail(int code, const char* text);
    [[nodiscard]] bool OpenNative(const std::u16string& path, std::uint32_t handle);
    [[nodiscard]] bool OpenCom(const std::u16string& path);
    [[nodiscard]] bool GetNativeImage(Bitmap32& bitmap);
    [[nodiscard]] bool GetComImage(Bitmap32& bitmap);
    [[nodiscard]] bool PrepareNativeCall();
    void CloseNativeSession();

    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
    std::uint64_t m_maxPixels = 0;
    DataSource m_source;
    bool m_native = false;
    platform::ComPtr<IPlugin> m_comPlugin;
    std::u16string m_path;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    int m_errorCode = 0;
    std::string m_errorText;
};
