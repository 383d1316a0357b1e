// Hosts a small mixed album without windows: two pictures (one turned 90
// degrees), a song and a movie, all made here, on the loopback server, with
// the filters, the media plug-in and the transcoder registered as an
// installer does. Prints the job's states as the upload reports them, then
// what the server recorded: the capacity query, the inquiry and the ids the
// server was asked about, the invitation document, the upload session and
// each PUT with its two headers, length and MD5.
// Run: scripts/loopback-only build/tests/transfers/hosted/demo/tulk_hosted_demo
#include "core/live/RefCounted.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/PluginPictureService.h"
#include "netcore/VadroNetCore.h"
#include "tests/support/CoreDirectory.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaModules.h"
#include "tests/support/NullNetCore.h"
#include "tests/support/TempHome.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/HostedUploadSession.h"
#include "transfers/hosted/IHostedUploadHost.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

namespace fs = std::filesystem;

// Ties each file's row to the folder row added in main. Both must use the same value for a file to
// be found on disk.
constexpr char kPathGuid[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
// Names the batch record and is also the request's coupon, so the upload and the stored invitation
// refer to the same batch.
constexpr char kBatch[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr char kDate[] = "20240102 03:04:05";

// Has no name for 7 and answers "?" for it, as for other numbers not listed, so an unexpected
// state still prints.
const char* StateName(int state)
{
    switch (state) {
    case 1: return "capacity";
    case 2: return "preparing";
    case 3: return "inquiry";
    case 4: return "invitation";
    case 5: return "upload session";
    case 6: return "uploading";
    case 8: return "done";
    case 9: return "cancelled";
    case 10: return "failed";
    default: return "?";
    }
}

// Remembers the last state and index printed and stays silent while both are unchanged. The rate
// on a line is therefore the one known when that step or file began.
class PrintedProgress : public IHostedUploadSessionProgressCallback {
public:
    // One line a step and file; the rate's updates within a file are left out.
    void OnProgress(int state, int index, int count, double rate) override
    {
        if (state == m_state && index == m_index)
            return;
        m_state = state;
        m_index = index;
        std::printf("state %d %-14s %d/%d  %.0f bytes/s\n", state, StateName(state), index, count, rate);
    }
    void OnMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
    bool IsCancelled() override { return false; }

private:
    // No report is expected with state 0 and index -1, so the first one always differs and is
    // printed.
    int m_state = 0;
    int m_index = -1;
};

// File names pass through unchanged, so the invitation shows them as they are on disk. A failed
// invitation is only printed, and the batch record is left alone.
class PrintedHost : public IHostedUploadHost {
public:
    std::string DisplayFileName(const std::string& fileName) override { return fileName; }
    void InviteUploadFailed(const std::string& batchGuid, const std::string& status) override
    {
        std::printf("INVITE_UPDATE_NOTIFICATION SCA_InviteUploadFailed %s %s\n", batchGuid.c_str(), status.c_str());
    }
};

// Fields that do not apply are 0: a song has no size and a picture no bit rate. AddRecord uses the
// bit rate to tell clips from pictures.
struct DemoFile {
    const char* name;
    const char* contentType;
    int width;
    int height;
    int rotation;
    int bitrate;
};

// A file needs two rows with the same FileGUID, one for its facts and one for its place on disk.
// The second is added only if the first succeeded.
bool AddRecord(const DemoFile& file, const std::string& guid)
{
    CT_FileInfo info;
    info.FileGUID.SetValue(guid);
    info.Name.SetValue(file.name);
    info.PathGUID.SetValue(kPathGuid);
    info.Date.SetValue(kDate);
    info.ContentTypeFlag.SetValue(file.contentType);
    info.ResX.SetValue(file.width);
    info.ResY.SetValue(file.height);
    info.Rotation.SetValue(file.rotation);
    info.MediaBitrate.SetValue(file.bitrate);
    // In milliseconds, the length of the clips main makes. The song with 128000 gets 2000, and
    // a.jpg with 0 gets 0.
    info.MediaDuration.SetValue(file.bitrate > 0 ? 2000 : 0);
    CT_LocalFiles local;
    local.PathGUID.SetValue(kPathGuid);
    local.Filename.SetValue(file.name);
    local.FileGUID.SetValue(guid);
    return DB_AddRecord(&info) == 1 && DB_AddRecord(&local) == 1;
}

void PrintRecords(LoopbackServer& server)
{
    std::printf("\nthe server's records:\n");
    // The server answers in text, and std::stoi throws if the answer does not start with a number.
    const int count = std::stoi(server.Command("count"));
    for (int i = 0; i < count; ++i) {
        const std::string method = server.Recorded(i, "method");
        // A PUT is described by its path, headers, length and digest. The other requests are told
        // apart by the element they carry, so the PUT's line is finished here.
        if (method == "PUT") {
            std::printf("PUT %s session-token=%s item-token=%s length=%s md5=%s\n", server.Recorded(i, "path").c_str(),
                        server.Recorded(i, "header:x-vadro-session-token").c_str(),
                        server.Recorded(i, "header:x-vadro-item-token").c_str(),
                        server.Recorded(i, "length").c_str(), server.Recorded(i, "digest").c_str());
            continue;
        }
        const std::string element = server.Recorded(i, "element");
        std::printf("%s %s", method.c_str(), element.c_str());
        if (element == "UploadInquiryRequest")
            std::printf(" ids: %s", server.Recorded(i, "ids").c_str());
        else if (element == "InviteUpload")
            std::printf(" ticket %s\n  %s", server.Recorded(i, "ticket").c_str(),
                        server.Recorded(i, "document").c_str());
        else if (element == "UploadSessionEnd")
            std::printf(" completion %s", server.Recorded(i, "completion").c_str());
        std::printf("\n");
    }
}

} // namespace

int main()
{
    // Declared first so that it is destroyed last: the profile, cache, album and temporary folder
    // all lie inside it.
    const TempHome home;
    std::string failure;
    if (!InstallMediaModules(failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    PluginPictureService pictureService;
    // The scope refers to the service, so it is declared after it and ends before it.
    const CurrentInstance<IPluginPictureDecoder>::Scope pictures(pictureService);
    const fs::path album = home.path() / "album";
    // Becomes TMPDIR below, so temporary files made during the upload land in the demo's own home
    // and go away with it.
    const fs::path temp = home.path() / "tmp";
    const fs::path profile = home.path() / "profile";
    for (const fs::path& folder : {album, temp, profile})
        fs::create_directories(folder);
    ::setenv("TMPDIR", temp.c_str(), 1);

    LoopbackServer server;
    // The commands run from left to right and stop at the first that is not answered with "ok".
    // The ids asked for use the positions in the file list below.
    if (!server.IsRunning() || server.Command("directory endpoints") != "ok" || server.Command("hosted_reset") != "ok"
        || server.Command("hosted_required IT0 IS1 IL1 AT2 AC2 VT3 VF3 VC3") != "ok") {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    // The core receives plain pointers to these two. The references held here keep them alive
    // until main returns, which is after the core is shut down.
    auto events = MakeRefCounted<NullEventHandler>();
    auto peers = MakeRefCounted<NullDatabase>();
    VadroNetCore* core = nullptr;
    if (VadroNetCore::Startup(events.get(), peers.get(), tulk::test::NoPeerRequests(), Clock::Real(), &core) != VNC_OK)
        return 1;
    // The core has to have the directory before the session runs, since that is where it learns
    // the addresses of the loopback endpoints.
    if (server.Command("directory plain") != "ok"
        || !FetchCoreDirectory(core, server.CaPath(), server.HttpsUrl("/directory"))) {
        std::fprintf(stderr, "the directory could not be fetched\n");
        return 1;
    }

    // Stays 1 until the session has returned its own result, so it can stand for success only
    // after a real run.
    int result = 1;
    {
        // The inner block makes the session, image cache and databases go, in that order, before
        // the network core is shut down below.
        const CProfileDatabases databases;
        // Each step needs the one before it: dispatch works on open databases, and the cache
        // folders are made under the root just set.
        if (!OpenDatabases(profile.string() + "/") || !StartDatabaseDispatch()
            || MediaFileCache_SetRoot((home.path() / "PCache").string()) != 1 || !MediaFileCache_CreateFolders()) {
            std::fprintf(stderr, "could not open the profile\n");
            return 1;
        }
        CLiveImageCache imageCache;
        const CurrentInstance<IThumbnailImageCache>::Scope imageCacheCurrent(imageCache);
        CT_LocalPaths path;
        path.PathGUID.SetValue(kPathGuid);
        path.PathName.SetValue(album.string() + "/");
        (void)DB_AddRecord(&path);
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(kBatch);
        batch.BatchDate.SetValue(kDate);
        batch.BatchStatus.SetValue("1001");
        (void)DB_AddRecord(&batch);

        // The order gives each file its index: IT0 is a.jpg, IS1 and IL1 are b.jpg, AT2 and AC2
        // the song, and the ids ending in 3 the movie.
        const std::vector<DemoFile> files{{"a.jpg", "0001", 640, 480, 0, 0},
                                          {"b.jpg", "0001", 400, 300, 90, 0},
                                          {"song.mp3", "0002", 0, 0, 0, 128000},
                                          {"movie.mp4", "0003", 320, 240, 0, 348000}};
        MediaFixtureSpec movie;
        movie.seconds = 2;
        // Copies the movie's two seconds, then drops the video by setting the width to 0.
        MediaFixtureSpec song = movie;
        song.width = 0;
        song.audioCodec = "libmp3lame";
        std::string error;
        // b.jpg is drawn 400 by 300, unturned. Its 90 degrees stand only in the record, and the
        // preparation has to apply them.
        if (!WriteHostedPicture(album / "a.jpg", 640, 480) || !WriteHostedPicture(album / "b.jpg", 400, 300)
            || !WriteMediaFixture((album / "song.mp3").string(), song, &error)
            || !WriteMediaFixture((album / "movie.mp4").string(), movie, &error)) {
            std::fprintf(stderr, "could not make the files %s\n", error.c_str());
            return 1;
        }
        std::vector<std::string> guids;
        for (const DemoFile& file : files) {
            // Thirty-one F's and the file's number counted from 1, so a.jpg ends in 1. The 32
            // characters hold for up to nine files.
            guids.push_back(std::string(31, 'F') + std::to_string(guids.size() + 1));
            if (!AddRecord(file, guids.back())) {
                std::fprintf(stderr, "could not add %s\n", file.name);
                return 1;
            }
            std::printf("file %zu: %s (%s) %s\n", guids.size() - 1, file.name, file.contentType, guids.back().c_str());
        }

        HostedUploadRequest request;
        request.recipients = {{1, "ann@example.org", "c1"}};
        request.personalMessage = "our trip";
        request.inviteCoupon = kBatch;
        request.inviteType = "0001";
        request.albumGuid = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
        request.albumName = "Trip";
        // Taken from the same list the GUIDs were made from, so the count in the request agrees
        // with what the session is given.
        request.mediaCount = static_cast<int>(files.size());
        (void)server.Command("clear");
        std::printf("\nthe job's states:\n");
        PrintedProgress progress;
        PrintedHost host;
        // The session is given pointers to the progress and the host, so both are declared before
        // it and outlive it.
        HostedUploadSession session(guids, request, &progress, &host, LoadHostedArt);
        result = session.Run();
        std::printf("result %d\n", result);
        // The records were cleared just before the session was made, so the fetch of the directory
        // is not among the requests listed.
        PrintRecords(server);
    }
    MediaFileCache_SetRoot("");
    (void)VadroNetCore::Shutdown();
    RemoveMediaModules();
    // Any result other than 0 becomes exit code 1, so a script can tell success from failure
    // without knowing the job's codes.
    return result == 0 ? 0 : 1;
}
