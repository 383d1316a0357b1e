/*
 * Turns the action sections of a profile file into a list of actions, stores and reloads that list
 * as a token stream, and runs one action by name. CompileFromFile and Load both append to
 * m_actions, which Save, FindAction and Run read. Save and Load have to agree token for token. Run
 * builds an argument array from the stored values and the run context, then either unpacks the
 * payload itself, for the action "extract", or calls a function of the program's host.
 */
#include "app/packages/BrisvaneScript.h"

#include "app/packages/HostFunctions.h"
#include "app/packages/PackageExtract.h"
#include "app/packages/PackageFolder.h"
#include "app/packages/ProfileFile.h"
#include "app/packages/ScriptTokens.h"
#include "core/runtime/Log.h"
#include "core/files/PathHelpers.h"

#include <algorithm>
#include <bit>
#include <istream>
#include <ostream>

using namespace TrevantaScriptedPackage;

namespace {

constexpr std::string_view kActionPrefix = "Action.";
constexpr std::string_view kExtract = "extract";
// Tokens longer than any name or value the compiler makes are refused
// before they are read whole.
constexpr std::size_t kTokenMax = kScriptValueMax + 1;

// Folds only A to Z, so the result does not depend on the locale and other bytes must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every occurrence of key, searching on behind each inserted value.
void ReplaceAll(std::string& text, std::string_view key, std::string_view value)
{
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        text.replace(at, key.size(), value);
        // Without this step a value that contains the key would be found again and replaced
        // without end.
        at += value.size();
    }
}

// A null client id is put in as empty text. The folder goes in last, so a "$CLIENTGUID$" within
// the folder's own path stays as it is.
std::string Substitute(std::string text, const char* clientId, std::string_view hostDir)
{
    ReplaceAll(text, "$CLIENTGUID$", clientId ? clientId : "");
    ReplaceAll(text, "$HOSTDIR$", hostDir);
    return text;
}

// Trailing slashes go, so that "$HOSTDIR$/x" gets a single one: "/opt/app//" becomes "/opt/app",
// while a lone "/" is kept. Empty when the folder can't be found.
std::string ProgramFolder()
{
    std::string folder;
    if (!GetModuleFolder(folder))
        return {};
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A count token: decimal digits only, and no more items than the rest of
// the stream could hold (each takes at least one byte).
bool ReadCount(std::istream& in, std::size_t& count)
{
    std::string token;
    if (!ReadScriptToken(in, token, 10) || !std::all_of(token.begin(), token.end(), IsDigit))
        return false;
    const std::int32_t value = ParseScriptInteger(token);
    // A count that the end of the stream ended leaves no room for items.
    std::int64_t remaining = 0;
    if (!in.eof()) {
        // Measures the rest by seeking to the end and back, so the stream must be seekable; a
        // failed tellg gives -1 and is refused below.
        const auto here = in.tellg();
        in.seekg(0, std::ios::end);
        const auto end = in.tellg();
        in.seekg(here);
        if (here < 0 || end < here)
            return false;
        remaining = static_cast<std::int64_t>(end - here);
    }
    if (static_cast<std::int64_t>(value) > remaining)
        return false;
    count = static_cast<std::size_t>(value);
    return true;
}

// A "1" stands before the script, before each action and before each parameter.
bool ReadVersion(std::istream& in)
{
    std::string token;
    return ReadScriptToken(in, token, kTokenMax) && token == "1";
}

} // namespace

// The order of the tests decides the type: a leading quote makes "1.5" in quotes a text, the dot
// is looked for before the digit so that a bare 1.5 is a float, and 12 is left as an integer. A
// bare word that fits no test is refused.
bool ParseScriptValue(const std::string& source, ScriptValue& value)
{
    value = ScriptValue{};
    if (!source.empty() && source[0] == '"') {
        // The closing quote is dropped without looking at it; a lone quote
        // is the empty text.
        value.type = kScriptValueText;
        value.text = source.size() >= 2 ? source.substr(1, source.size() - 2) : std::string();
        return true;
    }
    static constexpr std::pair<std::string_view, int> words[] = {
        {"payload_data", kScriptValuePayloadData},
        {"payload_len", kScriptValuePayloadLength},
        {"payload_type", kScriptValuePayloadType},
        {"package_file", kScriptValuePackageFile},
    };
    for (const auto& [word, type] : words) {
        if (source == word) {
            value.type = type;
            return true;
        }
    }
    if (source.find('.') != std::string::npos) {
        value.type = kScriptValueFloat;
        value.number = ParseScriptFloat(source);
        return true;
    }
    if (!source.empty() && IsDigit(source[0])) {
        value.type = kScriptValueInteger;
        value.integer = ParseScriptInteger(source);
        return true;
    }
    return false;
}

