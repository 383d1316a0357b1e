#include <cstdio>
#include <cstdlib>

// Loading this module writes the file named by TULK_MARKER_FILE.
__attribute__((constructor)) static void WriteMarker()
{
    if (const char* path = std::getenv("TULK_MARKER_FILE")) {
        if (std::FILE* file = std::fopen(path, "w"))
            std::fclose(file);
    }
}

extern "C" int BVAction_Run(const char*, int, const void*)
{
    return 0;
}
