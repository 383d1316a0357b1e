#include "imaging/PluginPictureDecoder.h"

#include "core/CurrentInstance.h"

IPluginPictureDecoder* GetPluginPictureDecoder()
{
    return CurrentInstance<IPluginPictureDecoder>::Get();
}

bool IPluginPictureDecoder::NativePluginClaims(const std::string&)
{
    return false;
}
