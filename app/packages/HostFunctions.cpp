/*
 * Gives package scripts their way into the program: FindHostFunction turns a function name into an
 * address, and the function called through it reads its first argument as text and hands it on.
 * The result is -1 on every path, whether the call did something or ignored its input, so a script
 * learns nothing from it. The engine is also created and destroyed here, which keeps new and
 * delete paired.
 */
#include "app/packages/HostFunctions.h"

#include "app/packages/BrisvaneScript.h"
#include "app/services/DocumentOpener.h"
#include "app/services/WebLinks.h"
#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include <dlfcn.h>

using namespace TrevantaScriptedPackage;

namespace {

// The first argument when it is a text; null otherwise.
const char* FirstText(int argc, const ScriptArg* args)
{
    // The type is tested before the cast, because only a text argument carries a string address in
    // its value.
    if (argc < 1 || !args || args[0].type != kScriptArgText)
        return nullptr;
    return reinterpret_cast<const char*>(args[0].value);
}

// BVAction_Call compares against this list before the symbol lookup, so a name that is not in it
// never reaches dlsym.
constexpr std::array<std::string_view, 3> kCallableNames = {"_InviteHistory", "_AlbumHistory", "_ImageHistory"};

struct HostEntry {
    std::string_view name;
    HostFunction function;
};

} // namespace

HostFunction FindHostFunction(std::string_view name)
{
    static constexpr HostEntry table[] = {
        {"BVAction_Run", &BVAction_Run},
        {"BVAction_GoURL", &BVAction_GoURL},
        {"BVAction_EmbedURL", &BVAction_EmbedURL},
        {"BVAction_Call", &BVAction_Call},
        {"BVRedirect_GoURL", &BVRedirect_GoURL},
        {"BVRedirect_EmbedURL", &BVRedirect_EmbedURL},
    };
    // The match is exact and case-sensitive; an unknown name gives null, which the caller must
    // test before calling.
    for (const HostEntry& entry : table)
        if (entry.name == name)
            return entry.function;
    return nullptr;
}

extern "C" {

CPackageScript* CreatePackageScript()
{
    // With nothrow, a failed allocation gives null instead of an exception crossing the C
    // interface.
    return new (std::nothrow) CBrisvaneScript;
}

void DestroyPackageScript(CPackageScript* script)
{
    delete script;
}

int BVAction_Run(const char*, int argc, const ScriptArg* args)
{
    // Only web and mail addresses and documents are opened; programs never run.
    if (const char* target = FirstText(argc, args))
        (void)OpenAddressOrDocument(target);
    return -1;
}

int BVAction_GoURL(const char*, int argc, const ScriptArg* args)
{
    if (const char* target = FirstText(argc, args); target && *target)
        (void)OpenAddressOrDocument(target);
    return -1;
}

int BVAction_EmbedURL(const char*, int argc, const ScriptArg* args)
{
    if (const char* url = FirstText(argc, args); url && *url) {
        EV_CP_NEW_URL.Fire(url);
    }
    return -1;
}

int BVAction_Call(const char*, int argc, const ScriptArg* args)
{
    const char* name = FirstText(argc, args);
    if (!name || !*name)
        return -1;
    if (std::find(kCallableNames.begin(), kCallableNames.end(), std::string_view(name)) == kCallableNames.end())
        return -1;
    // The program's dynamic symbol table holds its exports.
    if (void* const symbol = ::dlsym(RTLD_DEFAULT, name)) {
        // dlsym returns an object pointer; copying its bytes avoids a direct cast to a function
        // pointer.
        void (*function)() = nullptr;
        std::memcpy(&function, &symbol, sizeof function);
        function();
    }
    return -1;
}

int BVRedirect_GoURL(const char*, int argc, const ScriptArg* args)
{
    if (const char* id = FirstText(argc, args); id && *id)
        OpenRedirectUrl(id);
    return -1;
}

int BVRedirect_EmbedURL(const char*, int argc, const ScriptArg* args)
{
    if (const char* id = FirstText(argc, args); id && *id)
        EmbedRedirectUrl(id);
    return -1;
}

} // extern "C"
