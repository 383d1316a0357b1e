/*
 * Sets up and tears down the media modules a test runs against, through the registry, the
 * transcoder's activator and the plug-in manager. Setup stops at the first step that fails and
 * leaves the earlier ones in place, so the teardown is what clears them.
 */
#include "tests/support/MediaModules.h"

#include "media/graphs/MediaTranscoderProxy.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginContract.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "tests/support/BuildPaths.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tulk::test {

bool InstallMediaModules(std::string& failure)
{
    platform::RegistryReset();
    // The program's own registration of the modules beside it.
    if (!RegisterShippedModules(BuildPath("APP_MODULES"))) {
        failure = "cannot register the modules beside the program";
        return false;
    }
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
        // An entry with no readable stat file, such as /proc/cpuinfo or a process that has just
        // ended, fails here and is skipped.
        if (!(stat >> pid >> comm >> state >> parent))
            continue;
        // The kernel writes the command name in parentheses, and state Z marks an ended process.
        // The name is compared first, so the parent field is parsed only for matches.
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
