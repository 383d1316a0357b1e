#pragma once

#include "platform/dshow/Interfaces.h"

#include <map>
#include <mutex>
#include <string>

// Makes the maker's codec filters from the program's codec folder ("Zepa"
// beside the program): loads the module by path, once, and asks its class
// factory; when that fails, the registered class. Modules stay loaded until
// the loader goes. Graph-building threads call it at once: the module map
// has a lock of its own.
class CodecFilterLoader {
public:
    static constexpr const char* kDecoderFile = "ZepAdec.so";
    static constexpr const char* kEncoderFile = "zepaenc.so";

    // The program's folder followed by "Zepa"; empty when it cannot be told.
    CodecFilterLoader();
    // Another codec folder (tests).
    explicit CodecFilterLoader(std::string codecFolder);
    virtual ~CodecFilterLoader();
    CodecFilterLoader(const CodecFilterLoader&) = delete;
    CodecFilterLoader& operator=(const CodecFilterLoader&) = delete;

    // VFW_E_NOT_FOUND when the module cannot be loaded, E_FAIL when it has
    // no DllGetClassObject, else the class factory's answer.
    platform::HRESULT CreateFilterFromFile(const std::string& fileName, platform::REFCLSID clsid,
                                           platform::IBaseFilter** filter);
    platform::HRESULT CreateZepaDecoder(platform::IBaseFilter** filter);
    platform::HRESULT CreateZepaEncoder(platform::IBaseFilter** filter);

    std::size_t LoadedModuleCount();

private:
    platform::HRESULT CreateCodec(const char* fileName, platform::REFCLSID clsid, platform::IBaseFilter** filter);

    std::string m_folder;
    std::mutex m_lock;
    std::map<std::string, void*> m_modules; // full path -> dlopen handle
};

// The process's loader, made by the first caller.
CodecFilterLoader* GetCodecFilterLoader();
// The last step of shutting down: unloads the modules.
void DestroyCodecFilterLoader();
