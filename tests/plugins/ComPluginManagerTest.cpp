/*
 * Checks loading COM plug-ins listed in the registry, choosing one by file extension and sharing
 * instances inside a caching window. The suite registers its modules once; a test then calls
 * LoadAll on a manager of its own or on the process-wide one that GetComPluginManager returns. The
 * process-wide one is needed where LoadedPluginTypes, PluginFileBatch or the media file functions
 * are tested, since these take no manager argument. BeginCaching and EndCaching bracket a window
 * in which one path yields one instance.
 */
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "media/plugins/MediaFileInfo.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Registers the four test plug-ins with the registration program, as an
// installer would, into a registry of the suite's own.
class ComPlugins : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The home comes first and goes last, so that both registry resets happen while it exists.
        s_home = std::make_unique<tulk::test::TempHome>();
        RegistryReset();
        for (int kind = 1; kind <= 4; ++kind) {
            const std::string module = std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestComPlugin" + std::to_string(kind) + ".so";
            ASSERT_TRUE(tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), module)) << module;
        }
    }
    static void TearDownTestSuite()
    {
        DestroyComPluginManager();
        RegistryReset();
        s_home.reset();
    }
    // The process-wide manager outlives a test body, so it is destroyed here to keep its loaded
    // plug-ins from reaching the next test.
    void TearDown() override { DestroyComPluginManager(); }

    // Gives an empty string when the interface is missing or the call fails, so a comparison with
    // a real name fails instead of crashing.
    static std::u16string NameOf(IUnknown* plugin)
    {
        ComPtr<IPluginInfo> info;
        BSTR name = nullptr;
        if (FAILED(plugin->QueryInterface(IID_IPluginInfo, info.OutVoid())) || FAILED(info->GetName(&name)))
            return {};
        // A null BSTR is a valid empty string in COM, but a u16string cannot be built from a null
        // pointer. The text is copied because the caller has to free the BSTR.
        std::u16string result = name ? name : u"";
        SysFreeString(name);
        return result;
    }
    static std::u16string InstanceIdOf(IUnknown* plugin)
    {
        ComPtr<IPlugin> instance;
        BSTR id = nullptr;
        if (FAILED(plugin->QueryInterface(IID_IPlugin, instance.OutVoid())) || FAILED(instance->GetInstanceID(&id)))
            return {};
        std::u16string result = id ? id : u"";
        SysFreeString(id);
        return result;
    }
    // Names come back in index order, which lets the tests check load order as well as content.
    static std::vector<std::u16string> Loaded(ComPluginManager& manager)
    {
        unsigned count = 0;
        EXPECT_EQ(manager.GetPluginCount(&count), S_OK);
        std::vector<std::u16string> names;
        for (unsigned i = 0; i < count; ++i) {
            ComPtr<IUnknown> plugin;
            EXPECT_EQ(manager.GetPluginAt(i, plugin.Out()), S_OK);
            names.push_back(NameOf(plugin.Get()));
        }
        return names;
    }

    static std::unique_ptr<tulk::test::TempHome> s_home;
};

std::unique_ptr<tulk::test::TempHome> ComPlugins::s_home;

TEST_F(ComPlugins, ProgIdResolvesAndUnknownClassesFail)
{
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"Tulk.TestAlpha", &clsid), S_OK);
    ComPtr<IPlugin> plugin;
    // Goes straight through COM without a manager, which shows that the registration itself works.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPlugin, plugin.OutVoid()), S_OK);
    EXPECT_EQ(NameOf(plugin.Get()), u"Tulk.TestAlpha");
    EXPECT_EQ(CLSIDFromProgID(u"Tulk.Nobody", &clsid), CO_E_CLASSSTRING);
    const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IPlugin, plugin.OutVoid()), REGDB_E_CLASSNOTREG);
}

TEST_F(ComPlugins, LoadsCompletePluginsAndSkipsTheRestWithoutTrace)
{
    // A listed ProgID that names no class, sorted before every other.
    const std::string unknown = std::string(kPluginsKey) + "\\Tulk.TestAardvark";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, unknown.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ComPluginManager manager;
    ASSERT_EQ(manager.LoadAll(kPluginsKey), S_OK);
    // Aardvark cannot be made, Charlie lacks an interface and Delta fails
    // Initialize: none is kept, and the ones after them are still tried.
    EXPECT_EQ(Loaded(manager), (std::vector<std::u16string>{u"Tulk.TestAlpha", u"Tulk.TestBravo"}));
    // The registry is shared by the whole suite, so the extra key has to go before another test
    // loads.
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, unknown.c_str()), ERROR_SUCCESS);
    // A key that cannot be opened fails the load, and the plug-ins of the earlier successful load
    // are gone too.
    EXPECT_EQ(manager.LoadAll("SOFTWARE\\No such key"), E_FAIL);
    EXPECT_TRUE(Loaded(manager).empty());
}

