/*
 * Writes and removes the registry entries by which classes are found, and makes a server register
 * itself. The helpers put their keys below the classes root, in the layout that activation reads
 * back. A library server is loaded and its registration export called in this process; a program
 * server is started as a child with a command word and judged by its exit code.
 */
#include "platform/com/ComRegistration.h"

#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/GuidText.h"
#include "platform/com/LocalServerProcess.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace platform {

namespace {

// A null value name writes the key's default value. The stored size counts the closing zero.
bool WriteText(const std::string& subKey, const char* valueName, const std::string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, (std::string(kClassesRoot) + "\\" + subKey).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1))
        == ERROR_SUCCESS;
    // The close comes first in the test so that the key is closed even after a failed write; a
    // failed close counts as failure too.
    return RegCloseKey(key) == ERROR_SUCCESS && written;
}

LONG DeleteTree(const std::string& subKey)
{
    const LONG result = RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string(kClassesRoot) + "\\" + subKey).c_str());
    // A key that is already gone counts as deleted, so unregistering twice succeeds.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

} // namespace

HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& progId, const std::string& description,
                             const std::string& modulePath, const std::string& threadingModel)
{
    const std::string classKey = "CLSID\\" + GuidToRegistryText(clsid);
    // The chain stops at the first failed write, and the entries made before it stay.
    const bool written = WriteText(classKey, nullptr, description)
        && WriteText(classKey + "\\InprocServer32", nullptr, modulePath)
        && WriteText(classKey + "\\InprocServer32", "ThreadingModel", threadingModel)
        && WriteText(classKey + "\\ProgID", nullptr, progId) && WriteText(progId, nullptr, description)
        && WriteText(progId + "\\CLSID", nullptr, GuidToRegistryText(clsid));
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterInprocServer(REFCLSID clsid, const std::string& progId)
{
    // An empty ProgID must not reach DeleteTree: the path would be the classes root itself with a
    // trailing backslash.
    const bool removed = DeleteTree("CLSID\\" + GuidToRegistryText(clsid)) == ERROR_SUCCESS
        && (progId.empty() || DeleteTree(progId) == ERROR_SUCCESS);
    return removed ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT RegisterLocalServer(const LocalServerRegistration& r)
{
    const std::string clsid = GuidToRegistryText(r.clsid);
    const std::string appId = GuidToRegistryText(r.appId);
    const std::string typeLib = GuidToRegistryText(r.typeLib);
    const std::string classKey = "CLSID\\" + clsid;
    // With version "1.0" the program path lands under TypeLib\{typeLib}\1.0\0\win32.
    const std::string libKey = "TypeLib\\" + typeLib + "\\" + r.typeLibVersion;
    // The class points to the versioned ProgID and to the independent one; both lead back to the
    // class id, and CurVer ties the independent one to the versioned.
    const bool written = WriteText(classKey, nullptr, r.description)
        && WriteText(classKey + "\\ProgID", nullptr, r.progId)
        && WriteText(classKey + "\\VersionIndependentProgID", nullptr, r.independentProgId)
        && WriteText(classKey + "\\LocalServer32", nullptr, r.programPath)
        && WriteText(classKey, "AppID", appId) && WriteText(classKey + "\\TypeLib", nullptr, typeLib)
        && WriteText("AppID\\" + appId, nullptr, r.appName)
        && WriteText("AppID\\" + r.programName, "AppID", appId)
        && WriteText(r.progId, nullptr, r.description) && WriteText(r.progId + "\\CLSID", nullptr, clsid)
        && WriteText(r.independentProgId, nullptr, r.description)
        && WriteText(r.independentProgId + "\\CLSID", nullptr, clsid)
        && WriteText(r.independentProgId + "\\CurVer", nullptr, r.progId)
        && WriteText(libKey, nullptr, r.typeLibName) && WriteText(libKey + "\\0\\win32", nullptr, r.programPath)
        && WriteText(libKey + "\\FLAGS", nullptr, "0");
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterLocalServer(const LocalServerRegistration& r)
{
    bool removed = true;
    // DeleteTree stands before removed in the test so that a failure on one key doesn't skip the
    // remaining ones.
    for (const std::string& key :
         {"CLSID\\" + GuidToRegistryText(r.clsid), "AppID\\" + GuidToRegistryText(r.appId),
          "AppID\\" + r.programName, r.progId, r.independentProgId, "TypeLib\\" + GuidToRegistryText(r.typeLib)})
        removed = DeleteTree(key) == ERROR_SUCCESS && removed;
    return removed ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT RegisterServerLibrary(const std::string& path, bool unregister)
{
    // The server records the path it was loaded from, so load it by its full path.
    const std::unique_ptr<char, decltype(&std::free)> full(realpath(path.c_str(), nullptr), &std::free);
    void* const module = dlopen(full ? full.get() : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return CO_E_DLLNOTFOUND;
    const auto entry =
        reinterpret_cast<DllRegisterProc>(dlsym(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    return entry ? entry() : CO_E_ERRORINDLL;
}

HRESULT RegisterServerProgram(const std::string& path, bool unregister)
{
    std::string program = path;
    std::string command = unregister ? "UnregServer" : "RegServer";
    // argv takes writable char pointers, hence the local copies of both texts. The program's path
    // is also its argv[0].
    char* argv[] = {program.data(), command.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return CO_E_SERVER_EXEC_FAILURE;
    int status = 0;
    // A signal can interrupt the wait, so EINTR asks again; giving up there would leave the child
    // unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return E_FAIL;
    }
    // A child killed by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? S_OK : E_FAIL;
}

bool ModulePathOf(const void* address, std::string& path)
{
    Dl_info info{};
    // dladdr finds the loaded module that contains the address, so the address of a function in a
    // library names that library.
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return false;
    const std::unique_ptr<char, decltype(&std::free)> full(realpath(info.dli_fname, nullptr), &std::free);
    path = full ? full.get() : info.dli_fname;
    return true;
}

} // namespace platform
