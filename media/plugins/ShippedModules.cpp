#include "media/plugins/ShippedModules.h"

#include "core/runtime/Log.h"
#include "media/graphs/MediaTranscoderInterfaces.h"
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/ComRegistration.h"
#include "platform/com/WideText.h"

#include <filesystem>
#include <string_view>

using namespace platform;

namespace {

struct ShippedModule {
    const char* file;
    const char* progId; // a class the module registers
    std::uint32_t context; // its in-process library or its local server program
    bool mediaPlugin;      // also listed below kPluginsKey
};

constexpr ShippedModule kModules[] = {
    {"Sonoforge.so", "Sonoforge.Mp3Encoder", CLSCTX_INPROC_SERVER, false},
    {"Spindle.so", "Spindle.Mp3Source", CLSCTX_INPROC_SERVER, false},
    {"Cinebridge.so", "Cinebridge.QuickTimeSource", CLSCTX_INPROC_SERVER, false},
    {"Tessera.so", "Tessera.TesseraImpl.1", CLSCTX_INPROC_SERVER, true},
    // The video codec: graphs that name it load it from its folder, but a
    // file's own graph (a received stream's copy played again) finds its
    // decoder only through the registration.
    {"Zepa/ZepAdec.so", "Zepa.VideoDecoder", CLSCTX_INPROC_SERVER, false},
    {"Zepa/zepaenc.so", "Zepa.VideoEncoder", CLSCTX_INPROC_SERVER, false},
    {"qorvmt", kMediaTranscoderProgId, CLSCTX_LOCAL_SERVER, false},
};

bool KeyExists(const std::string& subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    (void)RegCloseKey(key);
    return true;
}

// Whether the module's class is registered with this very file.
bool RegisteredAt(const ShippedModule& module, const std::filesystem::path& file)
{
    std::u16string progId;
    CLSID clsid {};
    std::string server;
    if (!Utf8ToUtf16(module.progId, progId) || FAILED(CLSIDFromProgID(progId.c_str(), &clsid))
        || !GetRegisteredServer(clsid, module.context, server))
        return false;
    std::error_code error;
    if (!std::filesystem::equivalent(server, file, error))
        return false;
    return !module.mediaPlugin || KeyExists(std::string(kPluginsKey) + "\\" + module.progId);
}

} // namespace

bool RegisterShippedModules(const std::string& folder)
{
    bool registered = true;
    for (const ShippedModule& module : kModules) {
        const std::filesystem::path file = std::filesystem::path(folder) / module.file;
        if (RegisteredAt(module, file))
            continue;
        const HRESULT hr = module.context == CLSCTX_LOCAL_SERVER ? RegisterServerProgram(file.string())
                                                                 : RegisterServerLibrary(file.string());
        if (SUCCEEDED(hr)) {
            PPL_LogPrint(1, "Registered %s", file.c_str());
        } else {
            PPL_LogPrint(3, "Cannot register %s (0x%08X)", file.c_str(), static_cast<unsigned>(hr));
            registered = false;
        }
    }
    return registered;
}
