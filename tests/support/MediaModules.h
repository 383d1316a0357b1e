#pragma once

#include <string>

namespace tulk::test {

// Registers the program's filters, the media plug-in and the transcoder from
// the build's program folder into the registry of the test home (HOME), as
// an installer does, installs the transcoder's activator and loads the media
// plug-ins; false, with what failed in `failure`.
[[nodiscard]] bool InstallMediaModules(std::string& failure);
// Unloads the plug-ins, removes the activator and forgets the registry.
void RemoveMediaModules();

} // namespace tulk::test
