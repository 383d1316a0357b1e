#include "database/albums/PeerAccess.h"

bool PeerAccess::CanAccess(PeerAccessLevel level) const
{
    // Any public album decides, whatever the order the albums come in.
    return inPublic || (level == 0 && inGrantedPrivate);
}

bool PeerAccess::CanDownload(PeerAccessLevel level) const
{
    return CanAccess(level) && (publicDownloads || (level == 0 && privateDownloads));
}
