/*
 * Runs clips made on the spot through the hosted-media preparer, and then through whole uploads to
 * the loopback server, using the registered transcoder. One static suite object owns the clips,
 * the module registration and a count of transcoder starts, and both fixtures borrow it for the
 * length of their suite. Each test first prepares or uploads with the source files in place and
 * checks the cut clips, the thumbnails and what the server recorded. It then deletes the sources
 * and repeats the work, so that only the media cache can supply the same entries. The modules have
 * to be registered and the clips written before a test copies one into its home folder.
 */
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/PluginPictureService.h"
#include "media/graphs/MediaTranscoderInterfaces.h"
#include "media/graphs/MediaTranscoderProxy.h"
#include "platform/com/ComActivation.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaModules.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "tests/transfers/hosted/HostedServerFixture.h"
#include "transfers/hosted/HostedMediaPreparer.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

// A 2-second movie, sound and song made with FFmpeg (and LAME), the
// filters, the media plug-in and the transcoder registered as an installer
// does, for the length of a suite. The transcoder processes started are
// counted.
class ClipSuite {
public:
    // The order matters: the home folder exists before the modules are installed, and the
    // activator is in place before anything asks for a transcoder. An ASSERT that fails here
    // leaves only this function, so the steps after it are skipped.
    static void SetUp()
    {
        s_home = std::make_unique<TempHome>();
        std::string failure;
        ASSERT_TRUE(InstallMediaModules(failure)) << failure;
        // Takes the place of COM's start of a local server. A class other than the transcoder is
        // answered with REGDB_E_CLASSNOTREG, as if it had never been registered, so a stray
        // activation fails instead of being counted.
        platform::SetLocalServerActivator(
            [](platform::REFCLSID clsid, const std::string& command, platform::REFIID iid, void** object) {
                if (!(clsid == CLSID_MediaTranscoder))
                    return platform::REGDB_E_CLASSNOTREG;
                // Counted before the proxy is created, so a start that fails counts as well. The
                // counter is atomic because activations need not come from the thread that reads
                // it.
                ++s_transcoders;
                return MediaTranscoderProxy::Create(command, iid, object);
            });
        s_pictures = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(s_pictureService);
        s_clips = s_home->path() / "clips";
        std::filesystem::create_directories(s_clips);
        // One spec serves all three clips and is changed between the writes, so the order of the
        // writes matters: the movie needs the width as it stands, the other two need it at zero.
        MediaFixtureSpec spec;
        spec.seconds = 2;
        std::string error;
        ASSERT_TRUE(WriteMediaFixture((s_clips / "movie.mp4").string(), spec, &error)) << error;
        // A width of 0 leaves the video out. The test below relies on it when it expects exactly
        // one stream in the sound.
        spec.width = 0;
        ASSERT_TRUE(WriteMediaFixture((s_clips / "sound.m4a").string(), spec, &error)) << error;
        // The width is still 0 from the sound, so the song too is sound alone, this time encoded
        // by LAME.
        spec.audioCodec = "libmp3lame";
        ASSERT_TRUE(WriteMediaFixture((s_clips / "song.mp3").string(), spec, &error)) << error;
    }
    static void TearDown()
    {
        // The scope goes first, so the picture service is no longer the current decoder when the
        // modules behind it are unregistered. The home folder goes last because the clips lie in
        // it.
        s_pictures.reset();
        RemoveMediaModules();
        s_home.reset();
    }

    // A copy of a clip in the home folder.
    static void CopyTo(const std::string& clip, const std::filesystem::path& home)
    {
        // copy_file throws when the target exists, so a clip can be copied into one home folder
        // only once.
        std::filesystem::copy_file(s_clips / clip, home / clip);
    }

    static std::atomic<int> s_transcoders;

private:
    // Held by pointer so that the folder is made in SetUp and removed in TearDown, not during
    // static initialisation and at exit.
    static std::unique_ptr<TempHome> s_home;
    static std::filesystem::path s_clips;
    // Pictures of video and sound files come from the media plug-in.
    static PluginPictureService s_pictureService;
    static std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> s_pictures;
};

