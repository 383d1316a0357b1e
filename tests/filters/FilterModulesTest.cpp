/*
 * Registers each filter module from a separate process, then checks in this one that the filter
 * can be created and that its registry entry carries the expected name, merit and pin count. The
 * registry is reset around each registration, so one module's state does not carry into the next
 * lookup unnoticed.
 */
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/SystemClasses.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

// Each module registered as an installer does (tulkregsvr, a process of its
// own, into the test home's registry) is found by class id, with the
// filter's name, merit and pins for the graph builder.
TEST(FilterModulesTest, RegisteredModulesAreCreatedByClassId)
{
    tulk::test::TempHome home;
    struct Case {
        const char* module;
        CLSID clsid;
        std::u16string name;
        DWORD merit;
        std::size_t pins;
    };
    const Case cases[] = {
        {"Sonoforge.so", CLSID_Mp3EncoderFilter, u"QORV Audio Encoder", 0x200000, 2},
        {"Spindle.so", CLSID_Mp3SourceFilter, u"QORV MP3 Source Filter", 0x200000, 1},
        {"Cinebridge.so", CLSID_QuickTimeSourceFilter, u"QORV QuickTime Source Filter", 0x600000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        RegistryReset();
        ASSERT_TRUE(tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), std::string(tulk::test::BuildPath("FILTER_MODULES")) + "/" + c.module));
        // The entries were written by another process, so this one starts its lookups from a reset
        // registry state.
        RegistryReset();
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(CoCreateMediaInstance(c.clsid, nullptr, CLSCTX_ALL, IID_IBaseFilter, filter.OutVoid()), S_OK);
        CLSID created{};
        // Asks the object itself for its class, which a module that answers with the wrong filter
        // would fail.
        ASSERT_EQ(filter->GetClassID(&created), S_OK);
        EXPECT_EQ(created, c.clsid);
        const auto registered = ReadRegisteredFilters();
        const auto entry = std::find_if(registered.begin(), registered.end(),
                                        [&](const RegisteredFilter& f) { return f.clsid == c.clsid; });
        // A fatal check, because the lines below read through the iterator and the end must not be
        // dereferenced.
        ASSERT_NE(entry, registered.end());
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->merit, c.merit);
        EXPECT_EQ(entry->pins.size(), c.pins);
    }
    RegistryReset();
}
