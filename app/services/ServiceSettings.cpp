/*
 * Passes the option stores to the parts that read them. The global store's pointer is kept here,
 * the user's in the identity code's store, from which GetUserServiceSettings and thus
 * IsOwnIdentity read it.
 */
#include "app/services/ServiceSettings.h"

#include "core/live/LiveKey.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/media/MediaTranscodeMgr.h"
#include "media/MediaStreamMgr.h"
#include "media/MediaTranscodeWorker.h"

#include <atomic>

namespace {

std::atomic<CLiveOption*> g_global{nullptr};

} // namespace

void SetServiceSettings(CLiveOption* global, CLiveOption* user)
{
    g_global = global;
    SetUserSettingsStore(user);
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
    CLiveOption* const user = GetUserSettingsStore();
    // A store that is set but not open also counts as none.
    return user && user->IsOpen() ? user : nullptr;
}

bool IsOwnIdentity(const std::string& memberGuid)
{
    if (GetUserServiceSettings() == nullptr || memberGuid.empty())
        return false;
    // Tries each identity in turn; one that cannot be read or is empty is skipped, so the second
    // can still match.
    for (bool (*read)(std::string&) : {&GetClientGUID, &GetLocalClientGUID}) {
        std::string own;
        if (read(own) && !own.empty() && CompareLiveKeys(own.c_str(), memberGuid.c_str()) == 0)
            return true;
    }
    return false;
}
