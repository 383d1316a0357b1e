#include "app/packages/PackageHostServices.h"

#include "app/services/CollectionMessage.h"
#include "app/services/SearchService.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/dispatch/DbCall.h"
#include "platform/ComApartment.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

const char* GetClientGuidText()
{
    static char buffer[33];
    std::string guid;
    (void)GetClientGUID(guid); // empty without a session
    const std::size_t length = std::min<std::size_t>(guid.size(), 32);
    std::memcpy(buffer, guid.data(), length);
    buffer[length] = '\0';
    return buffer;
}

void WaitForPublicAlbumPass()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->FinishPublicAnnouncement();
}

void ReportNoSearchResults(const std::string& collectionKey, std::shared_ptr<const void> keep)
{
    const bool com = platform::EnterComApartment();
    // An empty command at the database queue's tail: the notice goes out from
    // the database thread once the search's own work queued before it has run,
    // and this thread goes on at once.
    auto tell = [collectionKey, keep = std::move(keep),
                 text = LoadStringResource(IDS_SEARCH_NO_RESULTS).value_or("")](int) {
        SetCollectionMessage(collectionKey, text);
    };
    const DbCallPoster inPlace = [](std::function<void()> call) {
        call();
        return true;
    };
    if (!DB_CallThen([] { return 0; }, inPlace, tell))
        tell(0); // no session: nothing queued to wait for
    if (com)
        platform::LeaveComApartment();
}
