#pragma once

#include "core/text/GuidKeyLess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class IPublicShareHost;

// Who announces, whose albums are announced, and how much at most. The
// server knows the member by the account's "ClientGUID"; the albums made on
// this computer are filed under the profile's own "LocalClientGUID", which
// differs from it.
struct PublicShareIdentity {
    std::string clientGuid;
    std::string machineGuid;
    int maxUpload = 2000; // "MaxPublicUpload"
    std::string albumOwnerGuid;
};

// One file of a public album as it is announced: listed once, with the
// descriptions of every public album holding it, rated "9999" when any of
// them is.
struct PublicShareFile {
    std::string fileGuid;
    std::string name;
    std::string contentTypeFlag;
    std::string description;
    std::string date;
    bool isLocal = true;
    std::string rating;
    std::vector<std::string> albumDescriptions;
};

// Tells the server, after each sign-in, which files of the member's public
// albums others may find, with their find-alike signatures, in messages of
// at most 500 files, and while signed in the files that became public since
// (the index holds those the server knows of). One run at a time on its own
// thread; a stop (sign-out or the end of the session) ends it at its next
// fifth file and drops the files not yet sent.
class CPublicShareRun {
public:
    static constexpr std::size_t kFilesPerMessage = 500;
    // How much nicer than its starter a run's thread is.
    static constexpr int kNicenessStep = 5;

    explicit CPublicShareRun(IPublicShareHost& host);
    ~CPublicShareRun();
    CPublicShareRun(const CPublicShareRun&) = delete;
    CPublicShareRun& operator=(const CPublicShareRun&) = delete;

    // Starts a run of every public file on a thread of its own; false while
    // one is under way (a run of new files then goes on with every file).
    bool Start(PublicShareIdentity identity);
    // The member's public files as the server is told of them at sign-in:
    // one read of the database.
    void Index(const PublicShareIdentity& identity);
    // Starts a run that announces the public files not in the index and adds
    // them to it; asked while a run is under way, it runs after that one.
    void StartNewFiles(PublicShareIdentity identity);
    // Asks a run under way to end at its next fifth file.
    void RequestStop() { m_stop = true; }
    // Waits at most `bound` for the run under way to end; true when no run
    // is under way any more, so the databases may close.
    bool WaitStopped(std::chrono::milliseconds bound);
    bool Stop(std::chrono::milliseconds bound)
    {
        RequestStop();
        return WaitStopped(bound);
    }
    // Asks a run under way (and one begun while waiting) to end at its next
    // fifth file and waits, however long that takes, until none runs; at
    // once when none runs.
    void StopAndWait();
    bool IsRunning() const;

    // The eligible files of the member's public albums, in album order: one
    // read of the database.
    static std::vector<PublicShareFile> CollectPublicFiles(const PublicShareIdentity& identity);
    // Announces the files (a random window of `maxUpload` of them when there
    // are more) and answers how many were listed.
    std::size_t IssuePublicShareList(const std::vector<PublicShareFile>& files, const PublicShareIdentity& identity);

private:
    bool ShouldStop() const;
    // Joins the thread of a run that has ended.
    void JoinEnded();
    void Finish();
    void StartThread(std::function<void()> body);
    // The whole run, begun: every public file, then what was asked for
    // meanwhile.
    void NotifyPublicShares(const PublicShareIdentity& identity);
    // Runs the public files not in the index (every one with `every`); ends
    // the run when no other was asked for meanwhile.
    void AnnounceNewFiles(const PublicShareIdentity& identity, bool every);
    // The identity of a run asked for meanwhile, with whether it is of every
    // file, or nothing and the run is over.
    std::optional<PublicShareIdentity> NextOrFinish(bool& every);

    IPublicShareHost& m_host;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    // Guarded by m_mutex: the files the server was told of, and a run of
    // new files asked for during another run, with its identity.
    std::set<std::string, GuidKeyLess> m_index;
    std::optional<PublicShareIdentity> m_newFilesAgain;
    // Guarded by m_mutex: the run asked for meanwhile is of every file; the
    // run under way is.
    bool m_wholeAgain = false;
    bool m_runningWhole = false;
    // Guards m_thread: the network's thread starts runs, the UI thread's
    // stop and the destructor join them.
    std::mutex m_threadMutex;
    std::thread m_thread;
};
