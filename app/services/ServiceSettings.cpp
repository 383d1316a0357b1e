#include "app/services/ServiceSettings.h"

#include "core/LiveOption.h"
#include "database/PeerAccessPolicy.h"
#include "media/MediaStreamMgr.h"

#include <atomic>

namespace {

std::atomic<CLiveOption*> g_global{nullptr};
std::atomic<CLiveOption*> g_user{nullptr};

} // namespace

void SetServiceSettings(CLiveOption* global, CLiveOption* user)
{
    g_global = global;
    g_user = user;
    GetPeerAccessPolicy().SetUserSettings(user);
    GetMediaStreamMgr()->SetSettings(user);
}

CLiveOption* GetGlobalServiceSettings()
{
    return g_global;
}

CLiveOption* GetUserServiceSettings()
{
    CLiveOption* user = g_user;
    return user && user->IsOpen() ? user : nullptr;
}
