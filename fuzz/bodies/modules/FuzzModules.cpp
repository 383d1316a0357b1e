#include "fuzz/bodies/modules/FuzzModules.h"

#include "core/settings/LiveOption.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"

#include <cstdlib>

namespace {

std::string g_modules;

bool Load()
{
    if (g_modules.empty() || FuzzFolder().empty() || setenv("PROJECTTULK_HOME", FuzzFolder().c_str(), 1) != 0)
        return false;
    platform::RegistryReset();
    // A module that cannot be registered (the transcoder's program where it
    // was not built) leaves the others registered, as at the program's start.
    (void)RegisterShippedModules(g_modules);
    static CLiveOption options;
    options.RegisterString("ImagePluginDir", "Application", g_modules, false);
    LoadImagePlugins(options, options);
    return true;
}

} // namespace

void SetFuzzModuleFolder(const std::string& folder)
{
    g_modules = folder;
}

bool LoadFuzzModules()
{
    static const bool loaded = Load();
    return loaded;
}
