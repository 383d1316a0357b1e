#include "imaging/PluginPictureService.h"

#include "imaging/LiveAnyPicDecoder.h"
#include "platform/image/ImageSource.h"

namespace {

// The bytes a native plug-in reads the picture from; a media plug-in opens
// the file itself, which may be far larger than any picture.
bool ReadForPlugin(const std::string& path, ImageSource& source)
{
    return !CLiveAnyPicDecoder::NativePluginClaims(path) || source.ReadFile(path);
}

} // namespace

bool PluginPictureService::ReadSize(const std::string& path, int& width, int& height)
{
    ImageSource source;
    CLiveAnyPicDecoder decoder;
    if (!ReadForPlugin(path, source) || !decoder.Open(path, source.Bytes(), Bitmap32::kMaxPixels))
        return false;
    width = decoder.Width();
    height = decoder.Height();
    return true;
}

bool PluginPictureService::Decode(const std::string& path, int maxWidth, int maxHeight, Bitmap32& bitmap)
{
    ImageSource source;
    CLiveAnyPicDecoder decoder;
    decoder.SetRequestedSize(maxWidth, maxHeight);
    return ReadForPlugin(path, source) && decoder.Open(path, source.Bytes(), Bitmap32::kMaxPixels)
        && decoder.GetImage(bitmap);
}

bool PluginPictureService::NativePluginClaims(const std::string& path)
{
    return CLiveAnyPicDecoder::NativePluginClaims(path);
}
