#pragma once

#include <string_view>

namespace tulk::test {

// A path of this build, by the name the CMake files give it with
// tulk_build_path: a helper program, a module folder, the fuzz seeds. The
// paths are looked up at run time rather than compiled in, so that the
// compiler cache serves the test files of every checkout. An unknown name
// ends the program with a message.
const char* BuildPath(std::string_view name);

// The table CMake writes into the build folder; ends with a null row.
struct BuildPathRow {
    const char* name;
    const char* path;
};
extern const BuildPathRow kBuildPathTable[];

} // namespace tulk::test
