#include "imaging/PluginPictureDecoder.h"

#include "core/CurrentInstance.h"

IPluginPictureDecoder* GetPluginPictureDecoder()
{
    return CurrentInstance<IPluginPictureDecoder>::Get();
}