TEST_F(ComPlugins, ANameThatDoesNotFitEndsTheEnumeration)
{
    // 257 bytes of UTF-8 (134 UTF-16 units), sorted between Alpha and Bravo.
    std::string longName = "Tulk.TestAm";
    // The 11 ASCII characters take 11 bytes and each of the 123 letters added takes two: 11 + 246
    // = 257 bytes, but 11 + 123 = 134 UTF-16 units. The length therefore differs clearly with the
    // unit it is counted in.
    for (int i = 0; i < 123; ++i)
        longName += "\xC3\xA9";
    const std::string path = std::string(kPluginsKey) + "\\" + longName;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ComPluginManager manager;
    // Unlike the unknown ProgID in the test above, this entry ends the walk: Alpha, already
    // loaded, is kept and the call succeeds, but Bravo is never reached.
    EXPECT_EQ(manager.LoadAll(kPluginsKey), S_OK);
    EXPECT_EQ(Loaded(manager), (std::vector<std::u16string>{u"Tulk.TestAlpha"}));
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
}

TEST_F(ComPlugins, NothingLoadedAnswersNo)
{
    ComPluginManager manager;
    ComPtr<IUnknown> plugin;
    ComPtr<IUnknown> destination;
    // Destinations can be made with no plug-in loaded, so the failure of CreatePluginForTarget
    // below comes from the missing plug-in.
    ASSERT_EQ(manager.CreateRgbaDestination(0, 0, destination.Out()), S_OK);
    EXPECT_EQ(manager.FindPluginForFile(u"a.tulkpic", plugin.Out()), E_FAIL);
    EXPECT_EQ(manager.CreatePluginForFile(u"a.tulkpic", plugin.Out()), E_FAIL);
    EXPECT_EQ(manager.CreatePluginForTarget(u"a.tulkpic", destination.Get(), plugin.Out()), E_FAIL);
    EXPECT_TRUE(manager.ListExtensions().empty());
}

TEST_F(ComPlugins, ChoosesByProgIdOrderAndMatchesExtensionsIgnoringCase)
{
    ComPluginManager manager;
    ASSERT_EQ(manager.LoadAll(kPluginsKey), S_OK);
    ComPtr<IUnknown> plugin;
    ASSERT_EQ(manager.FindPluginForFile(u"/x/clip.tulkpic", plugin.Out()), S_OK);
    // Alpha sorts before Bravo among the loaded plug-ins.
    EXPECT_EQ(NameOf(plugin.Get()), u"Tulk.TestAlpha");
    EXPECT_EQ(manager.FindPluginForFile(u"/x/clip.mp3", plugin.Out()), E_FAIL);

    // A per-use instance for a picture destination renders into it.
    ComPtr<IUnknown> destination;
    ASSERT_EQ(manager.CreateRgbaDestination(0, 0, destination.Out()), S_OK);
    ASSERT_EQ(manager.CreatePluginForTarget(u"/x/clip.tulkpic", destination.Get(), plugin.Out()), S_OK);
    EXPECT_EQ(NameOf(plugin.Get()), u"Tulk.TestAlpha");
    ComPtr<IDataTransform> transform;
    ComPtr<IRgbaDestination> rgba;
    ASSERT_EQ(plugin.As(IID_IDataTransform, transform), S_OK);
    ASSERT_EQ(destination.As(IID_IRgbaDestination, rgba), S_OK);
    // The instance made for this destination is asked to draw without being given a path here; it
    // was named when the instance was created.
    ASSERT_EQ(transform->TransformFile(nullptr, rgba.Get(), nullptr), S_OK);
    ULONG high = 0, size = 0;
    ASSERT_EQ(rgba->GetSize(&high, &size), S_OK);
    EXPECT_EQ(size, 24u);
}

