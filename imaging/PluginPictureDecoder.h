#pragma once

#include "platform/image/Bitmap32.h"

#include <string>

// Decodes the pictures that the image layer cannot read, through the image
// plug-ins. The plug-in host makes its decoder current
// (CurrentInstance<IPluginPictureDecoder>) while it lives; without one, such
// pictures do not decode. Calls come from any picture thread.
class IPluginPictureDecoder {
public:
    virtual ~IPluginPictureDecoder() = default;
    // The picture's size; false when no plug-in handles the file.
    [[nodiscard]] virtual bool ReadSize(const std::string& path, int& width, int& height) = 0;
    // The picture at a size the plug-in chooses, at least as large as the
    // box (maxWidth by maxHeight; -1 unbounded) or its full size.
    [[nodiscard]] virtual bool Decode(const std::string& path, int maxWidth, int maxHeight, Bitmap32& bitmap) = 0;
    // Whether a native image plug-in claims the file by its extension (camera
    // RAW files, which are TIFF inside); such files go to it first.
    virtual bool NativePluginClaims(const std::string& path) = 0;
};

// The plug-in picture decoder's type code, "5000" in file records.
inline constexpr int kPluginDecodedTypeCode = 5000;

IPluginPictureDecoder* GetPluginPictureDecoder();