std::atomic<int> ClipSuite::s_transcoders{0};
std::unique_ptr<TempHome> ClipSuite::s_home;
std::filesystem::path ClipSuite::s_clips;
PluginPictureService ClipSuite::s_pictureService;
std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> ClipSuite::s_pictures;

class HostedClipPreparationTest : public HostedPrepFixture {
protected:
    static void SetUpTestSuite() { ClipSuite::SetUp(); }
    static void TearDownTestSuite() { ClipSuite::TearDown(); }

    // A copy of a clip and its record; returns the GUID.
    std::string AddFile(const std::string& clip, const std::string& contentType)
    {
        // The copy keeps the clip's own name, which is also the name the record gets, so the
        // record added next points at a file that is already there.
        ClipSuite::CopyTo(clip, m_home.path());
        return AddFileRecord(clip, contentType);
    }
};

TEST_F(HostedClipPreparationTest, ClipsAreCutToTheRunningTimeAndServedFromTheCacheAfterwards)
{
    UploadCapacity capacity;
    capacity.offered.fill(1);
    capacity.videoThumbWidth = 96;
    capacity.videoThumbHeight = 96;
    capacity.videoMultiFrameWidth = 320;
    capacity.videoMultiFrameHeight = 240;
    capacity.videoClipBitrate = 100000; // below every profile: the smallest
    // Running times are in milliseconds: 1000 keeps one second of the two-second clips, so a clip
    // that was not cut is told apart by its length.
    capacity.videoClipMaxRunningTime = 1000;
    capacity.audioThumbWidth = 96;
    capacity.audioThumbHeight = 96;
    capacity.audioClipBitrate = 30000;
    capacity.audioClipMaxRunningTime = 1000;
    const std::string movie = AddFile("movie.mp4", "0003");
    const std::string sound = AddFile("sound.m4a", "0002");

    // PrepareFile fills the entry in place and returns 0 for success. The filled entries are kept,
    // since the later steps compare against them.
    HostedUploadFileEntry movieEntry = HostedEntry(movie);
    ASSERT_EQ(m_preparer.PrepareFile(movieEntry, capacity), 0);
    HostedUploadFileEntry soundEntry = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(soundEntry, capacity), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_temp)); // the transcoder's outputs went into the cache

    // The tuples carry pointers to the entries, so the loop reads what PrepareFile filled in
    // without copying a whole entry for each case.
    for (const auto& [entry, variant, guid] :
         {std::tuple{&movieEntry, HV_VC, movie}, std::tuple{&soundEntry, HV_AC, sound}}) {
        std::string key;
        // The key has to be built from the same parts the preparer used, here stream "0" and 1000
        // ms. If either side changed its parts, the lookup below would find nothing.
        MediaFileCache_MakeStreamKey(key, "0", 1000);
        std::string cached;
        ASSERT_EQ(MediaFileCache_FindCachedFile(guid, kDate, key, cached), 1) << variant;
        EXPECT_EQ((*entry)[kEntryPath + static_cast<std::size_t>(variant)], cached);
        const auto streams = ProbeMedia(cached);
        ASSERT_FALSE(streams.empty()) << variant;
        for (const auto& stream : streams) { // of 2 seconds, give or take a frame of sound
            // The limits lie round the one second asked for. An uncut clip of two seconds breaks
            // the upper one, and an almost empty clip breaks the lower one.
            EXPECT_GT(stream.duration, 0.7) << variant << " " << stream.kind;
            EXPECT_LT(stream.duration, 1.5) << variant << " " << stream.kind;
        }
    }
    for (const int variant : {HV_VT, HV_VF})
        EXPECT_FALSE(movieEntry[kEntryPath + static_cast<std::size_t>(variant)].empty()) << variant;
    EXPECT_FALSE(soundEntry[kEntryPath + HV_AT].empty());

    // A running time whose 100-ns count needs more than 32 bits (7 minutes and
    // a bit; cut to 32 bits it would be 270 microseconds) keeps the whole sound.
    UploadCapacity longer = capacity;
    // 429497 ms times 10,000 is 4,294,970,000 units of 100 ns. That is 2,704 more than 2^32, and
    // those 2,704 units are the 270 microseconds named above.
    longer.audioClipMaxRunningTime = 429497;
    HostedUploadFileEntry whole = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(whole, longer), 0);
    // The running time is part of the cache key, so the longer request must get a file of its own.
    // The same path would mean the one-second cut had been served again.
    ASSERT_NE(whole[kEntryPath + HV_AC], soundEntry[kEntryPath + HV_AC]);
    const auto wholeStreams = ProbeMedia(whole[kEntryPath + HV_AC]);
    ASSERT_EQ(wholeStreams.size(), 1U);
    // The cut sound had to stay below 1.5 seconds, so more than 1.8 shows that this one was kept
    // whole.
    EXPECT_GT(wholeStreams[0].duration, 1.8);

    // With the sources gone only the cache can serve a second upload: nothing
    // is decoded or transcoded again.
    std::filesystem::remove(m_home.path() / "movie.mp4");
    std::filesystem::remove(m_home.path() / "sound.m4a");
    HostedUploadFileEntry movieAgain = HostedEntry(movie);
    ASSERT_EQ(m_preparer.PrepareFile(movieAgain, capacity), 0);
    // The whole entry is compared, cache paths included, so a variant that came back empty or
    // under another name fails here.
    EXPECT_EQ(movieAgain, movieEntry);
    HostedUploadFileEntry soundAgain = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(soundAgain, capacity), 0);
    EXPECT_EQ(soundAgain, soundEntry);
}

