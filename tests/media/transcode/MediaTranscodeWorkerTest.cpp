/*
 * Runs the transcode worker against a real database, real media files and separate transcoder
 * processes, and checks what each file's row, the cache and the notices hold afterwards. AddFile
 * puts a file in a shared album with DecodeState 1, waiting; a pass moves it to 2 when a copy was
 * made, 3 when the file is sent as it is, or 4 when the job failed, while a cancelled job leaves
 * it at 1. Several tests act in the middle of a job through the onStatus hook, which runs on the
 * worker's thread and so holds the worker up until it returns.
 */
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/albums/AlbumManager.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/LiveDBObjects.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/tables/Tables.h"
#include "media/MediaTranscodeWorker.h"
#include "media/TranscodeNotices.h"
#include "media/graphs/StreamProfile.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaModules.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace tulk::test;

namespace {

constexpr char kPath[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kAlbum[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr char kDate[] = "20240102 03:04:05";
// This and the machine GUID go both into the settings and into each file's owner columns, which is
// what makes the files this installation's own.
constexpr char kClient[] = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";
constexpr char kMachine[] = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
constexpr char kLongClip[] = "long.mp4";

// What the worker tells the main window, in order; `onStatus` runs on the
// worker's thread with each text.
class RecordingNotices final : public ITranscodeNotices {
public:
    // The hook is copied under the lock but called after it is released, so it may block for long,
    // or read the recorded texts, without a deadlock. A cleared text is recorded as an empty
    // optional and does not reach the hook.
    void ShowStatus(std::optional<std::string> text) override
    {
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard lock(m_mutex);
            statuses.push_back(text);
            hook = onStatus;
        }
        if (hook && text)
            hook(*text);
    }
    void NoticeWorkFound() override
    {
        const std::lock_guard lock(m_mutex);
        ++notices;
    }
    // As the shipped program shows names: without their extension.
    std::string DisplayFileName(const std::string& fileName) override
    {
        // Turns movie.mp4 into movie, the form the status checks look for. A name without a dot
        // comes back whole, since rfind then gives npos.
        return fileName.substr(0, fileName.rfind('.'));
    }
    std::vector<std::optional<std::string>> Statuses()
    {
        const std::lock_guard lock(m_mutex);
        return statuses;
    }
    int Notices()
    {
        const std::lock_guard lock(m_mutex);
        return notices;
    }

    // Assigned without the lock, so a test has to set it before it starts the worker.
    std::function<void(const std::string&)> onStatus;

private:
    std::mutex m_mutex;
    std::vector<std::optional<std::string>> statuses;
    int notices = 0;
};

// A file as the album pane's thumbnails show it.
class ShownFile final : public CLiveFileObject {
public:
    using CLiveFileObject::CLiveFileObject;
    // Points into the object itself, so the record lives as long as the object and FreeRecord has
    // nothing to do. The member is mutable because this const method gives out a pointer that can
    // be written through.
    CT_FileInfo* GetFileRecord() const override { return &m_record; }
    void FreeRecord() override {}

private:
    mutable CT_FileInfo m_record;
};

// Counts calls in an atomic, so one made on the worker's thread can be read from the test's
// thread.
class CountingContactNotifier final : public IAlbumContactNotifier {
public:
    void NotifyContactsIfOnline() override { ++notices; }
    std::atomic<int> notices{0};
};

// Whether a collection told its windows of a change.
bool SawChange(const ChangeLists& lists)
{
    // The first entry of a list tells the kind of change; an empty list is passed over before
    // front() is called, which would be undefined on it.
    return std::any_of(lists.begin(), lists.end(), [](const std::vector<std::uintptr_t>& list) {
        return !list.empty() && list.front() == CollectionChanged;
    });
}

// Sends a signal to every transcoder process this test program started.
void SignalTranscoders(int signal)
{
    // The result of kill is ignored, as a process may have ended since the list was made.
    for (const pid_t pid : TranscoderProcesses(false))
        ::kill(pid, signal);
}

// A signed-in profile whose shared album holds media files, the filters, the
// media plug-in and the transcoder registered as an installer does, and the
// worker told of it all.
class MediaTranscodeWorkerTest : public DispatchFixture {
protected:
    // Installs the modules and encodes the short clips once for the whole suite; each test then
    // copies the clips it needs into its own home.
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<TempHome>();
        std::string failure;
        ASSERT_TRUE(InstallMediaModules(failure)) << failure;
        MediaFixtureSpec spec;
        spec.seconds = 2;
        std::string error;
        s_clips = s_home->path() / "clips";
        std::filesystem::create_directories(s_clips);
        ASSERT_TRUE(WriteMediaFixture((s_clips / "movie.mp4").string(), spec, &error)) << error;
        // A width of 0 leaves the picture out. The spec is reused, so the MP3 written after this
        // has sound alone too.
        spec.width = 0;
        ASSERT_TRUE(WriteMediaFixture((s_clips / "sound.m4a").string(), spec, &error)) << error;
        spec.audioCodec = "libmp3lame";
        ASSERT_TRUE(WriteMediaFixture((s_clips / "song.mp3").string(), spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        RemoveMediaModules();
        s_home.reset();
    }

    void SetUp() override
    {
        DispatchFixture::SetUp();
        m_temp = UseMediaCache();
        ASSERT_TRUE(m_settings.Open("Software\\Test\\Transcode", nullptr));
        m_settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, true);
        m_settings.RegisterDWORD("ConnectionType", "Network", 1, true);
        // One upload slot is the normal case here; with 0 the worker makes no copies, which a
        // later test relies on.
        m_settings.RegisterDWORD("TotalSlots", "Network", 1, true);
        m_settings.RegisterString("LocalClientGUID", "Network", kClient, true);
        m_settings.RegisterString("MachineGUID", "Network", kMachine, true);

        CT_LocalPaths path;
        path.PathGUID.SetValue(kPath);
        path.PathName.SetValue(m_home.path().string() + "/");
        ASSERT_EQ(DB_AddRecord(&path), 1);
        ASSERT_NO_FATAL_FAILURE(AddTopLevelAlbum(kAlbum, "shared", "0002"));
        // The worker gets a pointer to the settings, which are declared before it and therefore
        // outlive it.
        m_worker.SetSettings(&m_settings);
        m_worker.SetNotices(m_notices);
    }
    // Stops the worker before the base class takes the database down, since a test that failed
    // halfway may leave a pass running.
    void TearDown() override
    {
        (void)m_worker.Stop();
        // A global that one test points at a collection of its own, so it must not carry over into
        // the next test.
        LocalAlbumCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // The album shares nothing any more.
    void TakeAlbumOffline()
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumName.SetValue("shared");
        // Replaces the 0002 that SetUp gave the album, so no shared album holds its files any
        // longer.
        album.AlbumTypeFlag.SetValue("0000");
        ASSERT_EQ(DB_UpdateRecordByFirstColumn(&album), 1);
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    // A waiting file of this installation in the shared album: a copy of a
    // clip, or `junk` written under the name.
    std::string AddFile(const std::string& name, const std::string& contentType, const std::string& clip = {})
    {
        const std::string number = std::to_string(++m_files);
        // Pads the running number to 32 characters: the third file gets 31 times F and then 3, the
        // tenth 30 times F and then 10.
        const std::string guid = std::string(32 - number.size(), 'F') + number;
        if (clip == kLongClip)
            WriteLongClip();
        if (clip.empty())
            std::ofstream(m_home.path() / name) << "no media plug-in knows this";
        else
            std::filesystem::copy_file(s_clips / clip, m_home.path() / name);
        CT_FileInfo info;
        info.FileGUID.SetValue(guid);
        info.Name.SetValue(name);
        info.PathGUID.SetValue(kPath);
        info.Date.SetValue(kDate);
        info.ContentTypeFlag.SetValue(contentType);
        info.OwnerClientGUID.SetValue(kClient);
        info.OwnerMachineGUID.SetValue(kMachine);
        // 1 marks the file as waiting, which is what makes a pass pick it up.
        info.DecodeState.SetValue(1);
        AddLocalFile(info);
        EXPECT_TRUE(tulk::test::LinkFileToAlbum(kAlbum, guid));
        EXPECT_TRUE(WaitForDatabaseIdle());
        return guid;
    }

    // A clip that keeps the server busy past its first progress report, which
    // comes after a second of work: an idle machine copies 15 seconds of it in
    // less. The slowest to make, so only the tests that use it make it.
    static void WriteLongClip()
    {
        const std::filesystem::path path = s_clips / kLongClip;
        // The clips folder lasts for the whole suite, so the first test that needs this clip pays
        // for it and later ones find it there.
        if (std::filesystem::exists(path))
            return;
        MediaFixtureSpec busy;
        busy.seconds = 60;
        busy.width = 1280;
        busy.height = 720;
        busy.textured = true;
        std::string error;
        EXPECT_TRUE(WriteMediaFixture(path.string(), busy, &error)) << error;
    }

    int DecodeState(const std::string& guid)
    {
        CT_FileInfo record;
        // -1 stands for a missing row and cannot be mistaken for one of the states the tests
        // expect.
        return DB_GetFileInfo(guid, &record) ? record.DecodeState.GetValue() : -1;
    }

    // The copy the stream writer finds for the profile the worker chose.
    bool HasCopy(const std::string& guid, const std::string& date = kDate)
    {
        int index = -1;
        // Derives the profile from the same settings the worker reads, so the key built from it
        // names the copy the worker should have made.
        EXPECT_TRUE(ChooseStreamProfile(m_settings, index));
        std::string key;
        std::string path;
        MediaFileCache_MakeStreamKey(key, std::to_string(index), -1);
        // The date is part of the lookup: a copy made for an earlier date of the same file does
        // not count. Neither does an empty file.
        return MediaFileCache_GetFilePath(guid, date, key, path) == 1 && std::filesystem::file_size(path) > 0;
    }

    // A pass starts a transcoder process for each file, which a loaded
    // machine takes seconds to start: the pass gets more than one wait.
    bool RunToIdle(int notify = 0)
    {
        // Start must return 1 even when there is nothing to do; the wait then ends as soon as the
        // worker is idle.
        return m_worker.Start(notify) == 1
            && WaitFor([this] { return !m_worker.IsRunning(); }, std::chrono::minutes(4));
    }

    bool TempFolderEmpty() const { return std::filesystem::is_empty(m_temp); }

    // Starts the worker and returns once it shows its first status text.
    bool StartAndWaitForAJob()
    {
        // Shared with the hook by value, because the worker goes on calling the hook after this
        // function has returned and its locals are gone.
        auto shown = std::make_shared<std::atomic<bool>>(false);
        m_notices->onStatus = [shown](const std::string&) { shown->store(true); };
        return m_worker.Start(0) == 1 && WaitFor([shown] { return shown->load(); });
    }

    static std::unique_ptr<TempHome> s_home;
    static std::filesystem::path s_clips;
    std::filesystem::path m_temp;
    CLiveOption m_settings;
    std::shared_ptr<RecordingNotices> m_notices = std::make_shared<RecordingNotices>();
    // Declared after the settings and the notices, so it is destroyed before them.
    CMediaTranscodeWorker m_worker;
    int m_files = 0;
};

std::unique_ptr<TempHome> MediaTranscodeWorkerTest::s_home;
std::filesystem::path MediaTranscodeWorkerTest::s_clips;

TEST_F(MediaTranscodeWorkerTest, SharedMediaGetsCopiesWhereTheStreamWriterLooks)
{
    const std::string sound = AddFile("sound.m4a", "0002", "sound.m4a");
    const std::string movie = AddFile("movie.mp4", "0003", "movie.mp4");
    const std::string song = AddFile("song.mp3", "0002", "song.mp3");
    // No clip is named, so AddFile writes plain text under this name.
    const std::string junk = AddFile("notes.tlkx", "0003");

    ASSERT_TRUE(RunToIdle(1));
    EXPECT_EQ(DecodeState(sound), 2);
    EXPECT_EQ(DecodeState(movie), 2);
    // An MP3 is sent as it is, and so is a file no plug-in knows: 3 does not promise that the file
    // is media.
    EXPECT_EQ(DecodeState(song), 3);
    EXPECT_EQ(DecodeState(junk), 3);
    EXPECT_TRUE(HasCopy(sound));
    EXPECT_TRUE(HasCopy(movie));
    EXPECT_FALSE(HasCopy(song));
    EXPECT_TRUE(TempFolderEmpty());

    // The window heard of the work once, saw each job's progress, and the
    // pass's end cleared the text.
    EXPECT_EQ(m_notices->Notices(), 1);
    const auto statuses = m_notices->Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_FALSE(statuses.back().has_value());
    std::map<std::string, bool> seen;
    for (const auto& text : statuses) {
        // Cuts the text before its percentage, so all progress reports of one job share a key:
        // "Preparing sound for sharing... (0%)" becomes "Preparing sound". Cleared texts are
        // skipped.
        if (text)
            seen[text->substr(0, text->find(" for sharing"))] = true;
    }
    EXPECT_TRUE(seen["Preparing sound"]);
    EXPECT_TRUE(seen["Preparing movie"]);
    // The file that was added first is also the first to be worked on.
    EXPECT_EQ(statuses.front(), std::optional<std::string>("Preparing sound for sharing... (0%)"));

    // Nothing waits now: a start finds no work and says nothing.
    ASSERT_TRUE(RunToIdle(1));
    EXPECT_EQ(m_notices->Notices(), 1);
}

TEST_F(MediaTranscodeWorkerTest, AnOutcomeReachesTheFilesObjectsItsAlbumsAndTheContacts)
{
    CLiveCollectionManager sessionCollections;
    // Makes these local objects the current instances for the length of the test; each scope is
    // declared after its object and so ends before it.
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};
    CountingContactNotifier contacts;
    CurrentInstance<IAlbumContactNotifier>::Scope currentContacts{contacts};
    const std::unique_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create("files"));
    const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("albums"));
    LocalAlbumCollection.store(albums.get());

