/*
 * Follows pictures, songs, movies and a camera RAW file through folder scans, the file check, the
 * watched folder, uploads to a contact and the decode workers. The files are made once for the
 * suite, and each test copies them into a folder and profile of its own, where SetUp() opens a
 * session and loads the plug-ins. The first tests compare what the database holds with the one
 * expected album. The last three make a worker pool current and test probing in its processes,
 * including a worker that is killed and a movie that never ends.
 */
#include "core/files/FolderWatcher.h"
#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/WFDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/PluginPictureService.h"
#include "imaging/UserSession.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "media/plugins/MediaFileInfo.h"
#include "media/plugins/PluginContract.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/QuietTransferHost.h"
#include "tests/support/TempHome.h"
#include "tests/support/UserSettingsScope.h"
#include "tests/support/WatchedFolderRuns.h"
#include "transfers/TransferManager.h"
#include "ui/albums/AlbumFileCheck.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/ScanAlbumBuilderProgressCallback.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kMachine(32, '9');
const std::string kClient(32, '8');

// The session's identity and scan options, as the application's host gives them.
class Host : public IWatchedFolderHost {
public:
    // The options are registered in the constructor's body, when all members, the settings scope
    // included, already exist.
    Host()
    {
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kClient, false);
        options.RegisterDWORD("AlbumScanPrivate", "Application", 1, false);
        for (const char* kind : {"DoScanImage", "DoScanVideo", "DoScanAudio"})
            options.RegisterDWORD(kind, "Application", 1, false);
        // The native plug-ins beside the program, not beside this test.
        options.RegisterString("ImagePluginDir", "Global", BuildPath("APP_MODULES"), false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    // There is no live collection of albums in these tests; what a scan makes is read from the
    // database.
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
    // Holds a reference to the options and therefore has to be declared after them.
    tulk::test::UserSettingsScope identity{options};
};

// Ignores all progress and does not cancel, so a scan runs to its end.
class Quiet : public IScanAlbumBuilderProgressCallback {
public:
    void OnFileAdded(const std::string&) override {}
    void OnScanningFolder(const std::string&) override {}
    void OnAlbumCreated(const std::string&) override {}
    void OnScanFinished() override {}
    bool IsCancelled() override { return false; }
};

// A folder "Media" of a JPEG, an MP3, a short MP4, a camera RAW file (a DNG
// under one of the RAW plug-in's extensions) and a text, in a profile whose
// modules beside the program are registered by the program's own
// registration and whose plug-ins are loaded as a session loads them. The
// registry is the suite's: the modules keep theirs for the process.
class MediaAlbumFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first, because Fixtures() lies inside this home.
        s_home = std::make_unique<TempHome>();
        platform::RegistryReset();
        ASSERT_TRUE(RegisterShippedModules(BuildPath("APP_MODULES")));
        // The media are encoded once here; the tests only copy them, which is quicker and leaves
        // the originals untouched.
        WriteFiles(Fixtures());
    }

    static void TearDownTestSuite()
    {
        // The registry is cleared while the home still exists, the reverse of the order in
        // SetUpTestSuite().
        platform::RegistryReset();
        s_home.reset();
    }

    void SetUp() override
    {
        const auto* const test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The home is shared by the suite, so each test gets a folder under its own name and does
        // not meet another's files or database.
        m_root = s_home->path() / test->name();
        m_folder = m_root / "Media";
        // This also creates m_root, which the copy below needs as the parent of its target.
        fs::create_directories(m_root / "profile");
        fs::copy(Fixtures(), m_folder);
        // The session opens the profile's database and has to come before the dispatch for watched
        // folders. The plug-ins are loaded next, and their file types made current only after
        // that.
        m_session = CUserSession::Open((m_root / "profile").string());
        ASSERT_NE(m_session, nullptr);
        ASSERT_TRUE(StartWatchedFolderDispatch());
        LoadImagePlugins(m_host.options, m_host.options);
        m_decoderCurrent = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(m_decoder);
        m_typesCurrent = std::make_unique<CurrentInstance<IPluginFileTypes>::Scope>(GetLoadedPluginTypes());
    }

    void TearDown() override
    {
        // The scope refers to the types of the loaded plug-ins, so it ends before they are
        // unloaded.
        m_typesCurrent.reset();
        UnloadImagePlugins();
        // Without a session SetUp() stopped before starting the dispatch, and there is nothing to
        // stop. Otherwise it has to end while the session is still open.
        if (m_session)
            DispatchStop(GetWFDispatch());
        m_session.reset();
        m_decoderCurrent.reset();
        ShutdownImagePlugins();
    }

    static fs::path Fixtures() { return s_home->path() / "fixtures"; }

    static void WriteFiles(const fs::path& folder)
    {
        fs::create_directories(folder);
        Bitmap32 picture;
        ASSERT_TRUE(picture.Create(64, 48));
        std::size_t size = 0;
        const MallocBytes jpeg = CLiveJpegEncoder().Encode(picture, size);
        ASSERT_TRUE(jpeg);
        std::ofstream(folder / "photo.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(size));
        MediaFixtureSpec spec;
        spec.seconds = 1;
        spec.width = 64;
        spec.height = 48;
        std::string error;
        ASSERT_TRUE(WriteMediaFixture((folder / "clip.mp4").string(), spec, &error)) << error;
        // The same spec is used again for the song: the length of one second stays, the width
        // drops to zero and an MP3 encoder is named.
        spec.width = 0;
        spec.audioCodec = "libmp3lame";
        ASSERT_TRUE(WriteMediaFixture((folder / "song.mp3").string(), spec, &error)) << error;
        ASSERT_TRUE(WriteSyntheticDng(folder / "camera.cr2", 256, 170));
        std::ofstream(folder / "notes.txt") << "no media";
    }

    // Looks the file up by its path, so it has to be listed or scanned first; an unknown path
    // fails the test.
    static std::string FileGuidOf(const fs::path& path)
    {
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path.string(), pathGuid, fileGuid)) << path;
        return fileGuid;
    }

    static std::unique_ptr<CT_FileInfo> Row(const std::string& fileGuid)
    {
        auto row = std::make_unique<CT_FileInfo>();
        EXPECT_TRUE(DB_GetFileInfo(fileGuid, row.get())) << fileGuid;
        return row;
    }

    // The album's files as "name kind type", sorted by name.
    static std::map<std::string, std::string> AlbumFiles(const std::string& albumName)
    {
        CT_AlbumInfo album;
        std::vector<std::string> guids;
        std::map<std::string, std::string> files;
        // The wait lets queued writes reach the tables before the album's files are read. If a
        // step fails the map stays empty, and the caller's comparison reports it.
        if (!tulk::test::ReadNamedAlbumRow(albumName, &album) || !WaitForDatabaseIdle()
            || !DB_GetAlbumFileGuids(album.AlbumGUID.GetValue(), &guids, true))
            return files;
        for (const std::string& guid : guids) {
            const std::unique_ptr<CT_FileInfo> row = Row(guid);
            files[row->Name.GetValue()] = row->ContentTypeFlag.GetValue() + " " + row->Type.GetValue();
        }
        return files;
    }

    // Shared by all tests of the suite: made before the first and released after the last.
    static inline std::unique_ptr<TempHome> s_home;
    fs::path m_root;
    fs::path m_folder;
    Host m_host;
    // Makes m_host current for as long as the fixture lives. Declared after the host, it is also
    // gone before it.
    CurrentInstance<IWatchedFolderHost>::Scope m_hostCurrent{m_host};
    std::unique_ptr<CUserSession> m_session;
    PluginPictureService m_decoder;
    std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> m_decoderCurrent;
    std::unique_ptr<CurrentInstance<IPluginFileTypes>::Scope> m_typesCurrent;
};

