#pragma once

#include "imaging/PluginPictureDecoder.h"

// The plug-in picture decoder of the program: every call opens the file
// through a CLiveAnyPicDecoder of its own (a native session or a media
// plug-in instance), so any number of threads decode at once. The
// application makes it current while plug-ins are loaded.
class PluginPictureService final : public IPluginPictureDecoder {
public:
    bool ReadSize(const std::string& path, int& width, int& height) override;
    bool Decode(const std::string& path, int maxWidth, int maxHeight, Bitmap32& bitmap) override;
    bool NativePluginClaims(const std::string& path) override;
};
