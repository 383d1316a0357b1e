#include "ui/account/options/windows/OptionPageFactories.h"

#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_EAddress.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"
#include "ui/account/options/windows/OptionDialog_PAddress.h"
#include "ui/account/options/windows/OptsDlg.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

template <class Page>
OptionPageFactory Make()
{
    return [](CLiveOption& options) -> std::unique_ptr<COptionDialog> { return std::make_unique<Page>(options); };
}

// The program's pages by their bit.
std::map<unsigned, OptionPageFactory> BuiltInPages()
{
    return {
        {COptsDlg::kPageIdentity, Make<COptionDialog_Identity>()},
        {COptsDlg::kPageMoreAboutMe, Make<COptionDialog_MoreAboutMe>()},
        {COptsDlg::kPagePAddress, Make<COptionDialog_PAddress>()},
        {COptsDlg::kPageEAddress, Make<COptionDialog_EAddress>()},
    };
}

struct Registry {
    std::mutex mutex;
    std::map<unsigned, OptionPageFactory> factories = BuiltInPages();
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

OptionPageFactory FindOptionPageFactory(unsigned pageBit)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.factories.find(pageBit);
    return found != registry.factories.end() ? found->second : OptionPageFactory();
}

OptionPageFactory SetOptionPageFactory(unsigned pageBit, OptionPageFactory factory)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.factories.find(pageBit);
    OptionPageFactory previous = found != registry.factories.end() ? std::move(found->second) : OptionPageFactory();
    if (factory)
        registry.factories[pageBit] = std::move(factory);
    else
        registry.factories.erase(pageBit);
    return previous;
}