bool CBrisvaneScript::CompileFromFile(const char* path)
{
    ProfileFile file;
    if (!path || !file.Load(path))
        return false;
    for (const std::string& section : file.SectionNames()) {
        // Sections with another prefix are passed over, not refused, so the file may hold other
        // settings.
        if (section.size() < kActionPrefix.size() || !EqualsNoCase(section.substr(0, kActionPrefix.size()), kActionPrefix))
            continue;
        ScriptAction& action = m_actions.emplace_back();
        // "Action.Install" gives the name "Install", cut at the name limit. The reference stays
        // valid because nothing else is added to m_actions in this pass of the loop.
        action.name = section.substr(kActionPrefix.size(), kScriptActionNameMax);
        // An extraction needs no host or function, since Run carries it out itself.
        const bool extract = EqualsNoCase(action.name, kExtract);
        if (!extract) {
            action.host = file.GetString(section, "host", kScriptHostMax);
            action.function = file.GetString(section, "function", kScriptFunctionMax);
            if (action.host.empty() || action.function.empty())
                return false;
        }
        // Parameters count up from Parameter0, and the first empty one ends the list: with 0, 1
        // and 3 given, only two are taken.
        for (int index = 0;; ++index) {
            const std::string source = file.GetString(section, "Parameter" + std::to_string(index), kScriptValueMax);
            if (source.empty())
                break;
            ScriptValue value;
            if (!ParseScriptValue(source, value) || (extract && value.type != kScriptValueText))
                return false;
            action.parameters.push_back(std::move(value));
        }
        if (extract && action.parameters.size() != 2)
            return false;
    }
    return true;
}

// Load reads these tokens in the same order, so a change to one needs the same change in the
// other. Payload and package file values write only their type, as their content comes from the
// context at run time.
bool CBrisvaneScript::Save(std::ostream& out)
{
    WriteScriptToken(out, "1");
    WriteScriptToken(out, std::to_string(m_actions.size()));
    for (const ScriptAction& action : m_actions) {
        WriteScriptToken(out, "1");
        WriteScriptToken(out, action.name);
        WriteScriptToken(out, action.host);
        WriteScriptToken(out, action.function);
        WriteScriptToken(out, std::to_string(action.parameters.size()));
        for (const ScriptValue& value : action.parameters) {
            WriteScriptToken(out, "1");
            WriteScriptToken(out, std::to_string(value.type));
            if (value.type == kScriptValueInteger)
                WriteScriptToken(out, std::to_string(value.integer));
            else if (value.type == kScriptValueText)
                WriteScriptToken(out, value.text);
            else if (value.type == kScriptValueFloat)
                WriteScriptToken(out, FormatScriptFloat(value.number));
        }
    }
    return true;
}