    const std::string song = AddFile("song.mp3", "0002", "song.mp3");
    auto shown = std::make_unique<ShownFile>(song.c_str());
    // Loads the record while the state is still 1, so a 3 found in it later can only have come
    // from the pass.
    ASSERT_TRUE(DB_GetFileInfo(song, shown->GetFileRecord()));
    ASSERT_GT(files->AddObject(shown.release()), 0);
    auto album = std::make_unique<CLiveAlbumObject>(kAlbum);
    album->AttachRecord(std::make_unique<CT_AlbumInfo>().release());
    album->GetTableRecord()->AlbumGUID.SetValue(kAlbum);
    // An old date on purpose, so that any stamp made during the pass is later.
    album->GetTableRecord()->AlbumLastUpdateDate.SetValue("20000101 00:00:00");
    ASSERT_GT(albums->AddObject(album.release()), 0);
    // The recorders are attached after the objects were added, so the changes they report come
    // from the pass and not from the set-up.
    ChangeRecorder fileChanges(*files);
    ChangeRecorder albumChanges(*albums);

    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(DecodeState(song), 3);
    CLiveObject* object = nullptr;
    ASSERT_TRUE(files->GetObjectByKey(song.c_str(), &object));
    EXPECT_EQ(static_cast<ShownFile*>(object)->GetFileRecord()->DecodeState.GetValue(), 3);
    // The lookup gave out a counted reference, which the test has to return.
    object->Release();
    EXPECT_TRUE(SawChange(fileChanges.Take()));

