#pragma once

#include "app/AppServices.h"

#include <string>

namespace tulk::test {

// Start-up and the session without the subsystems behind them: every step
// does nothing, no network core runs and the user reads as offline.
// Recording services derive from it and override what they record.
class NullAppServices : public IAppServices {
public:
    void StartNetworkCore() override {}
    void StopNetworkCore(CLiveOption*) override {}
    void SetNetworkIdentity(CLiveOption&) override {}
    void StartReplyHandlers() override {}
    void StartRemoteImagePulls() override {}
    void StartDirectoryClient() override {}
    void StartTransferManager() override {}
    void StopTransferManager() override {}
    void StartHostedUploads() override {}
    void StopHostedUploads() override {}
    void StopNetworkThreads() override {}
    void StopRemoteImagePulls() override {}
    void EnsureBuiltInAlbums() override {}
    bool OpenPackageFile(const std::string&) override { return false; }
    void SetMediaPlayerCache(const std::string&) override {}
    void SetMediaEngineCache(const std::string&) override {}
    void DeleteTranscodeManager() override {}
    void DestroyMediaPlayerWindow() override {}
    void ClearSearchResults() override {}
    bool IsOnline() override { return false; }
    void MarkOffline() override {}
    VadroNetCore* Core() const override { return nullptr; }
};

} // namespace tulk::test
