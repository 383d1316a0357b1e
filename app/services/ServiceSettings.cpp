#include "app/services/ServiceSettings.h"

#include "core/live/LiveKey.h"
#include "core/settings/LiveOption.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/media/MediaTranscodeMgr.h"
#include "media/MediaStreamMgr.h"
#include "media/MediaTranscodeWorker.h"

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
    GetMediaTranscodeWorker()->SetSettings(user);
    MediaTranscodeMgr::GetInstance()->SetControl(GetMediaTranscodeWorker());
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

bool IsOwnIdentity(const std::string& memberGuid)
{
    CLiveOption* const settings = GetUserServiceSettings();
    if (settings == nullptr || memberGuid.empty())
        return false;
    for (const char* identity : {"ClientGUID", "LocalClientGUID"}) {
        std::string own;
        if (settings->GetStdString(identity, own) != 0 && !own.empty()
            && CompareLiveKeys(own.c_str(), memberGuid.c_str()) == 0)
            return true;
    }
    return false;
}