bool CBrisvaneScript::Load(std::istream& in)
{
    std::size_t actionCount = 0;
    if (!ReadVersion(in) || !ReadCount(in, actionCount))
        return false;
    // Actions collect here first, so a stream that fails halfway leaves m_actions as it was.
    std::vector<ScriptAction> loaded;
    for (std::size_t a = 0; a < actionCount; ++a) {
        ScriptAction action;
        std::size_t parameterCount = 0;
        if (!ReadVersion(in) || !ReadScriptToken(in, action.name, kScriptActionNameMax)
            || !ReadScriptToken(in, action.host, kScriptHostMax) || !ReadScriptToken(in, action.function, kScriptFunctionMax)
            || !ReadCount(in, parameterCount))
            return false;
        for (std::size_t p = 0; p < parameterCount; ++p) {
            ScriptValue value;
            std::string token;
            if (!ReadVersion(in) || !ReadScriptToken(in, token, 1))
                return false;
            // The type is read as one character, '3' giving 3, so type numbers must stay single
            // digits for Load to read what Save wrote.
            value.type = token[0] - '0';
            switch (value.type) {
            case kScriptValueInteger:
            case kScriptValueFloat:
                if (!ReadScriptToken(in, token, 64))
                    return false;
                if (value.type == kScriptValueInteger)
                    value.integer = ParseScriptInteger(token);
                else
                    value.number = ParseScriptFloat(token);
                break;
            case kScriptValueText:
                // The compiler's limit is not the reader's: a text of any
                // length the stream holds loads.
                if (!ReadScriptToken(in, value.text, std::string::npos))
                    return false;
                break;
            case kScriptValuePayloadData:
            case kScriptValuePayloadLength:
            case kScriptValuePayloadType:
            case kScriptValuePackageFile:
                break;
            default:
                return false;
            }
            action.parameters.push_back(std::move(value));
        }
        loaded.push_back(std::move(action));
    }
    // Adds behind the actions already held; it does not replace them.
    m_actions.insert(m_actions.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
    return true;
}

// The first match wins when names repeat, and a null name counts as empty. The pointer is into
// m_actions, so it holds only until the next compile or load.
const ScriptAction* CBrisvaneScript::FindAction(const char* name) const
{
    const std::string_view wanted = name ? name : "";
    for (const ScriptAction& action : m_actions)
        if (EqualsNoCase(action.name, wanted))
            return &action;
    return nullptr;
}

bool CBrisvaneScript::HasAction(const char* name)
{
    return FindAction(name) != nullptr;
}

// Gives 0 once the extraction succeeded or the host function was called, -2 when no action has the
// name, and -1 for a missing context or any other refusal. The out value is only ever set to 0.
int CBrisvaneScript::Run(PackageRunContext* context, int* out)
{
    if (out)
        *out = 0;
    if (!context)
        return -1;
    const ScriptAction* action = FindAction(context->actionName);
    if (!action)
        return -2;
    const bool extract = EqualsNoCase(action->name, kExtract);
    // Inside an extraction "$HOSTDIR$" is the package folder, the only place
    // a package may write; elsewhere it is the program's folder.
    const std::string packageFolder = PackageFolder(context->clientId).string();
    const std::string hostDir = extract ? packageFolder : ProgramFolder();

    // The arguments point into these copies: room for all of them up front,
    // so that none moves while the array is built.
    std::vector<std::string> texts;
    texts.reserve(action->parameters.size());
    std::vector<ScriptArg> args;
    for (const ScriptValue& value : action->parameters) {
        // Integer 0 is the starting point, so the integer, length and type cases fill in only the
        // value.
        ScriptArg arg{kScriptArgInteger, 0};
        switch (value.type) {
        case kScriptValueInteger:
            // Passing through 32 unsigned bits keeps a negative number from filling a wider field:
            // -1 arrives as 4294967295.
            arg.value = static_cast<std::uint32_t>(value.integer);
            break;
        case kScriptValueText:
        case kScriptValuePackageFile:
            // Each parameter adds at most one text, so the room reserved above is enough and
            // earlier c_str pointers stay valid.
            texts.push_back(Substitute(value.type == kScriptValueText ? value.text : std::string(context->packageFile),
                                       context->clientId, hostDir));
            arg = {kScriptArgText, reinterpret_cast<std::uintptr_t>(texts.back().c_str())};
            break;
        case kScriptValueFloat:
            // The bits are handed over, not a rounded number: 1.0 arrives as 0x3F800000.
            arg = {kScriptArgFloatBits, std::bit_cast<std::uint32_t>(value.number)};
            break;
        case kScriptValuePayloadData:
            // Only the address is passed, so the payload must stay in place until the call is
            // over.
            arg = {kScriptArgData, reinterpret_cast<std::uintptr_t>(context->payloadData)};
            break;
        case kScriptValuePayloadLength:
            arg.value = context->payloadLength;
            break;
        case kScriptValuePayloadType:
            arg.value = context->payloadType;
            break;
        }
        args.push_back(arg);
    }

    if (extract) {
        // Load does not check an extraction's parameters as CompileFromFile does, so the count is
        // checked again before both texts are used.
        if (texts.size() != 2)
            return -1;
        return ExtractPayload(packageFolder, texts[0], texts[1], context->payloadData, context->payloadLength) ? 0 : -1;
    }
    if (action->host != "$") {
        PPL_LogPrint(2, "Package action %s: host module %s refused, only the program's own host runs",
                     action->name.c_str(), action->host.c_str());
        return -1;
    }
    const HostFunction function = FindHostFunction(action->function);
    if (!function)
        return -1;
    // The text pointers die with this call, so a host function that needs a text later has to copy
    // it.
    function(context->clientId, static_cast<int>(args.size()), args.data());
    return 0;
}
