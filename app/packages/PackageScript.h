#pragma once

#include <cstdint>
#include <iosfwd>

namespace TrevantaScriptedPackage {

// What a host function receives for one script parameter.
struct ScriptArg {
    int type;            // kScriptArgText, kScriptArgData, kScriptArgInteger or kScriptArgFloatBits
    std::uintptr_t value;
};
inline constexpr int kScriptArgText = 0;
inline constexpr int kScriptArgData = 1;
inline constexpr int kScriptArgInteger = 2;
inline constexpr int kScriptArgFloatBits = 3;

// A host function: client id text, number of arguments, the arguments. Its
// result is not read.
using HostFunction = int (*)(const char* clientId, int argc, const ScriptArg* args);

// Everything one run of an action sees of its package.
struct PackageRunContext {
    const char* clientId = "";
    const char* actionName = "";
    std::uintptr_t value1 = 0;
    std::uintptr_t value2 = 0;
    const char* packageFile = "";
    std::uint32_t payloadType = 0;
    const std::uint8_t* payloadData = nullptr;
    std::uint32_t payloadLength = 0;
};

// A package's compiled script of named actions. CBrisvaneScript is the one
// engine; dispatcher modules that would supply another are not loaded.
class CPackageScript {
public:
    virtual ~CPackageScript() = default;
    virtual bool CompileFromFile(const char* path) = 0;
    virtual bool Save(std::ostream& out) = 0;
    virtual bool Load(std::istream& in) = 0;
    // 0 done, -1 failed, -2 no action of that name; *out (when given) becomes 0.
    virtual int Run(PackageRunContext* context, int* out) = 0;
    virtual bool HasAction(const char* name) = 0;
};

} // namespace TrevantaScriptedPackage
