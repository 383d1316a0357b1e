/*
 * Builds JSON specs and runs a Python script on them through the shell to write test packages and
 * token streams. A spec goes to a temporary file named after the output, the script reads it, and
 * the file is removed whether or not the run succeeded. One package, a list of packages and a
 * token stream all take this path; the INI route passes its two paths on the command line and
 * needs no spec.
 */
#include "tests/support/PackageWriter.h"

#include "tests/support/BuildPaths.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tulk::test {
namespace {

std::string Quoted(const std::filesystem::path& path)
{
    return std::string(1, '\'').append(path.string()).append(1, '\'');
}

std::string SpecText(const std::filesystem::path& out, const std::string& members)
{
    return "{\"out\": " + JsonString(out.string()) + (members.empty() ? "" : ", ") + members + "}";
}

bool RunSpecText(const std::filesystem::path& spec, const std::string& text)
{
    {
        // The inner scope closes the stream, so the whole text is written before the script opens
        // the file.
        std::ofstream file(spec);
        file << text;
    }
    const std::string command = "python3 " + Quoted(BuildPath("PACKAGE_WRITER")) + " " + Quoted(spec);
    const bool ok = std::system(command.c_str()) == 0;
    std::filesystem::remove(spec);
    return ok;
}

bool RunSpec(const std::filesystem::path& out, const std::string& members)
{
    return RunSpecText(out.string() + ".json", SpecText(out, members));
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool WritePackage(const std::filesystem::path& out, const std::string& members)
{
    return RunSpec(out, members);
}

bool WritePackages(const std::vector<std::pair<std::filesystem::path, std::string>>& packages)
{
    if (packages.empty())
        return true;
    std::string text = "[";
    // The text is longer than 1 only after a first spec follows the bracket, so no comma leads the
    // list.
    for (const auto& [out, members] : packages)
        text += (text.size() > 1 ? ", " : "") + SpecText(out, members);
    return RunSpecText(packages.front().first.string() + ".list.json", text + "]");
}

bool WriteScriptTokens(const std::filesystem::path& out, const std::string& ini)
{
    return RunSpec(out, "\"tokens_only\": true, \"script\": " + JsonString(ini));
}

bool WritePackageFromIni(const std::filesystem::path& ini, const std::filesystem::path& out)
{
    const std::string command = "python3 " + Quoted(BuildPath("PACKAGE_WRITER")) + " --ini " + Quoted(ini) + " " + Quoted(out);
    return std::system(command.c_str()) == 0;
}

} // namespace tulk::test
