/*
 * Registers the modules built with the program in an emptied registry and checks where their
 * classes point. A second registration then runs over entries that were marked, redirected or
 * deleted, to show which modules it touches. The helpers lead from a ProgID to its CLSID, then to
 * the class key or the registered server, and read and write single text values. The marks work
 * because registering a module writes its ThreadingModel anew: a mark that survives means the
 * module was left alone.
 */
#include "media/plugins/ShippedModules.h"
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/GuidText.h"
#include "platform/com/WideText.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Module {
    const char* file;
    const char* progId;
    std::uint32_t context;
};

// Files are relative to the module folder, two of them in a subfolder. The context decides which
// kind of server is looked up: the libraries are in-process servers, while qorvmt is a program of
// its own.
const Module kModules[] = {
    {"Sonoforge.so", "Sonoforge.Mp3Encoder", CLSCTX_INPROC_SERVER},
    {"Spindle.so", "Spindle.Mp3Source", CLSCTX_INPROC_SERVER},
    {"Cinebridge.so", "Cinebridge.QuickTimeSource", CLSCTX_INPROC_SERVER},
    {"Tessera.so", "Tessera.TesseraImpl.1", CLSCTX_INPROC_SERVER},
    {"Zepa/ZepAdec.so", "Zepa.VideoDecoder", CLSCTX_INPROC_SERVER},
    {"Zepa/zepaenc.so", "Zepa.VideoEncoder", CLSCTX_INPROC_SERVER},
    {"qorvmt", "MediaTranscoderServer.MediaTranscoder.1", CLSCTX_LOCAL_SERVER},
};

// The key of the class a ProgID names.
std::string ClassKey(const char* progId)
{
    std::u16string wide;
    CLSID clsid {};
    EXPECT_TRUE(Utf8ToUtf16(progId, wide));
    EXPECT_EQ(CLSIDFromProgID(wide.c_str(), &clsid), S_OK) << progId;
    return std::string(kClassesRoot) + "\\CLSID\\" + GuidToRegistryText(clsid);
}

// Gives an empty string when the ProgID cannot be converted, names no class, or has no server for
// this context.
std::string Server(const char* progId, std::uint32_t context)
{
    std::u16string wide;
    CLSID clsid {};
    std::string server;
    if (!Utf8ToUtf16(progId, wide) || FAILED(CLSIDFromProgID(wide.c_str(), &clsid))
        || !GetRegisteredServer(clsid, context, server))
        return {};
    return server;
}

// A null name sets the key's default value, which is where the server's path is kept. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void SetText(const std::string& subKey, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes its terminating zero, hence the one added.
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

std::string Text(const std::string& subKey, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char text[512] = {};
    // One byte of the zeroed buffer is held back, so the text ends in a zero even if the stored
    // value does not.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const bool read = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
    (void)RegCloseKey(key);
    return read ? std::string(text) : "<none>";
}

class ShippedModulesTest : public ::testing::Test {
protected:
    // Emptied before and after, so no test starts from, or leaves behind, another's registrations.
    void SetUp() override { RegistryReset(); }
    void TearDown() override { RegistryReset(); }

    tulk::test::TempHome m_home;
    const fs::path m_folder = tulk::test::BuildPath("APP_MODULES");
};

} // namespace

TEST_F(ShippedModulesTest, EachModuleIsRegisteredOnceAndAgainOnlyWhenItsRegistrationIsGoneOrElsewhere)
{
    ASSERT_TRUE(RegisterShippedModules(m_folder.string()));
    // Compares the files themselves, so two spellings of the same path count as equal.
    for (const Module& module : kModules)
        EXPECT_TRUE(fs::equivalent(Server(module.progId, module.context), m_folder / module.file)) << module.file;
    const std::string plugin = std::string(kPluginsKey) + "\\Tessera.TesseraImpl.1";
    EXPECT_NE(Text(plugin, "Description"), "<none>");

    // Marks a registration would overwrite: only the modules whose
    // registration is wrong are registered again.
    for (const char* progId : {"Spindle.Mp3Source", "Cinebridge.QuickTimeSource", "Tessera.TesseraImpl.1"})
        SetText(ClassKey(progId) + "\\InprocServer32", "ThreadingModel", "Marked");
    SetText(ClassKey("Cinebridge.QuickTimeSource") + "\\InprocServer32", nullptr, "/elsewhere/Cinebridge.so");
    SetText(ClassKey("MediaTranscoderServer.MediaTranscoder.1") + "\\LocalServer32", nullptr, "/elsewhere/qorvmt");
    // Tessera's server path is still right; the missing plugin key alone must cause its new
    // registration.
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, plugin.c_str()), ERROR_SUCCESS);

    ASSERT_TRUE(RegisterShippedModules(m_folder.string()));
    for (const Module& module : kModules)
        EXPECT_TRUE(fs::equivalent(Server(module.progId, module.context), m_folder / module.file)) << module.file;
    EXPECT_NE(Text(plugin, "Description"), "<none>");
    // Spindle was only marked, so its mark stays. Cinebridge had a wrong path and Tessera no
    // plugin key, so both were registered again and lost theirs.
    EXPECT_EQ(Text(ClassKey("Spindle.Mp3Source") + "\\InprocServer32", "ThreadingModel"), "Marked");
    EXPECT_NE(Text(ClassKey("Cinebridge.QuickTimeSource") + "\\InprocServer32", "ThreadingModel"), "Marked");
    EXPECT_NE(Text(ClassKey("Tessera.TesseraImpl.1") + "\\InprocServer32", "ThreadingModel"), "Marked");

    // Modules that are not where the program is cannot be registered.
    EXPECT_FALSE(RegisterShippedModules((m_home.path() / "no-program").string()));
    // The refused folder has not disturbed the earlier registration.
    EXPECT_TRUE(fs::equivalent(Server("Spindle.Mp3Source", CLSCTX_INPROC_SERVER), m_folder / "Spindle.so"));
}