    CT_AlbumInfo row;
    // Reads the stamp from the database itself, so that the row and the object in memory can be
    // compared and must agree to the second.
    CGetAlbumInfoFromAlbumGuidCmd read(kAlbum, &row);
    ASSERT_TRUE(RunDbCommandNow(read));
    const std::string stamp = row.AlbumLastUpdateDate.GetValue();
    // Dates are written from year to second in a fixed width, so comparing them as text orders
    // them by time.
    EXPECT_GT(stamp, std::string("20000101 00:00:00")) << "the holding album is stamped now";
    CLiveAlbumObject* const own = GetLocalAlbumManager()->FindAlbum(kAlbum);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetTableRecord()->AlbumLastUpdateDate.GetValue(), stamp);
    own->Release();
    EXPECT_TRUE(SawChange(albumChanges.Take()));
    EXPECT_EQ(contacts.notices.load(), 1);
}

TEST_F(MediaTranscodeWorkerTest, WithoutUploadSlotsEveryFileIsSentAsItIs)
{
    // Changed after the worker was given the settings, so this also shows that a pass uses the
    // value as it is then.
    m_settings.SetDWORD("TotalSlots", 0, true);
    const std::string sound = AddFile("sound.m4a", "0002", "sound.m4a");
    const std::string movie = AddFile("movie.mp4", "0003", "movie.mp4");
    ASSERT_TRUE(RunToIdle());
    // With a slot, the same two clips would have ended at 2.
    EXPECT_EQ(DecodeState(sound), 3);
    EXPECT_EQ(DecodeState(movie), 3);
    EXPECT_EQ(m_notices->Notices(), 0) << "no notice without notify";
}

