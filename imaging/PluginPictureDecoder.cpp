#include "imaging/PluginPictureDecoder.h"

#include "core/runtime/CurrentInstance.h"

IPluginPictureDecoder* GetPluginPictureDecoder()
{
    return CurrentInstance<IPluginPictureDecoder>::Get();
}

bool IPluginPictureDecoder::NativePluginClaims(const std::string&)
{
    return false;
}
