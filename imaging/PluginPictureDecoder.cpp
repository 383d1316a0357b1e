/*
 * Looks up the current plug-in decoder; callers test for null.
 */
#include "imaging/PluginPictureDecoder.h"

#include "core/runtime/CurrentInstance.h"

IPluginPictureDecoder* GetPluginPictureDecoder()
{
    return CurrentInstance<IPluginPictureDecoder>::Get();
}
