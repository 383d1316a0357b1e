#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/PluginPictureService.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaModules.h"
#include "tests/support/TempHome.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedMediaPreparer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

using namespace tulk::test;

namespace {

// A profile whose files are a 2-second movie and sound made with FFmpeg, the
// filters, the media plug-in and the transcoder registered as an installer
// does.
class HostedClipPreparationTest : public HostedPrepFixture {
protected:
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<TempHome>();
        std::string failure;
        ASSERT_TRUE(InstallMediaModules(failure)) << failure;
        s_pictures = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(s_pictureService);
        s_clips = s_home->path() / "clips";
        std::filesystem::create_directories(s_clips);
        MediaFixtureSpec spec;
        spec.seconds = 2;
        std::string error;
        ASSERT_TRUE(WriteMediaFixture((s_clips / "movie.mp4").string(), spec, &error)) << error;
        spec.width = 0;
        ASSERT_TRUE(WriteMediaFixture((s_clips / "sound.m4a").string(), spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        s_pictures.reset();
        RemoveMediaModules();
        s_home.reset();
    }

    // A copy of a clip and its record; returns the GUID.
    std::string AddFile(const std::string& clip, const std::string& contentType)
    {
        std::filesystem::copy_file(s_clips / clip, m_home.path() / clip);
        return AddFileRecord(clip, contentType);
    }

    static std::unique_ptr<TempHome> s_home;
    static std::filesystem::path s_clips;
    // Pictures of video and sound files come from the media plug-in.
    static PluginPictureService s_pictureService;
    static std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> s_pictures;
};

std::unique_ptr<TempHome> HostedClipPreparationTest::s_home;
std::filesystem::path HostedClipPreparationTest::s_clips;
PluginPictureService HostedClipPreparationTest::s_pictureService;
std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> HostedClipPreparationTest::s_pictures;

TEST_F(HostedClipPreparationTest, ClipsAreCutToTheRunningTimeAndServedFromTheCacheAfterwards)
{
    UploadCapacity capacity;
    capacity.offered.fill(1);
    capacity.videoThumbWidth = 96;
    capacity.videoThumbHeight = 96;
    capacity.videoMultiFrameWidth = 320;
    capacity.videoMultiFrameHeight = 240;
    capacity.videoClipBitrate = 100000; // below every profile: the smallest
    capacity.videoClipMaxRunningTime = 1000;
    capacity.audioThumbWidth = 96;
    capacity.audioThumbHeight = 96;
    capacity.audioClipBitrate = 30000;
    capacity.audioClipMaxRunningTime = 1000;
    const std::string movie = AddFile("movie.mp4", "0003");
    const std::string sound = AddFile("sound.m4a", "0002");

    HostedUploadFileEntry movieEntry = HostedEntry(movie);
    ASSERT_EQ(m_preparer.PrepareFile(movieEntry, capacity), 0);
    HostedUploadFileEntry soundEntry = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(soundEntry, capacity), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_temp)); // the transcoder's outputs went into the cache

    for (const auto& [entry, variant, guid] :
         {std::tuple{&movieEntry, HV_VC, movie}, std::tuple{&soundEntry, HV_AC, sound}}) {
        std::string key;
        MediaFileCache_MakeStreamKey(key, "0", 1000);
        std::string cached;
        ASSERT_EQ(MediaFileCache_FindCachedFile(guid, kDate, key, cached), 1) << variant;
        EXPECT_EQ((*entry)[kEntryPath + static_cast<std::size_t>(variant)], cached);
        const auto streams = ProbeMedia(cached);
        ASSERT_FALSE(streams.empty()) << variant;
        for (const auto& stream : streams) { // of 2 seconds, give or take a frame of sound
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
    longer.audioClipMaxRunningTime = 429497;
    HostedUploadFileEntry whole = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(whole, longer), 0);
    ASSERT_NE(whole[kEntryPath + HV_AC], soundEntry[kEntryPath + HV_AC]);
    const auto wholeStreams = ProbeMedia(whole[kEntryPath + HV_AC]);
    ASSERT_EQ(wholeStreams.size(), 1U);
    EXPECT_GT(wholeStreams[0].duration, 1.8);

    // With the sources gone only the cache can serve a second upload: nothing
    // is decoded or transcoded again.
    std::filesystem::remove(m_home.path() / "movie.mp4");
    std::filesystem::remove(m_home.path() / "sound.m4a");
    HostedUploadFileEntry movieAgain = HostedEntry(movie);
    ASSERT_EQ(m_preparer.PrepareFile(movieAgain, capacity), 0);
    EXPECT_EQ(movieAgain, movieEntry);
    HostedUploadFileEntry soundAgain = HostedEntry(sound);
    ASSERT_EQ(m_preparer.PrepareFile(soundAgain, capacity), 0);
    EXPECT_EQ(soundAgain, soundEntry);
}

} // namespace
