#pragma once

#include <atomic>
#include <set>
#include <string>

class CT_FileInfo;
class IDBMaintHost;

// The user's maintenance pass over the profile's databases: orphaned file
// rows removed, the three files compacted (VACUUM) and reindexed, the media
// cache trimmed. Run runs on a worker thread of the maintenance window and
// Finish on the window's thread once Run has returned.
//
// The database and watched-folder dispatchers are held (DispatcherHold)
// while the files are closed and reopened and during VACUUM and REINDEX:
// work posted meanwhile waits in its queue and runs on the reopened files.
// The watched-folder dispatcher stays held for the whole pass, so no scan
// adds files while orphans are looked for.
class CDBMaintenance {
public:
    // Step texts and counters of the progress window.
    static constexpr int kOrphanStep = 12088;
    static constexpr int kRepackStep = 12089;
    static constexpr int kReindexStep = 12090;
    static constexpr int kReopenStep = 12091;
    static constexpr int kCompletedText = 12092;
    static constexpr int kCacheStep = 12093;
    static constexpr int kFileNumber = 12094;
    static constexpr int kFileCount = 12095;

    explicit CDBMaintenance(IDBMaintHost& host);
    CDBMaintenance(const CDBMaintenance&) = delete;
    CDBMaintenance& operator=(const CDBMaintenance&) = delete;

    // The pass (worker thread).
    void Run();
    // The end (window thread): reopens the databases once more when the
    // pass completed, starts the transcoder again, and tells the user when
    // the pass did not complete.
    void Finish();
    bool IsCompleted() const { return m_notCompleted.load() == 0; }

    // The orphan pass; true.
    bool CheckOrphanedFiles();
    [[nodiscard]] bool VacuumAll();
    [[nodiscard]] bool ReindexAll();
    // Whether at least one album holds the file.
    static bool FileHasAlbums(const std::string& fileGuid);

private:
    // Both with the database dispatcher held: the files closed and opened
    // again; then the three compacted and reindexed.
    bool CloseAndReopen();
    bool CompactAll();
    void CheckFile(CT_FileInfo& record);
    // The files kept whatever albums hold them: the avatar and the
    // watermark logos.
    std::set<std::string> KeptFiles();

    IDBMaintHost& m_host;
    // 1 until the pass has completed.
    std::atomic<int> m_notCompleted{1};
    std::set<std::string> m_kept;
};
