/*
 * Answers the plug-in host object that CurrentInstance holds as current.
 */
#include "database/tables/PluginFileTypes.h"

#include "core/runtime/CurrentInstance.h"

IPluginFileTypes* GetPluginFileTypes()
{
    return CurrentInstance<IPluginFileTypes>::Get();
}
