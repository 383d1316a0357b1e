#include "app/MediaPlayerInstance.h"

#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "core/runtime/Log.h"
#include "core/threads/Clock.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/account/player/FreedesktopScreenSaver.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/FilePickerDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<CMediaPlayerWnd> g_player;
// Received copies go into the media cache on threads of their own: the
// cache waits for its database, which the window's thread never does. A
// finished thread keeps its stack until it is joined: each new keeper joins
// those done before it.
struct Keeper {
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
};
std::vector<Keeper> g_keepers;

// The whole file of a contact's stream becomes that file's untranscoded
// copy, so the next play is local.
void KeepReceivedCopy(const std::string& fileGuid, const std::string& path)
{
    const auto record = DB_Call([fileGuid](CLiveDB& database) {
        auto read = std::make_shared<CT_FileInfo>();
        CGetFileInfoCmd command(fileGuid, read.get());
        (void)command.Execute(database);
        return read;
    });
    // A copy the cache does not take is not left in the temporary folder.
    if (!record || !*record || (*record)->FileGUID.GetValue().empty()) {
        (void)std::remove(path.c_str());
        return;
    }
    const CT_FileInfo& file = **record;
    const int kept = file.ContentTypeFlag.GetValue() == "0002"
        ? MediaFileCache_AddAudio(fileGuid, file.Date.GetValue(), path, "ORIG", -1, false)
        : MediaFileCache_AddVideo(fileGuid, file.Date.GetValue(), path, "ORIG", -1, false);
    if (kept != 1) {
        PPL_LogPrint(2, "The received copy of %s was not kept", fileGuid.c_str());
        (void)std::remove(path.c_str());
    }
}

int ReadOption(CLiveOption& settings, const char* name, int fallback)
{
    std::uint32_t value = 0;
    return settings.GetDWORD(name, value) ? static_cast<int>(value) : fallback;
}

} // namespace

CMediaPlayerWnd* GetMediaPlayerWnd(CLiveOption& globalSettings)
{
    if (g_player)
        return g_player.get();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    CMediaPlayerWnd::Options options;
    options.zoomState = ReadOption(globalSettings, "MediaPlayerZoomState", options.zoomState);
    options.fitVideo = ReadOption(globalSettings, "MediaPlayerFitVideo", 1) != 0;
    options.fitPlayer = ReadOption(globalSettings, "MediaPlayerFitPlayer", 1) != 0;
    options.volume = ReadOption(globalSettings, "MediaPlayerVolume", options.volume);
    options.muted = ReadOption(globalSettings, "MediaPlayerMute", 0) != 0;
    // The one player is made at the first file played, whichever window asks,
    // so it takes the process's theme.
    g_player = std::make_unique<CMediaPlayerWnd>(GetUiTheme(), Clock::Real(),
                                                 std::make_unique<FreedesktopScreenSaver>(), options);
    CMediaPlayerWnd::Hooks hooks;
    // The longest advertisement time is the signed-in member's option.
    hooks.adRunningTime = [] {
        std::uint32_t seconds = 0;
        CLiveOption* const user = GetUserSettings();
        return user && user->GetDWORD("AdRunningTime", seconds) ? seconds : 0u;
    };
    hooks.keepReceivedCopy = [](const std::string& fileGuid, const std::string& path) {
        std::erase_if(g_keepers, [](Keeper& keeper) {
            if (!keeper.done->load())
                return false;
            keeper.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        g_keepers.push_back(Keeper{done, std::thread([fileGuid, path, done] {
                                       KeepReceivedCopy(fileGuid, path);
                                       done->store(true);
                                   })});
    };
    hooks.chooseMediaFile = [] {
        CFilePickerDlg picker(kFolderAudio | kFolderVideo, false, 0, g_player.get(), GetUserSettings());
        std::vector<std::string> files;
        if (RunModal(picker) == IDOK)
            picker.GetSelectedFiles(files);
        return files.size() == 1 ? files.front() : std::string();
    };
    g_player->SetHooks(std::move(hooks));
    return g_player.get();
}

CMediaPlayerWnd* FindMediaPlayerWnd()
{
    return g_player.get();
}

void DestroyMediaPlayerWnd(CLiveOption& globalSettings)
{
    if (!g_player)
        return;
    const CMediaPlayerWnd::Options options = g_player->CurrentOptions();
    // Written back, not forced: the settings may refuse a change.
    globalSettings.SetDWORD("MediaPlayerZoomState", static_cast<std::uint32_t>(options.zoomState), false);
    globalSettings.SetDWORD("MediaPlayerFitVideo", options.fitVideo ? 1 : 0, false);
    globalSettings.SetDWORD("MediaPlayerFitPlayer", options.fitPlayer ? 1 : 0, false);
    globalSettings.SetDWORD("MediaPlayerVolume", static_cast<std::uint32_t>(options.volume), false);
    globalSettings.SetDWORD("MediaPlayerMute", options.muted ? 1 : 0, false);
    g_player.reset();
    for (Keeper& keeper : g_keepers)
        keeper.thread.join();
    g_keepers.clear();
}
