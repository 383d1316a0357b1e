#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tulk::test {

// Registers the program's filters, the media plug-in and the transcoder from
// the build's program folder into the registry of the test home (HOME), as
// the program does at its start, installs the transcoder's activator and
// loads the media plug-ins; false, with what failed in `failure`.
[[nodiscard]] bool InstallMediaModules(std::string& failure);
// Unloads the plug-ins, removes the activator and forgets the registry.
void RemoveMediaModules();

// The transcoder processes this program started; with `running` only those
// that have not ended (ended ones wait to be reaped).
std::vector<pid_t> TranscoderProcesses(bool running);

} // namespace tulk::test
