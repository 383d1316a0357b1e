/*
 * Creates codec filters by trying a module file in the codec folder first and the registered COM
 * class second. The two Zepa creators pass a file name and class id to CreateCodec, which has
 * CreateFilterFromFile load the module, look up its DllGetClassObject and ask the factory for an
 * IBaseFilter. One shared loader is made on first request and lives until
 * DestroyCodecFilterLoader, which unloads the modules, so filters made from them must be gone by
 * then.
 */
#include "media/graphs/CodecFilterLoader.h"

#include "core/files/PathHelpers.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/ZepaInterfaces.h"

#include <dlfcn.h>
#include <memory>

using namespace platform;

namespace {

std::mutex g_loaderLock;
std::unique_ptr<CodecFilterLoader> g_loader;

std::string DefaultCodecFolder()
{
    std::string folder;
    if (!GetModuleFolder(folder))
        return std::string();
    return folder + "Zepa";
}

} // namespace

CodecFilterLoader::CodecFilterLoader() : m_folder(DefaultCodecFolder()) {}

CodecFilterLoader::CodecFilterLoader(std::string codecFolder) : m_folder(std::move(codecFolder)) {}

CodecFilterLoader::~CodecFilterLoader()
{
    const std::lock_guard guard(m_lock);
    for (const auto& [path, module] : m_modules)
        dlclose(module);
    m_modules.clear();
}

std::size_t CodecFilterLoader::LoadedModuleCount()
{
    const std::lock_guard guard(m_lock);
    return m_modules.size();
}

HRESULT CodecFilterLoader::CreateFilterFromFile(const std::string& fileName, REFCLSID clsid, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // An unknown program folder leaves m_folder empty; stopping here keeps the path from becoming
    // a slash and the file name, at the file system's root.
    if (m_folder.empty())
        return VFW_E_NOT_FOUND;
    const std::string path = m_folder + "/" + fileName;
    void* module = nullptr;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_modules.find(path);
        if (found != m_modules.end()) {
            module = found->second;
        } else {
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            // A failed load is not remembered, so a later call tries the file again.
            if (!module)
                return VFW_E_NOT_FOUND;
            m_modules.emplace(path, module);
        }
    }
    // The lock is already released: handles leave the map only in the destructor, so this one
    // stays valid as long as the loader does.
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return E_FAIL;
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_FAIL;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT CodecFilterLoader::CreateCodec(const char* fileName, REFCLSID clsid, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    // A failure of the module is dropped, and the caller sees only the result of the registered
    // class.
    if (SUCCEEDED(CreateFilterFromFile(fileName, clsid, filter)))
        return S_OK;
    return CoCreateMediaInstance(clsid, nullptr, CLSCTX_ALL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT CodecFilterLoader::CreateZepaDecoder(IBaseFilter** filter)
{
    return CreateCodec(kDecoderFile, CLSID_ZepaDecoder, filter);
}

HRESULT CodecFilterLoader::CreateZepaEncoder(IBaseFilter** filter)
{
    return CreateCodec(kEncoderFile, CLSID_ZepaEncoder, filter);
}

CodecFilterLoader* GetCodecFilterLoader()
{
    const std::lock_guard guard(g_loaderLock);
    if (!g_loader)
        g_loader = std::make_unique<CodecFilterLoader>();
    return g_loader.get();
}

void DestroyCodecFilterLoader()
{
    const std::lock_guard guard(g_loaderLock);
    g_loader.reset();
}