// The first number is the kind: 0001 for a picture, 0002 for audio and 0003 for video. The text
// file is missing because no scan should take it.
const std::map<std::string, std::string> kAlbum = {
    {"clip.mp4", "0003 0000"}, {"photo.jpg", "0001 0005"}, {"camera.cr2", "0001 0000"}, {"song.mp3", "0002 0000"}};

} // namespace

TEST_F(MediaAlbumFilesTest, AScanTakesEveryMediaFileWithItsKindAndEachGetsAThumbnail)
{
    Quiet quiet;
    ScanAlbumBuilder builder(m_folder.string(), nullptr, true, false);
    builder.SetCallback(&quiet);
    builder.Start();
    // The scan runs in a thread of its own, so its album is complete only after this wait.
    builder.WaitForThread();

    EXPECT_EQ(AlbumFiles("Media"), kAlbum);
    for (const char* name : {"song.mp3", "clip.mp4"}) {
        const std::unique_ptr<CT_FileInfo> row = Row(FileGuidOf(m_folder / name));
        // Durations are in milliseconds. The files last about one second, so more than 500 shows
        // that a real length was read.
        EXPECT_GT(row->MediaDuration.GetValue(), 500) << name;
        EXPECT_GT(row->MediaBitrate.GetValue(), 0) << name;
    }
    for (const auto& [name, kind] : kAlbum) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(GetFileThumbnail(FileGuidOf(m_folder / name), bytes)) << name;
        EXPECT_FALSE(bytes.empty()) << name;
    }

    // A scan that takes no audio or video leaves them out.
    m_host.options.SetDWORD("DoScanAudio", 0, false);
    m_host.options.SetDWORD("DoScanVideo", 0, false);
    // A copy under another name gives the second scan its own album, "Pictures", and leaves the
    // first one's files out of it.
    fs::copy(m_folder, m_root / "Pictures");
    ScanAlbumBuilder pictures((m_root / "Pictures").string(), nullptr, true, false);
    pictures.SetCallback(&quiet);
    pictures.Start();
    pictures.WaitForThread();
    EXPECT_EQ(AlbumFiles("Pictures"),
              (std::map<std::string, std::string>{{"photo.jpg", "0001 0005"}, {"camera.cr2", "0001 0000"}}));
}

