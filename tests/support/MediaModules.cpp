#include "tests/support/MediaModules.h"

#include "media/graphs/MediaTranscoderProxy.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ModuleRegistration.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

std::vector<pid_t> TranscoderProcesses(bool running)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid;
        std::string comm;
        std::string state;
        std::string parent;
        if (!(stat >> pid >> comm >> state >> parent))
            continue;
        if (comm == "(qorvmt)" && std::stol(parent) == ::getpid() && !(running && state == "Z"))
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

void RemoveMediaModules()
{
    DestroyComPluginManager();
    platform::SetLocalServerActivator({});
    platform::RegistryReset();
}

} // namespace tulk::test
