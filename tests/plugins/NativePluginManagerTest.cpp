/*
 * Runs the plug-in manager against small test modules, from loading to unloading. A request goes
 * out as a notification record, which the manager checks and completes before the plug-in sees it;
 * results come back in the same record. Requests in the other direction enter through the static
 * RequestHandler, which finds its manager by the record's host field. Handles are 4097 plus the
 * position in the list, so they shift when an earlier plug-in is unloaded. The last test takes a
 * plug-in's settings through the option store and back.
 */
#include "core/settings/LiveOption.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/PluginHeap.h"
#include "media/plugins/PluginManager.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

namespace {

// The kind picks the module: Module(1) ends in /TestNative1.so. Kind 2 fails the code probe and
// kind 3 throws when asked for its name.
std::string Module(int kind)
{
    return std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestNative" + std::to_string(kind) + ".so";
}

// The application's side of the requests: a picture of 6 x 4 in memory.
const std::uint8_t kPicture[] = {'T', 'N', 'P', 6, 4};

// The size reported, 5 bytes, is also what a read copies to the address in param1, and param3
// returns that count. Heap codes have no case here and would get PS_UnknownCode.
std::int32_t AppCallback(PluginNotification* record)
{
    switch (record->code) {
    case PC_IsSupported:
        record->param2 = 1;
        return PS_Ok;
    case PC_GetDataSize:
        record->param1 = sizeof kPicture;
        return PS_Ok;
    case PC_ReadData:
        std::memcpy(reinterpret_cast<void*>(record->param1), kPicture, sizeof kPicture);
        record->param3 = sizeof kPicture;
        return PS_Ok;
    default:
        return PS_UnknownCode;
    }
}

// Leaves the host and the plug-in id of the record to the manager. The record is copied out
// whatever the status, so a caller checks the status before using its fields.
std::int32_t Send(PluginManager& manager, std::uint32_t code, std::uint32_t handle, std::uint32_t session = 0,
                  std::uintptr_t param1 = 0, PluginNotification* out = nullptr)
{
    PluginNotification record;
    record.code = code;
    record.param1 = param1;
    const std::int32_t status = manager.SendPluginNotification(&record, handle, session);
    if (out)
        *out = record;
    return status;
}

// An answer of 1 means only that the extension was accepted, not that a plug-in was loaded: three
// paths get 1, yet one plug-in is counted.
TEST(NativePlugins, LoadChecksTheExtensionAndTheCodeProbe)
{
    PluginManager manager;
    struct Case {
        std::string path;
        int answer;
    };
    // Cutting the last letter of ".so" leaves ".s", and adding a dot leaves an empty extension;
    // both are turned away with 0.
    const Case cases[] = {
        {Module(1).substr(0, Module(1).size() - 1), 0}, // ".s"
        {Module(1) + ".", 0},                          // a bare dot
        {"/no/such/Plugin.SO", 1},                     // upper case passes; the load fails quietly
        {Module(2), 1},                                // fails the code probe
        {Module(1), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.Load(c.path), c.answer) << c.path;
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_EQ(manager.GetHandle(0), 4097u);
    // Position 1 is past the only plug-in; 0 is the answer for no handle.
    EXPECT_EQ(manager.GetHandle(1), 0u);
    EXPECT_TRUE(manager.IsActive(4097));
}

TEST(NativePlugins, RecordChecksComeBeforeThePlugin)
{
    PluginManager manager;
    ASSERT_EQ(manager.Load(Module(1)), 1);
    EXPECT_EQ(manager.SendPluginNotification(nullptr, 4097, 0), PS_NullRecord);
    EXPECT_EQ(Send(manager, PC_GetName, 0), PS_BadPluginId);
    EXPECT_EQ(Send(manager, PC_GetName, 4098), PS_BadPluginId);
    // A request to create a session must not name one already, so 5 is refused although the
    // plug-in itself is valid.
    EXPECT_EQ(Send(manager, PC_CreateSession, 4097, 5), PS_BadSession);
    PluginNotification record;
    ASSERT_EQ(Send(manager, PC_GetName, 4097, 0, 0, &record), PS_Ok);
    // The name comes back as the address of a zero-terminated UTF-16 string in param1.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.param1)), u"Test native");
    // Send left these two fields unset, so the values show that the manager filled them in.
    EXPECT_EQ(record.pluginId, 4097u);
    EXPECT_EQ(record.host, reinterpret_cast<std::uintptr_t>(&manager));
    EXPECT_EQ(manager.FindPluginByExtension(std::string("tnp")), 4097u);
    EXPECT_EQ(manager.FindPluginByExtension(std::string("jpg")), 0u);
    // An empty extension matches nothing and gets 0, the same as an unknown one.
    EXPECT_EQ(manager.FindPluginByExtension(std::string()), 0u);
}

TEST(NativePlugins, HeapRequestsAndUnloadingFreeTheHeap)
{
    // The count covers the blocks of all heaps in the process, so the test compares against this
    // start value rather than 0.
    const std::size_t before = PluginHeap::LiveBlocks();
    {
        PluginManager manager;
        ASSERT_EQ(manager.Load(Module(1)), 1);
        ASSERT_EQ(manager.Load(Module(4)), 1);
        ASSERT_TRUE(manager.SetAppCallback(&AppCallback));

        PluginNotification request;
        request.host = reinterpret_cast<std::uintptr_t>(&manager);
        request.pluginId = 4097;
        request.code = PC_Alloc;
        request.param1 = 0;
        // A marker: an allocation of 0 bytes succeeds but must replace the 99 with a null address.
        request.param2 = 99;
        // AppCallback would answer PS_UnknownCode to this code, so PS_Ok shows that the manager
        // serves heap requests itself.
        EXPECT_EQ(PluginManager::RequestHandler(&request), PS_Ok);
        EXPECT_EQ(request.param2, 0u);
        request.code = PC_Free;
        request.param1 = 0;
        // A null address is a bad parameter, while an address the heap never gave out, as below,
        // is a failed free.
        EXPECT_EQ(PluginManager::RequestHandler(&request), PS_BadParameter);
        int foreign = 0;
        request.param1 = reinterpret_cast<std::uintptr_t>(&foreign);
        EXPECT_EQ(PluginManager::RequestHandler(&request), PS_FreeFailed);
        request.host = 0;
        // Without a host the static handler has no manager to turn to, so this is reported in
        // place of the failed free.
        EXPECT_EQ(PluginManager::RequestHandler(&request), PS_NoHost);

        // A session of each plug-in leaves a block behind in its heap.
        PluginNotification created;
        ASSERT_EQ(Send(manager, PC_CreateSession, 4097, 0, 0, &created), PS_Ok);
        EXPECT_EQ(created.sessionId, 65536u);
        // Reuses the record, so from here it holds the session of the second plug-in, which is
        // closed further down.
        ASSERT_EQ(Send(manager, PC_CreateSession, 4098, 0, 0, &created), PS_Ok);
        EXPECT_EQ(PluginHeap::LiveBlocks(), before + 2);

        // Handles are positions: after the first goes, the second is 4097.
        ASSERT_EQ(manager.Unload(4097), PS_Ok);
        // Unloading takes the first plug-in's heap with it, including the block its session left:
        // one of the two extra blocks remains.
        EXPECT_EQ(PluginHeap::LiveBlocks(), before + 1);
        EXPECT_EQ(manager.GetCount(), 1u);
        EXPECT_EQ(manager.GetHandle(0), 4097u);
        // The session was opened under handle 4098 and is closed under 4097: its id stays valid
        // when the handle shifts.
        EXPECT_EQ(Send(manager, PC_CloseSession, 4097, created.sessionId), PS_Ok);
        // One plug-in is left, so 4098 is no longer a position in the list.
        EXPECT_EQ(manager.Unload(4098), PS_BadPluginId);
    }
    // Checked outside the scope, because the manager's destruction is what releases the second
    // plug-in's remaining block.
    EXPECT_EQ(PluginHeap::LiveBlocks(), before);
}

// The throwing module is loaded first and gets 4097; the sound one at 4098 shows that the others
// go on working.
TEST(NativePlugins, AThrowingPluginAnswersTenTurnsInactiveAndFreesTheLock)
{
    PluginManager manager;
    ASSERT_EQ(manager.Load(Module(3)), 1);
    ASSERT_EQ(manager.Load(Module(1)), 1);
    EXPECT_EQ(Send(manager, PC_GetName, 4097), PS_Exception);
    EXPECT_FALSE(manager.IsActive(4097));
    // No session was ever created, yet the answer is about the inactive plug-in, not about a bad
    // session.
    EXPECT_EQ(Send(manager, PC_StepDecode, 4097, 65536), PS_PluginInactive);
    // Session-less codes still reach it.
    EXPECT_EQ(Send(manager, PC_GetTitle, 4097), PS_Ok);
    // Another thread gets through the plug-in lock.
    auto other = std::async(std::launch::async, [&] { return Send(manager, PC_GetTitle, 4098); });
    // The request has to come from another thread, since a recursive lock would let its own owner
    // in again. The wait is bounded so that a lock still held shows up as a failure here.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(other.get(), PS_Ok);
    // An inactive plug-in keeps its handle and can still be killed.
    EXPECT_EQ(manager.Kill(4097), PS_Ok);
    EXPECT_EQ(manager.Kill(4200), PS_BadPluginId);
}

TEST(NativePlugins, SettingsRoundTripThroughTheOptionStore)
{
    tulk::test::TempHome home;
    // Reset before and after, so that settings from elsewhere do not reach this test and its own
    // do not outlast it. The inner scope ends the store and the manager before the second reset.
    platform::RegistryReset();
    {
        CLiveOption options;
        ASSERT_TRUE(options.Open("Software\\Project Tulk\\Test", nullptr));
        PluginManager manager;
        ASSERT_EQ(manager.Load(Module(1)), 1);
        std::string title;
        // Succeeds although nothing has been stored yet, and returns the title that serves as the
        // key in the store.
        ASSERT_TRUE(SendStoredPluginSettings(manager, 4097, options, &title));
        EXPECT_EQ(title, "Test native v1.0");
        EXPECT_TRUE(options.IsRegistered(title));
        ASSERT_TRUE(ShowPluginSettings(manager, 4097, options, 0));
        std::uint8_t stored = 0;
        // GetBinary answers the number of bytes read, so 1 means that the settings window left its
        // byte in the store.
        ASSERT_EQ(options.GetBinary(title, &stored, 1), 1);
        const std::uint8_t first = stored;
        // The stored byte goes back to the plug-in before its window opens again.
        ASSERT_TRUE(ShowPluginSettings(manager, 4097, options, 0));
        ASSERT_EQ(options.GetBinary(title, &stored, 1), 1);
        // The test plug-in adds one to its byte when its window opens: if the first showing stored
        // 3, the second must store 4.
        EXPECT_EQ(stored, first + 1);
    }
    platform::RegistryReset();
}

} // namespace