TEST_F(MediaAlbumFilesTest, TheFileCheckOfPickedFilesKeepsMusicAndMovies)
{
    CFilePtrList disk;
    CFilePtrList database;
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("Listing"));
    {
        // The listing runs in the role of the UI thread, as in the program. The scope ends before
        // the lookups that follow.
        const ThreadRoleScope ui(ThreadRole::Ui);
        ASSERT_TRUE(ListFolderFiles(m_folder.string() + "/", kFolderPictures | kFolderAudio | kFolderVideo,
                                    FolderBrowser::AlbumFileSelect, disk, database, *shown));
    }
    std::vector<std::string> picked;
    for (const char* name : {"photo.jpg", "song.mp3", "clip.mp4", "camera.cr2"})
        picked.push_back(FileGuidOf(m_folder / name));
    // Four of the five files; notes.txt is none of the kinds asked for.
    EXPECT_EQ(shown->GetCount(), 4);

    std::vector<std::string> checked = picked;
    // The first callback answers false each time and the second ignores its numbers, so the check
    // goes through the whole list. It has to return 0 and leave the picks as they were, in the
    // same order.
    EXPECT_EQ(VerifyAlbumFileList(checked, [] { return false; }, [](int, int) {}), 0);
    EXPECT_EQ(checked, picked);
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const std::unique_ptr<CT_FileInfo> row = Row(picked[i]);
        // A size above zero is expected for the song as well, not just for pictures and movies.
        EXPECT_GT(row->ResX.GetValue(), 0) << row->Name.GetValue();
        EXPECT_GT(row->ResY.GetValue(), 0) << row->Name.GetValue();
        EXPECT_EQ(row->ContentTypeFlag.GetValue() + " " + row->Type.GetValue(), kAlbum.at(row->Name.GetValue()));
    }
}

TEST_F(MediaAlbumFilesTest, AWatchedFolderTakesAnMp3CopiedInLater)
{
    // Removed so that the first scan does not know the song and its later arrival is a real
    // change.
    fs::remove(m_folder / "song.mp3");
    std::string pathGuid;
    ASSERT_TRUE(DB_GetFolderPathGuid(m_folder.string(), pathGuid));
    CMapStringToPtr records;
    auto record = std::make_unique<CT_WatchedLocalFolderList>();
    record->WatchedFolderGUID.SetValue(pathGuid);
    // The map stores plain object values, so the record leaves its unique pointer here.
    records.SetAt(pathGuid, ObjectValue(record.release()));
    m_host.watched.TakeRecords(records);
    // Three are the photo, the movie and the camera file, as the song is gone and the text does
    // not count.
    EXPECT_EQ(RunFullScan(m_host.watched), 3);

    // The folder watcher tells of the new file as the frame hands it on.
    fs::copy_file(Fixtures() / "song.mp3", m_folder / "song.mp3");
    // The one file that was copied in is all this scan takes, after which the album equals one
    // scanned whole.
    EXPECT_EQ(RunChangedPathScan(static_cast<int>(CFolderWatcher::FolderChangeKind::Created),
                                 (m_folder / "song.mp3").string(), "", nullptr),
              1);
    EXPECT_EQ(AlbumFiles("Media"), kAlbum);
    EXPECT_GT(Row(FileGuidOf(m_folder / "song.mp3"))->MediaDuration.GetValue(), 500);
}

