#pragma once

#include <string>

// The program's modules for the checks whose road goes through them (the
// media plug-in, the RAW plug-in, the filters of the transcoder). The
// folder of the modules, the program's own folder of the build, is set
// once before the first check.
void SetFuzzModuleFolder(const std::string& folder);

// Once per process: the folder of FuzzFiles.h as the home (its registry),
// the modules registered in it as the program registers them when it
// starts, and the media and native image plug-ins loaded as a session
// loads them. False when that failed, or no folder was set.
[[nodiscard]] bool LoadFuzzModules();
