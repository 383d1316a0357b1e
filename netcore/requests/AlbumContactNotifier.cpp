#include "netcore/requests/AlbumContactNotifier.h"

#include "netcore/requests/ContactNotifications.h"

void CAlbumContactNotifier::NotifyContactsIfOnline()
{
    NotifyContactsAlbumUpdate();
}