TEST_F(MediaAlbumFilesTest, AContactsRequestForTheWholeFileIsServedForEveryMediaFile)
{
    QuietTransferHost host;
    // Declared after its host, which it uses, and so destroyed before it.
    CTransferManager transfers(host);
    transfers.StartThread();
    for (const char* name : {"photo.jpg", "song.mp3", "clip.mp4", "camera.cr2", "notes.txt"}) {
        UploadRequest request;
        request.fileGuid = std::string(32, 'F');
        request.peerGuid = std::string(32, '1');
        request.path = (m_folder / name).string();
        // Not the true size of the files: the photo, for one, is 64 by 48. Finding 320 by 240 in
        // the result shows that the request's numbers are passed on.
        request.pictureSize[0] = 320; // as the file's record holds it
        request.pictureSize[1] = 240;
        int actual[2] = {};
        RefPtr<CLiveDataSource> source = transfers.OpenUploadSource(request, actual);
        if (std::string(name) == "notes.txt") {
            EXPECT_EQ(source, nullptr) << "a file that opens as no picture is never sent whole";
            continue;
        }
        ASSERT_NE(source, nullptr) << name;
        // An equal length means that the file goes out as it is, not as a smaller picture made
        // from it.
        EXPECT_EQ(source->GetSize(), static_cast<std::int64_t>(fs::file_size(m_folder / name))) << name;
        EXPECT_EQ(actual[0], 320) << name;
        EXPECT_EQ(actual[1], 240) << name;
        // Marks the stream as dropped, since nobody will read from it, before the next file is
        // opened.
        source->SetStatus(StreamDropped);
    }
    transfers.StopThread();
}

namespace {

// The program's decode workers, as the program makes them current.
std::string DecodeWorkerProgram()
{
    return std::string(BuildPath("APP_MODULES")) + "/tulkdecode";
}

// Whether the process holds the file open: a worker holds a job's file from
// the moment it takes the job.
bool HoldsFile(pid_t process, const fs::path& file)
{
    // With an error code, a process that has already ended gives an empty range instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        // A descriptor may close between the listing and this read. The path is then empty and
        // matches no file.
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == file)
            return true;
    }
    return false;
}

