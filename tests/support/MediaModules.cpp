#include "tests/support/MediaModules.h"

#include "media/graphs/MediaTranscoderProxy.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ModuleRegistration.h"

#include <cstdlib>

namespace tulk::test {

bool InstallMediaModules(std::string& failure)
{
    platform::RegistryReset();
    const std::string modules = BuildPath("APP_MODULES");
    for (const char* module : {"/Sonoforge.so", "/Spindle.so", "/Zepa/zepaenc.so", "/Cinebridge.so", "/Tessera.so"}) {
        if (!RegisterModule(BuildPath("REGSVR"), modules + module)) {
            failure = std::string("cannot register ") + module;
            return false;
        }
    }
    if (std::system(("'" + std::string(BuildPath("QORVMT")) + "' RegServer").c_str()) != 0) {
        failure = "cannot register the transcoder";
        return false;
    }
    platform::RegistryReset(); // the tools wrote the files behind the registry's back
    InstallMediaTranscoderActivator();
    if (GetComPluginManager()->LoadAll(kPluginsKey) != platform::S_OK) {
        failure = "cannot load the media plug-ins";
        return false;
    }
    return true;
}

void RemoveMediaModules()
{
    DestroyComPluginManager();
    platform::SetLocalServerActivator({});
    platform::RegistryReset();
}

} // namespace tulk::test
