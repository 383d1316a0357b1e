#include "fuzz/bodies/profile/FuzzProfile.h"

#include "database/media/MediaFileCache.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "imaging/UserSession.h"

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<CUserSession> g_session;

// Before the folder goes: the dispatchers stop and the databases close.
void CloseProfile()
{
    g_session.reset();
    MediaFileCache_SetRoot("");
}

} // namespace

bool OpenFuzzProfile()
{
    static const bool opened = [] {
        if (FuzzFolder().empty())
            return false;
        g_session = CUserSession::Open(FuzzFolder());
        if (!g_session)
            return false;
        // The cache's folders are set first, so that the handler runs
        // before they go at exit; registered after the folder's removal, it
        // runs before that too.
        MediaFileCache_SetRoot(FuzzFolder() + "/PCache");
        (void)std::atexit(&CloseProfile);
        return MediaFileCache_CreateFolders();
    }();
    return opened;
}