// A movie whose bytes never come (a pipe kept open by its own writer): its
// probe waits until it is ended from outside. Closing the writer ends it.
class StalledMovie {
public:
    explicit StalledMovie(const fs::path& path) : m_path(path)
    {
        // Opening the pipe for reading and writing does not wait for a partner on Linux. It also
        // counts as a writer, so a reader waits for bytes instead of meeting the end. The
        // descriptor is closed on exec, as a worker that inherited it would keep the pipe open
        // after Release().
        if (mkfifo(path.c_str(), 0600) == 0)
            m_writer = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~StalledMovie() { Release(); }
    // A copy would close the same descriptor a second time.
    StalledMovie(const StalledMovie&) = delete;
    StalledMovie& operator=(const StalledMovie&) = delete;

    // False if the pipe could not be made or opened; a test has to ask before it relies on the
    // stall.
    bool Ready() const { return m_writer >= 0; }
    // May be called more than once: the descriptor is set to -1 after closing, so the destructor
    // does nothing after an earlier call.
    void Release()
    {
        if (m_writer >= 0)
            close(m_writer);
        m_writer = -1;
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    int m_writer = -1;
};

} // namespace

// The songs and movies added to an album are read by the program's decode
// workers, not by the program: their kind, duration, bit rate and picture
// size still reach the file's record.
TEST_F(MediaAlbumFilesTest, SongsAndMoviesAreProbedInTheDecodeWorkers)
{
    // Each of the sources: the demultiplexer, the AVI splitter's reader, the
    // MP3 source and the movie source.
    MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.width = 64;
    spec.height = 48;
    spec.videoCodec = "mpeg4";
    std::string error;
    // Written into this test's own copy of the folder, so the shared fixtures stay as the other
    // tests expect them.
    for (const char* name : {"clip.avi", "clip.mov"})
        ASSERT_TRUE(WriteMediaFixture((m_folder / name).string(), spec, &error)) << error;
    DecodeWorkerPool workers(DecodeWorkerProgram());
    // While this scope lives, probes go to the pool. Declared second, it ends before the pool
    // does.
    const DecodeWorkerPool::Scope current(workers);
    // The expected facts of each file. The movies keep the size of their spec, while 96 by 96 is
    // expected for the song, whose spec had a width of zero.
    const struct {
        const char* name;
        const char* kind;
        int width, height;
    } files[] = {{"clip.mp4", "0003", 64, 48},
                 {"clip.avi", "0003", 64, 48},
                 {"clip.mov", "0003", 64, 48},
                 {"song.mp3", "0002", 96, 96}};
    for (const auto& file : files) {
        CT_FileInfo record;
        ASSERT_TRUE(ReadFileFacts((m_folder / file.name).string(), record)) << file.name;
        EXPECT_EQ(record.ContentTypeFlag.GetValue(), file.kind) << file.name;
        EXPECT_GT(record.MediaDuration.GetValue(), 500) << file.name;
        // The upper limit catches a wrong unit or a wrong length, while half a second either way
        // leaves room for what an encoder adds.
        EXPECT_LT(record.MediaDuration.GetValue(), 1500) << file.name;
        EXPECT_GT(record.MediaBitrate.GetValue(), 0) << file.name;
        EXPECT_EQ(record.ResX.GetValue(), file.width) << file.name;
        EXPECT_EQ(record.ResY.GetValue(), file.height) << file.name;
    }
    // The probes run one after another, so a single worker has served all four files and was not
    // replaced in between.
    EXPECT_EQ(workers.Workers().size(), 1u);
}

// A worker killed while it probes a movie fails that movie as an unreadable
// file; the next movie is probed by a fresh worker.
TEST_F(MediaAlbumFilesTest, AProbeWhoseWorkerIsKilledFailsThatFileAndTheNextIsProbed)
{
    DecodeWorkerPool workers(DecodeWorkerProgram());
    const DecodeWorkerPool::Scope current(workers);
    StalledMovie stalled(m_folder / "stalled.mp4");
    ASSERT_TRUE(stalled.Ready());
    // The probe blocks until its worker answers, so it runs in another thread while this one looks
    // for the worker.
    auto probe = std::async(std::launch::async, [&stalled] {
        MediaFileInfo info;
        return GetMediaFileInfo(stalled.Path().string(), &info);
    });
    pid_t prober = 0;
    // Looks every 20 milliseconds, at most 200 times, which gives a worker about four seconds to
    // take the file.
    for (int wait = 0; wait < 200 && prober == 0; ++wait) {
        for (const pid_t worker : workers.Workers())
            if (HoldsFile(worker, stalled.Path()))
                prober = worker;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(prober, 0) << "no worker took the movie";
    // The check matters: kill() with process 0 would signal the whole process group, this test
    // included.
    if (prober != 0) {
        EXPECT_EQ(kill(prober, SIGKILL), 0);
    }
    // The pipe is still open here, so a probe that ends within these five seconds did so because
    // its worker died.
    const bool ended = probe.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the probe waits on past its worker's end";
    stalled.Release(); // a probe still reading meets the pipe's end
    // Comes after the release, so that a probe still waiting cannot block this call. A killed
    // worker counts as a failed file, which is 0.
    EXPECT_EQ(probe.get(), 0);

    MediaFileInfo info;
    // The pool has to go on after the loss: the same call now succeeds for a readable movie.
    EXPECT_EQ(GetMediaFileInfo((m_folder / "clip.mp4").string(), &info), 1);
    EXPECT_GT(info.duration, 500);
    EXPECT_EQ(info.mediaType, kMediaTypeVideo);
}

// A movie whose probe never ends fails within its worker's deadline, and
// so does its thumbnail: no caller waits for ever on one file.
TEST_F(MediaAlbumFilesTest, AMovieWhoseProbeNeverEndsFailsWithinItsWorkersDeadline)
{
    DecodeWorkerPool workers(DecodeWorkerProgram());
    const DecodeWorkerPool::Scope current(workers);
    StalledMovie stalled(m_folder / "stalled.mp4");
    ASSERT_TRUE(stalled.Ready());
    const auto start = std::chrono::steady_clock::now();
    auto probe = std::async(std::launch::async, [&stalled] {
        MediaFileInfo info;
        return GetMediaFileInfo(stalled.Path().string(), &info);
    });
    // Well past the deadline of a job of no bytes (four times its CPU seconds
    // and a few more), which sanitized builds make ten times as long.
    const auto bound = std::chrono::seconds(8 * decodewire::CpuSeconds(0) + 20);
    const bool ended = probe.wait_for(bound) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the probe never ended";
    // If the deadline did not work, this ends the stalled read, and the test fails instead of
    // hanging in get().
    stalled.Release();
    EXPECT_EQ(probe.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);

    MediaFileInfo info;
    // A song probed afterwards shows that the pool is still usable once a deadline has passed.
    EXPECT_EQ(GetMediaFileInfo((m_folder / "song.mp3").string(), &info), 1);
    EXPECT_EQ(info.mediaType, kMediaTypeAudio);
}