TEST_F(MediaTranscodeWorkerTest, UnsharingTheCurrentFileCancelsItAndLeavesItWaiting)
{
    const std::string movie = AddFile("long.mp4", "0003", "long.mp4");
    ASSERT_TRUE(StartAndWaitForAJob());
    TakeAlbumOffline();
    // The album changed in the database while the job was running; this second start comes during
    // that job, and the wait below covers whatever it still does.
    ASSERT_EQ(m_worker.Start(0), 1);
    ASSERT_TRUE(WaitFor([this] { return !m_worker.IsRunning(); }));
    // Back at 1 and not 4, since a cancelled job is no failure: the file can be picked up again
    // once it is shared.
    EXPECT_EQ(DecodeState(movie), 1);
    EXPECT_FALSE(HasCopy(movie));
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(MediaTranscodeWorkerTest, AKilledServerFailsItsFileAndTheNextGoesOn)
{
    const std::string first = AddFile("long.mp4", "0003", "long.mp4");
    const std::string second = AddFile("movie.mp4", "0003", "movie.mp4");
    bool killed = false; // only the worker's thread touches it
    m_notices->onStatus = [&](const std::string& text) {
        // Waits for a progress report past 0%, which shows that the transcoder is really at work
        // on this file. The flag keeps the later reports, and the second file's process, from
        // being killed too.
        if (!killed && text.find("Preparing long ") != std::string::npos && text.find("(0%)") == std::string::npos) {
            killed = true;
            SignalTranscoders(SIGKILL);
        }
    };
    ASSERT_TRUE(RunToIdle());
    // 4 and not 1, so the file that brought its transcoder down is not left waiting for another
    // try.
    EXPECT_EQ(DecodeState(first), 4);
    EXPECT_EQ(DecodeState(second), 2);
    EXPECT_TRUE(HasCopy(second));
    EXPECT_TRUE(TempFolderEmpty());
}

// What is written to a file's row while its copy is made stays: a new
// description is kept beside the outcome, and a file refreshed with a new
// date (edited meanwhile) is copied again, as it is now.
TEST_F(MediaTranscodeWorkerTest, ARowChangedWhileTheCopyIsMadeKeepsTheChange)
{
    const std::string described = AddFile("sound.m4a", "0002", "sound.m4a");
    const std::string edited = AddFile("movie.mp4", "0003", "movie.mp4");
    constexpr char kNewDate[] = "20250607 08:09:10";
    std::set<std::string> changed; // only the worker's thread touches it
    m_notices->onStatus = [&](const std::string& text) {
        const bool isSound = text.find("Preparing sound ") != std::string::npos;
        const std::string guid = isSound ? described : edited;
        // Acts once for each file, on its first 0% report. The edited file is copied twice and so
        // reports 0% twice; insert then gives false, and the row is not written a second time.
        if (text.find("(0%)") == std::string::npos || !changed.insert(guid).second)
            return;
        CT_FileInfo row;
        // The whole row is read first, so the update changes one column and writes the others back
        // as they were.
        ASSERT_TRUE(DB_GetFileInfo(guid, &row));
        if (isSound)
            row.Description.SetValue("by the sea");
        else
            row.Date.SetValue(kNewDate);
        ASSERT_EQ(DB_UpdateRecordByFirstColumn(&row), 1);
    };
    ASSERT_TRUE(RunToIdle());
    // Makes sure both rows were really changed during their jobs, without which the checks below
    // would prove little.
    ASSERT_EQ(changed.size(), 2U);

    CT_FileInfo row;
    ASSERT_TRUE(DB_GetFileInfo(described, &row));
    EXPECT_EQ(row.Description.GetValue(), "by the sea");
    // The outcome and the new description must both survive: the worker may not write back the row
    // as it was when the job began.
    EXPECT_EQ(row.DecodeState.GetValue(), 2);
    EXPECT_TRUE(HasCopy(described));
    ASSERT_TRUE(DB_GetFileInfo(edited, &row));
    EXPECT_EQ(row.Date.GetValue(), kNewDate);
    EXPECT_EQ(row.DecodeState.GetValue(), 2);
    EXPECT_TRUE(HasCopy(edited, kNewDate)) << "the first copy was of the file before its edit";
}

TEST_F(MediaTranscodeWorkerTest, StopEndsAServerThatNoLongerAnswers)
{
    const std::string movie = AddFile("long.mp4", "0003", "long.mp4");
    // Half a second of patience keeps the test short, as the frozen transcoder will not react to a
    // polite request.
    m_worker.SetStopGrace(std::chrono::milliseconds(500));
    std::mutex mutex;
    bool frozen = false;
    m_notices->onStatus = [&](const std::string& text) {
        const std::lock_guard lock(mutex);
        // Freezes the process only after a report past 0%, so a job is surely under way when Stop
        // is called.
        if (!frozen && text.find("(0%)") == std::string::npos) {
            frozen = true;
            SignalTranscoders(SIGSTOP); // it never asks to go on again
        }
    };
    ASSERT_EQ(m_worker.Start(0), 1);
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard lock(mutex);
        return frozen;
    }));
    // True means that there was a running pass to stop; the second call below finds none and
    // returns false.
    EXPECT_TRUE(m_worker.Stop());
    EXPECT_FALSE(m_worker.IsRunning());
    EXPECT_EQ(DecodeState(movie), 1) << "a stopped job leaves its file waiting";
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_FALSE(m_worker.Stop()) << "nothing runs now";
    // Wakes any transcoder that is still suspended, so that none stays behind frozen.
    SignalTranscoders(SIGCONT);
}

