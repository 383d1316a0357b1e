/*
 * Keeps one process-wide table from page bit to the factory that makes the page. It starts with
 * the built-in pages and can be changed at run time through SetOptionPageFactory, while
 * FindOptionPageFactory looks entries up. One mutex guards both, and factories are handed out by
 * value, so a caller makes its page after the lock is released.
 */
#include "ui/account/options/windows/OptionPageFactories.h"

#include "core/settings/WarningOptions.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_ChatAndPrivacy.h"
#include "ui/account/options/windows/OptionDialog_Connection.h"
#include "ui/account/options/windows/OptionDialog_Downloads.h"
#include "ui/account/options/windows/OptionDialog_EAddress.h"
#include "ui/account/options/windows/OptionDialog_Editor.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"
#include "ui/account/options/windows/OptionDialog_MyImages.h"
#include "ui/account/options/windows/OptionDialog_PAddress.h"
#include "ui/account/options/windows/OptionDialog_StartupShutdown.h"
#include "ui/account/options/windows/OptionDialog_Watermarks.h"
#include "ui/account/options/windows/OptsDlg.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// Fits page classes that can be constructed from the options alone; a page that needs more gets
// its own lambda, as Startup and Shutdown does.
template <class Page>
OptionPageFactory Make()
{
    return [](CLiveOption& options) -> std::unique_ptr<COptionDialog> { return std::make_unique<Page>(options); };
}

// The program's pages by their bit. "Media Streams" (kPageTranscode) marks
// the files the thumbnail view shows, which only the application knows: it
// registers that page for its user session.
std::map<unsigned, OptionPageFactory> BuiltInPages()
{
    return {
        {COptsDlg::kPageIdentity, Make<COptionDialog_Identity>()},
        {COptsDlg::kPageChatAndPrivacy, Make<COptionDialog_ChatAndPrivacy>()},
        {COptsDlg::kPageMyImages, Make<COptionDialog_MyImages>()},
        {COptsDlg::kPageDownloads, Make<COptionDialog_Downloads>()},
        {COptsDlg::kPageWatermarks, Make<COptionDialog_Watermarks>()},
        {COptsDlg::kPageMoreAboutMe, Make<COptionDialog_MoreAboutMe>()},
        {COptsDlg::kPagePAddress, Make<COptionDialog_PAddress>()},
        {COptsDlg::kPageEAddress, Make<COptionDialog_EAddress>()},
        {COptsDlg::kPageConnection, Make<COptionDialog_Connection>()},
        {COptsDlg::kPageStartupShutdown,
         [](CLiveOption& options) -> std::unique_ptr<COptionDialog> {
             // The callback keeps a reference to the options, so they have to outlive the page.
             return std::make_unique<COptionDialog_StartupShutdown>(
                 options, [&options] { SetWarningOptionDefaults(options, false); });
         }},
        {COptsDlg::kPageEditor, Make<COptionDialog_Editor>()},
    };
}

struct Registry {
    std::mutex mutex;
    std::map<unsigned, OptionPageFactory> factories = BuiltInPages();
};

Registry& TheRegistry()
{
    // A local static is built thread-safely at the first call, so even a registration made during
    // static initialization finds the built-in pages in place.
    static Registry registry;
    return registry;
}

} // namespace

OptionPageFactory FindOptionPageFactory(unsigned pageBit)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.factories.find(pageBit);
    // Copied while the lock is held, so a later replacement cannot pull the factory away from a
    // caller still using it.
    return found != registry.factories.end() ? found->second : OptionPageFactory();
}

OptionPageFactory SetOptionPageFactory(unsigned pageBit, OptionPageFactory factory)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.factories.find(pageBit);
    // The old factory is moved out first, and its entry is then overwritten or erased below.
    // Setting f for an unregistered bit answers an empty factory; a later call with an empty one
    // answers f and removes the entry.
    OptionPageFactory previous = found != registry.factories.end() ? std::move(found->second) : OptionPageFactory();
    if (factory)
        registry.factories[pageBit] = std::move(factory);
    else
        registry.factories.erase(pageBit);
    return previous;
}
