// tulkregsvr: registers or unregisters an in-process COM server by calling
// its DllRegisterServer or DllUnregisterServer, as regsvr32 does.
//   tulkregsvr [-u] <library.so>
#include "platform/com/ComTypes.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: tulkregsvr [-u] <library.so>\n");
        return 2;
    }
    // The server records the path it was loaded from, so load it by its full path.
    const std::unique_ptr<char, decltype(&std::free)> full(realpath(path, nullptr), &std::free);
    void* module = dlopen(full ? full.get() : path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "tulkregsvr: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<platform::DllRegisterProc>(dlsym(module, exportName));
    if (!entry) {
        std::fprintf(stderr, "tulkregsvr: %s has no %s\n", path, exportName);
        return 1;
    }
    const platform::HRESULT hr = entry();
    if (platform::FAILED(hr)) {
        std::fprintf(stderr, "tulkregsvr: %s failed with 0x%08X\n", exportName, static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