// A member who quits while a job is only starting does not wait for the
// job: with no grace at all, no server that would hang is waited for.
TEST_F(MediaTranscodeWorkerTest, AStopWhileAJobStartsEndsWithoutWaitingForTheJob)
{
    const std::string movie = AddFile("long.mp4", "0003", "long.mp4");
    m_worker.SetStopGrace(std::chrono::milliseconds(0));
    std::mutex mutex;
    std::condition_variable changed;
    bool starting = false;
    bool released = false;
    // Holds the worker's thread inside its 0% report until the test sets released, which keeps the
    // job at its start while Stop is called. Should the job go on after that, its next report
    // freezes the transcoder, and a stop that waited for it would hang.
    m_notices->onStatus = [&](const std::string& text) {
        std::unique_lock lock(mutex);
        if (text.find("(0%)") == std::string::npos) {
            SignalTranscoders(SIGSTOP); // a job under way never asks to go on again
            return;
        }
        starting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    ASSERT_EQ(m_worker.Start(0), 1);
    {
        std::unique_lock lock(mutex);
        // The predicate covers the case where the worker got to the hook before this wait began,
        // when the notification would otherwise be missed.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return starting; }));
    }
    // Stop runs on a thread of its own, because the worker is still held in the hook and the test
    // must go on to release it.
    auto stopped = std::async(std::launch::async, [this] { return m_worker.Stop(); });
    // The hook is let go only after Cancel has returned S_OK, so the request is in place before
    // the job can take another step.
    EXPECT_TRUE(WaitFor([this] { return m_worker.Cancel() == S_OK; }));
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex, so the change cannot slip between the hook's check and its sleep
        // and leave it waiting for good.
        released = true;
    }
    changed.notify_all();
    const bool ended = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the stop waited for a server that never answers";
    // On failure the frozen transcoder is killed, so that the get() below can return and the test
    // reports an error instead of hanging.
    if (!ended)
        SignalTranscoders(SIGKILL);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(DecodeState(movie), 1) << "a stopped job leaves its file waiting";
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(MediaTranscodeWorkerTest, AStartDuringAPassRunsOneMorePass)
{
    const std::string movie = AddFile("movie.mp4", "0003", "movie.mp4");
    ASSERT_TRUE(StartAndWaitForAJob());
    // Added when the first job has already shown its status, so the pass in progress began without
    // this file.
    const std::string song = AddFile("song.mp3", "0002", "song.mp3");
    ASSERT_EQ(m_worker.Start(0), 1);
    // The worker must count as running until the extra pass is over too; otherwise the song could
    // still be at 1 here.
    ASSERT_TRUE(WaitFor([this] { return !m_worker.IsRunning(); }));
    EXPECT_EQ(DecodeState(movie), 2);
    EXPECT_EQ(DecodeState(song), 3) << "found by the second pass";
}

TEST_F(MediaTranscodeWorkerTest, TheManagerAnswersThroughTheRegisteredWorker)
{
    MediaTranscodeMgr* const manager = MediaTranscodeMgr::GetInstance();
    manager->SetControl(&m_worker);
    // The worker is registered but idle, so there is nothing to stop.
    EXPECT_FALSE(manager->StopTranscoding()) << "no worker runs";
    const std::string song = AddFile("song.mp3", "0002", "song.mp3");
    EXPECT_EQ(manager->RestartTranscoding(), 1);
    EXPECT_TRUE(WaitFor([manager] { return !manager->IsTranscoding(); }));
    EXPECT_EQ(DecodeState(song), 3);
    // The manager is a single instance that outlives the test, while the worker is a member of the
    // fixture, so the pointer must be taken back. Without a worker the manager answers that
    // nothing is running.
    manager->SetControl(nullptr);
    EXPECT_FALSE(manager->IsTranscoding());
}

} // namespace