// Whole uploads of a mixed album against the loopback server, with the real
// transcoder in its own processes.
class HostedClipSessionTest : public HostedServerFixture {
protected:
    static void SetUpTestSuite()
    {
        // The server's suite is set up first and torn down last, so the clips and modules live
        // entirely within its lifetime.
        HostedServerFixture::SetUpTestSuite();
        ClipSuite::SetUp();
    }
    static void TearDownTestSuite()
    {
        ClipSuite::TearDown();
        HostedServerFixture::TearDownTestSuite();
    }

    // A copy of a clip and its record with the facts the file list keeps;
    // returns the GUID.
    std::string AddMedia(const std::string& clip, const std::string& contentType, int width, int height, int bitrate)
    {
        ClipSuite::CopyTo(clip, m_home.path());
        const std::string guid = AddFileRecord(clip, contentType);
        // The record is read back before the four facts are set, so the update carries the values
        // AddFileRecord stored in the other columns instead of blanks.
        CT_FileInfo info;
        EXPECT_TRUE(DB_GetFileInfo(guid, &info));
        info.ResX.SetValue(width);
        info.ResY.SetValue(height);
        info.MediaBitrate.SetValue(bitrate);
        // In milliseconds, matching the real length of the clips. The invitation shows it as
        // "0:02".
        info.MediaDuration.SetValue(2000);
        EXPECT_EQ(DB_UpdateRecordByFirstColumn(&info), 1);
        return guid;
    }
};

// The part of the invitation document that describes the file of this name.
std::string ContentOf(const std::string& document, const std::string& name)
{
    // The document carries the display name, which is "shown " followed by the file's name, so the
    // search uses that form.
    const std::size_t at = document.find("<Name>shown " + name + "</Name>");
    if (at == std::string::npos)
        return {};
    // Searches back to the nearest opening tag and on to the nearest closing one. This works
    // because the entries do not nest. The closing tag itself is left out, and a missing tag gives
    // an empty string.
    const std::size_t begin = document.rfind("<InviteContentList", at);
    const std::size_t end = document.find("</InviteContentList>", at);
    return begin == std::string::npos || end == std::string::npos ? std::string() : document.substr(begin, end - begin);
}

