#pragma once

#include "update/aku10.h"
#include "update/session/CallTarget.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CallThread;

// The slow work of an update session, one job at a time on a CallThread:
// downloading the installers of a list into temporary files with progress
// and cancel, and handing each checked installer to the desktop's opener.
// The host keeps the job's list alive until the next job or the release.
// An installer handed over stays until the next start after its process
// ended (the opener returns before the installer is read); every other
// installer file goes with its job.
class UpdateInstaller : public CallTarget {
public:
    // Deletes the installers that runs which have ended handed over.
    UpdateInstaller();
    // Cancels a running download, waits for the job and deletes every
    // installer file this installer made that is still there and was not
    // handed to the opener.
    ~UpdateInstaller() override;
    UpdateInstaller(const UpdateInstaller&) = delete;
    UpdateInstaller& operator=(const UpdateInstaller&) = delete;

    // Gives every record a fresh installer path and starts the download;
    // returns at once.
    void download(ProductUpdateList* list, DownloadProgressCallback callback, void* context);
    // Starts the installation of the list's downloaded installers; returns at once.
    void install(ProductUpdateList* list, InstallProgressCallback callback, void* context,
                 std::u16string launchAfter);
    // Stops a running download and returns once it has ended (it then
    // reports nothing more).
    void cancel();
    bool rebootRequired() const { return m_rebootRequired; }

    void execute(void* argument) override;
    // An error that escaped the job ends it as a failure the host is told of.
    void errorSink(ZepaException* error) override;

private:
    // One downloaded installer: its path and the empty file that reserved the name.
    struct InstallerFile {
        std::u16string path;
        std::u16string placeholder;
    };

    static std::int32_t reportDownloadProgress(void* context, double done, double total);
    void runDownload();
    void runInstall();
    bool installOne(const ProductUpdateRecord& record);
    // Leaves a handed-over installer to a later start's clean-up.
    void keepOpenedInstaller(const std::u16string& path);
    void noteRebootFlag(const ProductUpdateRecord& record);
    // Ends the download: no job runs any more, cancel may return.
    void endDownload();
    // Deletes the files of the installation's list that this installer made.
    void deleteInstalledFiles();
    // Deletes the files and forgets them.
    void deleteFiles(const std::vector<InstallerFile>& files);
    // Waits for the previous job to end.
    void waitForJob();
    void startJob(const int* operation);

    std::unique_ptr<CallThread> m_thread;
    std::string m_publicKey;

    // The download job.
    std::vector<std::string> m_urls;
    std::vector<InstallerFile> m_jobFiles;
    // Every installer file made and not yet deleted.
    std::vector<InstallerFile> m_madeFiles;
    std::int32_t m_totalBytes = 0;
    DownloadProgressCallback m_downloadCallback = nullptr;
    void* m_downloadContext = nullptr;

    // The installation job.
    ProductUpdateList* m_list = nullptr;
    InstallProgressCallback m_installCallback = nullptr;
    void* m_installContext = nullptr;
    std::u16string m_launchAfter;
    // Where a failing installation stands, for its last two reports.
    std::int32_t m_installIndex = 0;
    std::int32_t m_installCount = 0;
    const AkuWideChar* m_installTitle = nullptr;

    const int m_downloadOperation = 0;
    const int m_installOperation = 1;
    const int* m_runningOperation = nullptr;

    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_rebootRequired{false};
    std::mutex m_downloadLock;
    std::condition_variable m_downloadEnded;
    bool m_downloadRunning = false;
};
