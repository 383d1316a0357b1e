/*
 * Answers the search bar from the current user settings, online state and search service, looked
 * up at each call and never kept.
 */
#include "ui/account/search/windows/SessionSearchBarHost.h"

#include "app/services/SearchService.h"
#include "app/services/ServiceSettings.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "netcore/requests/OnlineStatus.h"

#include <cstdint>

bool CSessionSearchBarHost::PublicSearchEnabled()
{
    // Missing settings or a failed read count as enabled; only a stored 0 disables.
    std::uint32_t enabled = 1;
    CLiveOption* const settings = GetUserServiceSettings();
    if (settings != nullptr && settings->GetDWORD("PublicSearchEnabled", enabled) == 0)
        enabled = 1;
    return enabled != 0;
}

bool CSessionSearchBarHost::IsSignedIn()
{
    return IsOnline();
}

void CSessionSearchBarHost::StartSearch(bool local, const std::string& text)
{
    // Without a current service the search is dropped silently.
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->StartSearch(local, text);
}