TEST_F(ComPlugins, CachingWindowsShareInstancesPerPath)
{
    ComPluginManager manager;
    ASSERT_EQ(manager.LoadAll(kPluginsKey), S_OK);
    ComPtr<IUnknown> first, second, destination;
    ASSERT_EQ(manager.CreatePluginForFile(u"a.tulkpic", first.Out()), S_OK);
    ASSERT_EQ(manager.CreatePluginForFile(u"a.tulkpic", second.Out()), S_OK);
    // Both references are held during the comparison, so a new object cannot land on a freed
    // address and look equal by chance.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(InstanceIdOf(first.Get()).size(), 32u);
    EXPECT_NE(InstanceIdOf(first.Get()), InstanceIdOf(second.Get()));

    ASSERT_EQ(manager.BeginCaching(), S_OK);
    ASSERT_EQ(manager.CreateRgbaDestination(0, 0, destination.Out()), S_OK);
    ASSERT_EQ(manager.CreatePluginForFile(u"a.tulkpic", first.Out()), S_OK);
    // The window is keyed by path and spans both ways of creating: a request with a destination
    // gets the instance made for the plain file request.
    ASSERT_EQ(manager.CreatePluginForTarget(u"a.tulkpic", destination.Get(), second.Out()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    ASSERT_EQ(manager.CreatePluginForFile(u"b.tulkpic", second.Out()), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    ASSERT_EQ(manager.EndCaching(), S_OK);
    // An unmatched EndCaching keeps the depth at 0; the cache is empty.
    ASSERT_EQ(manager.EndCaching(), S_OK);
    ASSERT_EQ(manager.CreatePluginForFile(u"a.tulkpic", second.Out()), S_OK);
    // The old instance is still held, so a different pointer proves that a new one was made once
    // the window had closed.
    EXPECT_NE(first.Get(), second.Get());
}

// The program reads the extensions the loaded plug-ins list once, when it
// loads them, and every listing asks those lists, ignoring case.
TEST_F(ComPlugins, TheLoadedPluginsExtensionsAreReadOnceAndMatchedIgnoringCase)
{
    ComPluginManager* const manager = GetComPluginManager();
    ASSERT_NE(manager, nullptr);
    LoadedPluginTypes& types = GetLoadedPluginTypes();
    // Read with nothing loaded, which also replaces lists that an earlier test may have left in
    // this shared object.
    types.Refresh();
    EXPECT_FALSE(types.IsComPluginExtension("tulkpic")) << "nothing loaded";

    ASSERT_EQ(manager->LoadAll(kPluginsKey), S_OK);
    const std::vector<std::string> listed = manager->ListExtensions();
    // The manager lists extensions in upper case; the type lists then accept either case.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "TULKPIC"), listed.end());
    types.Refresh();
    EXPECT_TRUE(types.IsComPluginExtension("TULKPIC"));
    EXPECT_TRUE(types.IsComPluginExtension("tulkpic"));
    EXPECT_FALSE(types.IsComPluginExtension("mp3"));

    // Unloaded, the lists answer as read until the program forgets them.
    ASSERT_EQ(manager->UnloadAll(), S_OK);
    EXPECT_TRUE(manager->ListExtensions().empty());
    // The lists are a copy taken at Refresh, so unloading does not change them until Clear or
    // another Refresh.
    EXPECT_TRUE(types.IsComPluginExtension("tulkpic"));
    types.Clear();
    EXPECT_FALSE(types.IsComPluginExtension("tulkpic"));
}

// The scan's batches open the window through the program's plug-in types.
TEST_F(ComPlugins, AFileBatchKeepsEachFilesInstanceUntilItEnds)
{
    ComPluginManager* const manager = GetComPluginManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->LoadAll(kPluginsKey), S_OK);
    ComPtr<IUnknown> first, second;
    {
        // The batch opens the window when it is made and closes it when it is destroyed, so the
        // braces decide how long instances are shared.
        const PluginFileBatch batch(&GetLoadedPluginTypes());
        ASSERT_EQ(manager->CreatePluginForFile(u"a.tulkpic", first.Out()), S_OK);
        ASSERT_EQ(manager->CreatePluginForFile(u"a.tulkpic", second.Out()), S_OK);
        EXPECT_EQ(first.Get(), second.Get());
    }
    ASSERT_EQ(manager->CreatePluginForFile(u"a.tulkpic", second.Out()), S_OK);
    EXPECT_NE(first.Get(), second.Get()) << "the batch's end closed the window";
}

TEST_F(ComPlugins, MediaFileInfoReadsEachKeyAfresh)
{
    ASSERT_EQ(GetComPluginManager()->LoadAll(kPluginsKey), S_OK);
    MediaFileInfo none;
    // The return value tells three cases apart: 0 for a path no plug-in takes, -1 for an empty
    // path and 1 for a file that was read.
    EXPECT_EQ(GetMediaFileInfo("/x/song.mp3", &none), 0);
    EXPECT_EQ(none.GetTypeCode(), "0000");
    EXPECT_EQ(GetMediaFileInfo("", &none), -1);

    // The bag has no "BITRATE": the field stays 0 and does not take the duration.
    MediaFileInfo info;
    ASSERT_EQ(GetMediaFileInfo("/x/clip.tulkpic", &info), 1);
    EXPECT_EQ(info.duration, 61000);
    EXPECT_EQ(info.bitrate, 0);
    EXPECT_EQ(info.GetTypeCode(), "0003");
    EXPECT_EQ(IsMediaFile("/x/clip.tulkpic", 1), 1);
    // A supported extension gives 1 with either second argument; an unsupported one or an empty
    // path gives 0.
    EXPECT_EQ(IsMediaFile("/x/clip.tulkpic", 0), 1);
    EXPECT_EQ(IsMediaFile("/x/clip.mp3", 0), 0);
    EXPECT_EQ(IsMediaFile("", 0), 0);
}

} // namespace