TEST_F(HostedClipSessionTest, AMixedAlbumPutsTheAskedItemsAndASecondUploadTranscodesNothing)
{
    // The position in this list is the digit in the item ids: a.jpg is 0, b.jpg is 1, the song is
    // 2 and the movie is 3. The entries come back in the same order.
    const std::vector<std::string> files{AddPicture("a.jpg", 640, 480), AddPicture("b.jpg", 400, 300, 90),
                                         AddMedia("song.mp3", "0002", 0, 0, 128000),
                                         AddMedia("movie.mp4", "0003", 320, 240, 348000)};
    // VC9 names no file.
    ASSERT_EQ(s_server->Command("hosted_required IT0 IS1 AT2 AC2 VT3 VC3 VC9"), "ok");
    // The counter is shared by the whole program and other tests raise it too, so it is zeroed
    // just before the run it is to measure.
    ClipSuite::s_transcoders = 0;
    std::vector<HostedUploadFileEntry> entries;
    ASSERT_EQ(Run(files, &entries), 0);
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_TRUE(m_host.failures.empty());
    EXPECT_EQ(ClipSuite::s_transcoders.load(), 2) << "one for each clip";
    // The processes end on their own time after the job has returned, so their absence is waited
    // for and not checked once.
    EXPECT_TRUE(WaitFor([] { return TranscoderProcesses(true).empty(); })) << "a transcoder outlived its clip";

    // The inquiry offers three variants for each picture and for the movie and two for the song,
    // eleven in all. The server's answer then picks from them.
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadInquiryRequest").at(0), "ids"),
              "IT0 IS0 IL0 IT1 IS1 IL1 AT2 AC2 VT3 VF3 VC3");
    // Each PUT is matched to the prepared file of its variant. IS1, for example, has to carry the
    // bytes of the second entry's IS path.
    ExpectPuts({{"IT0", entries[0][kEntryPath + HV_IT]},
                {"IS1", entries[1][kEntryPath + HV_IS]},
                {"AT2", entries[2][kEntryPath + HV_AT]},
                {"AC2", entries[2][kEntryPath + HV_AC]},
                {"VT3", entries[3][kEntryPath + HV_VT]},
                {"VC3", entries[3][kEntryPath + HV_VC]}});
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadSessionEnd").at(0), "completion"), "0000");

    const std::string document = s_server->Recorded(Requests("element", "InviteUpload").at(0), "document");
    const std::string song = ContentOf(document, "song.mp3");
    const std::string movie = ContentOf(document, "movie.mp4");
    // Sound and video change numbers on the way: the song's record says 0002 and its MediaType is
    // 0003, while the movie goes from 0003 to 0002. The Info text comes from the record's facts,
    // with 128000 shown as 128 kbps.
    for (const auto& [content, part] :
         {std::pair{song, "<MediaType>0003</MediaType>"}, std::pair{song, R"(Info="128 kbps - 0:02")"},
          std::pair{song, "<Token>AT2</Token>"}, std::pair{song, "<Token>AC2</Token>"},
          std::pair{movie, "<MediaType>0002</MediaType>"}, std::pair{movie, R"(Info="320 by 240 - @ 348 kbps - 0:02")"},
          std::pair{movie, "<Token>VT3</Token>"}, std::pair{movie, "<Token>VC3</Token>"},
          std::pair{ContentOf(document, "a.jpg"), "<Token>IT0</Token>"},
          std::pair{ContentOf(document, "b.jpg"), "<Token>IS1</Token>"}})
        EXPECT_NE(content.find(part), std::string::npos) << part << "\n" << document;
    // VF3, IT1 and IS0 were offered but not asked for, and VC9 was asked for but belongs to no
    // file. None of them may get a token in the invitation.
    for (const char* absent : {"<Token>VF3</Token>", "<Token>VC9</Token>", "<Token>IT1</Token>", "<Token>IS0</Token>"})
        EXPECT_EQ(document.find(absent), std::string::npos) << absent;

    // With the sources gone only the media cache can serve the second
    // upload: nothing is decoded, encoded or transcoded again.
    for (const char* name : {"a.jpg", "b.jpg", "song.mp3", "movie.mp4"})
        std::filesystem::remove(m_home.path() / name);
    ASSERT_EQ(s_server->Command("clear"), "ok");
    // A fresh callback drops the states of the first run, so the last state checked below belongs
    // to the second.
    m_callback = RecordingCallback();
    ClipSuite::s_transcoders = 0;
    std::vector<HostedUploadFileEntry> again;
    ASSERT_EQ(Run(files, &again), 0);
    EXPECT_EQ(m_callback.states.back(), 8);
    EXPECT_EQ(ClipSuite::s_transcoders.load(), 0);
    EXPECT_EQ(again, entries);
    // The server's records were cleared after the first upload, so these six are the second
    // upload's own: the files are sent again although nothing is made again.
    EXPECT_EQ(Requests("method", "PUT").size(), 6u);
}

} // namespace
