#include "imaging/PluginPictureService.h"

#include "imaging/LiveAnyPicDecoder.h"
#include "platform/image/ImageSource.h"

bool PluginPictureService::ReadSize(const std::string& path, int& width, int& height)
{
    ImageSource source;
    CLiveAnyPicDecoder decoder;
    if (!source.ReadFile(path) || !decoder.Open(path, source.Bytes(), Bitmap32::kMaxPixels))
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
    return source.ReadFile(path) && decoder.Open(path, source.Bytes(), Bitmap32::kMaxPixels)
        && decoder.GetImage(bitmap);
}

bool PluginPictureService::NativePluginClaims(const std::string& path)
{
    return CLiveAnyPicDecoder::NativePluginClaims(path);
}
