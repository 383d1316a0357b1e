#pragma once

#include "app/packages/PackageScript.h"

#include <cstdint>
#include <string>
#include <vector>

// One typed parameter of a script action.
struct ScriptValue {
    int type = 0; // kScriptValue...
    std::int32_t integer = 0;
    float number = 0.0f;
    std::string text;
};
inline constexpr int kScriptValueInteger = 1;
inline constexpr int kScriptValueText = 2;
inline constexpr int kScriptValueFloat = 3;
inline constexpr int kScriptValuePayloadData = 5;
inline constexpr int kScriptValuePayloadLength = 6;
inline constexpr int kScriptValuePayloadType = 7;
inline constexpr int kScriptValuePackageFile = 8;

struct ScriptAction {
    std::string name;     // at most 31 characters
    std::string host;     // at most 259; "$" is the program itself
    std::string function; // at most 63
    std::vector<ScriptValue> parameters;
};
inline constexpr std::size_t kScriptActionNameMax = 31;
inline constexpr std::size_t kScriptHostMax = 259;
inline constexpr std::size_t kScriptFunctionMax = 63;
inline constexpr std::size_t kScriptValueMax = 1023;

// The program's script engine: actions compiled from an INI source, saved
// and loaded as a token stream, run by name. Hosts are never loaded as
// modules: host "$" names the program's own table of host functions, and
// "extract" writes only inside the package folder.
class CBrisvaneScript : public TrevantaScriptedPackage::CPackageScript {
public:
    bool CompileFromFile(const char* path) override;
    bool Save(std::ostream& out) override;
    bool Load(std::istream& in) override;
    int Run(TrevantaScriptedPackage::PackageRunContext* context, int* out) override;
    bool HasAction(const char* name) override;

    const std::vector<ScriptAction>& Actions() const { return m_actions; }

private:
    const ScriptAction* FindAction(const char* name) const;

    std::vector<ScriptAction> m_actions;
};

// Parses one parameter value of the INI source (after the profile reader
// dropped its enclosing quotes); false for a value of no known form.
[[nodiscard]] bool ParseScriptValue(const std::string& source, ScriptValue& value);
