// tulkregsvr: registers or unregisters an in-process COM server by calling
// its DllRegisterServer or DllUnregisterServer, as regsvr32 does.
//   tulkregsvr [-u] <library.so>
#include "platform/com/ComRegistration.h"

#include <cstdio>
#include <cstring>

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
    const platform::HRESULT hr = platform::RegisterServerLibrary(path, unregister);
    if (hr == platform::CO_E_DLLNOTFOUND)
        std::fprintf(stderr, "tulkregsvr: cannot load %s\n", path);
    else if (hr == platform::CO_E_ERRORINDLL)
        std::fprintf(stderr, "tulkregsvr: %s lacks its registration export\n", path);
    else if (platform::FAILED(hr))
        std::fprintf(stderr, "tulkregsvr: %s failed with 0x%08X\n", path, static_cast<unsigned>(hr));
    return platform::FAILED(hr) ? 1 : 0;
}
