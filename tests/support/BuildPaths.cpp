/*
 * Finds a path by walking the generated table up to its null row, and aborts when no name matches.
 */
#include "tests/support/BuildPaths.h"

#include <cstdio>
#include <cstdlib>

namespace tulk::test {

const char* BuildPath(std::string_view name)
{
    for (const BuildPathRow* row = kBuildPathTable; row->name; ++row) {
        if (name == row->name)
            return row->path;
    }
    std::fprintf(stderr, "no build path named %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

} // namespace tulk::test
