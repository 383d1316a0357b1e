#include "netcore/requests/AlbumContactNotifier.h"

#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"

void CAlbumContactNotifier::NotifyContactsIfOnline()
{
    NotifyContactsAlbumUpdate();
    // Files the change made public go to the directory too: the albums'
    // own change event may have come before their files were added.
    if (INetworkApplication* const app = GetNetworkApplication(); app != nullptr && IsOnline())
        app->AnnounceNewPublicFiles();
}
