#include "app/packages/HostFunctions.h"
#include "core/runtime/CurrentInstance.h"
#include "tests/app/FakeFrameServices.h"
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The program's defined dynamic symbols, as nm lists them.
std::set<std::string> DynamicSymbols(const std::string& program)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + program + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return names;
    std::array<char, 4096> line {};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
        std::string text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const auto space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    return names;
}

TEST(HistoryExports, TheProgramExportsTheFourHistoryEntryPointsByName)
{
    const std::set<std::string> symbols = DynamicSymbols(tulk::test::BuildPath("PROGRAM"));
    ASSERT_FALSE(symbols.empty()) << "nm listed nothing";
    for (const char* name : {"_AlbumHistory", "_ContactHistory", "_ImageHistory", "_InviteHistory"})
        EXPECT_EQ(symbols.count(name), 1u) << name;
}

// A package's action calls the history entry points by name, as the program
// exports them (this test program exports them the same way); they open the
// history windows of the current main window. Other names call nothing.
TEST(HistoryExports, APackageActionCallsThemByName)
{
    FakeFrameServices services;
    const CurrentInstance<IFrameServices>::Scope current(services);
    const TrevantaScriptedPackage::HostFunction call = FindHostFunction("BVAction_Call");
    ASSERT_NE(call, nullptr);
    for (const char* name : {"_InviteHistory", "_AlbumHistory", "_ImageHistory", "_ContactHistory", "abort"}) {
        const TrevantaScriptedPackage::ScriptArg arg {TrevantaScriptedPackage::kScriptArgText,
                                                      reinterpret_cast<std::uintptr_t>(name)};
        (void)call("client", 1, &arg);
    }
    EXPECT_EQ(services.calls, (std::vector<std::string> {"InviteHistory", "AlbumHistory", "FileHistory"}));
}

} // namespace
