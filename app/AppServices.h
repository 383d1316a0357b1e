#pragma once

#include "app/services/NetworkCoreSource.h"

#include <string>

class CLiveOption;

// What start-up, the session and the command line call of the subsystems
// built elsewhere (network core, transfers, media engine and player,
// packages, editors, search). The running core is handed on from here to
// the windows the application makes.
class IAppServices : public INetworkCoreSource {
public:
    virtual ~IAppServices() = default;

    virtual void StartNetworkCore() = 0;
    // Stores the core's "ServerURL" and "ClientGUID" in the open per-user
    // store (null when none is open), then stops the core.
    virtual void StopNetworkCore(CLiveOption* userSettings) = 0;
    // The profile's identity becomes the network core's properties.
    virtual void SetNetworkIdentity(CLiveOption& userSettings) = 0;
    virtual void StartReplyHandlers() = 0;
    virtual void StartRemoteImagePulls() = 0;
    virtual void StartDirectoryClient() = 0;
    virtual void StartTransferManager() = 0;
    virtual void StopTransferManager() = 0;
    // The hosted uploads get the application's side; their stop ends the
    // running upload as cancelled and marks the queued ones' batches, so it
    // comes before the session's database closes.
    virtual void StartHostedUploads() = 0;
    virtual void StopHostedUploads() = 0;
    // The directory client's, then the two reply handlers' threads.
    virtual void StopNetworkThreads() = 0;
    virtual void StopRemoteImagePulls() = 0;
    virtual void EnsureBuiltInAlbums() = 0;
    // An invitation file (".zro") into the inbox; true when it was the user's
    // own invitation, which the caller tells the user of (6226).
    virtual bool OpenPackageFile(const std::string& path) = 0;
    virtual void SetMediaPlayerCache(const std::string& folder) = 0;
    virtual void SetMediaEngineCache(const std::string& folder) = 0;
    virtual void DeleteTranscodeManager() = 0;
    virtual void DestroyMediaPlayerWindow() = 0;
    virtual void ClearSearchResults() = 0;
    // The user's online status is not "0000".
    virtual bool IsOnline() = 0;
    // Online status "0000", the sticky status kept.
    virtual void MarkOffline() = 0;
};

// The program's main window, as start-up, the command line and switching
// user need it.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    // Makes the frame, shown or hidden; false when it could not be made.
    [[nodiscard]] virtual bool Create(bool hidden) = 0;
    virtual bool Exists() const = 0;
    // Restores, shows and raises it.
    virtual void BringToFront() = 0;
    virtual void AddFolder(const std::string& folder) = 0;
    // Marks it closing for exit without question and closes it (signing
    // out first when online); the message loop ends with it.
    virtual void CloseForExit() = 0;
    // Asks it to close; false when it refused.
    [[nodiscard]] virtual bool Close() = 0;
    // The workspace's idle step; true asks for more idle time.
    virtual bool OnIdle(long count) = 0;
};

// What the application asks of the user.
class IAppPrompt {
public:
    virtual ~IAppPrompt() = default;
    // The program's message dialog with the text of the id, or with a text.
    virtual void ShowMessage(unsigned stringId) = 0;
    virtual void ShowMessageText(const std::string& text) = 0;
    // The profile to start; false when the user cancelled (or no profile
    // can be had). With `forced` the default user is not taken.
    [[nodiscard]] virtual bool ChooseUserProfile(std::string& clientGuid, bool forced) = 0;
};
