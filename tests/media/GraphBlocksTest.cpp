/*
 * Checks the parts that go into an encoding graph without building one: the profile table, the
 * extension lists with their XML form, the classing of a path by its extension, and the encoder's
 * settings record. The list tests go from XML text or a file to a document or a list object, and
 * from there to a source class. The record test follows the order the functions are used in:
 * defaults first, then the size class, then finishing. The record is a plain block addressed by
 * byte offset, so the expected numbers here pin down its layout.
 */
#include "core/xml/XmlDocument.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaExtensionLists.h"
#include "media/graphs/MediaExtensionsDocument.h"
#include "media/graphs/MediaSourceClass.h"
#include "media/graphs/VideoEncoderSettings.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace platform;

TEST(EncoderProfileTest, TheFiveProfilesAndNothingBeyond)
{
    struct Row {
        EncoderProfile_VideoCodec video;
        std::int32_t videoBitrate, maxWidth, audioBitrate, audioChannels;
        EncoderProfile_AudioCodec audio;
    };
    // Repeats the profile table by hand, so a changed profile has to be changed here too. One
    // maxWidth column serves both limits, because each profile's box is square.
    const Row rows[] = {
        {EPVC_Zepa, 130000, 150, 24000, 1, EPAC_MP3},
        {EPVC_Zepa, 300000, 320, 48000, 1, EPAC_MP3},
        {EPVC_Zepa, 425000, 400, 80000, 1, EPAC_MP3},
        {EPVC_Zepa, 650000, 500, 96000, 1, EPAC_MP3},
        {EPVC_Uncompressed, 0x3FFFFFFF, 0x7FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, EPAC_Uncompressed},
    };
    for (unsigned i = 0; i < 5; ++i) {
        const EncoderProfile* profile = GetEncoderProfile(i);
        // Stops the test on a null profile, since the next lines dereference it.
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->videoCodec, rows[i].video);
        EXPECT_EQ(profile->videoQuality, EPVQ_Normal);
        EXPECT_EQ(profile->videoBitrate, rows[i].videoBitrate);
        EXPECT_EQ(profile->maxVideoWidth, rows[i].maxWidth);
        EXPECT_EQ(profile->maxVideoHeight, rows[i].maxWidth);
        EXPECT_EQ(profile->multipass, 0);
        EXPECT_EQ(profile->audioCodec, rows[i].audio);
        EXPECT_EQ(profile->audioBitrate, rows[i].audioBitrate);
        EXPECT_EQ(profile->audioChannels, rows[i].audioChannels);
    }
    // 5 is the first index past the table, and 0xFFFFFFFF is what -1 becomes as an unsigned value.
    // Both must give null rather than a clamped entry.
    for (unsigned index : {5u, 6u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(GetEncoderProfile(index), nullptr);
}

TEST(MediaExtensionsDocumentTest, ReadsTheFirstListOfEachNameAndWritesThemBack)
{
    // The root's name is not checked on reading, and an Extension directly under it joins no list.
    // Of two AudioExtensions elements the first wins, so "wav" is dropped. An empty Extension is
    // kept as an empty string, while an unknown element such as Other is skipped.
    MediaExtensionsDocument document;
    LoadXmlFromString("<Anything><Extension>stray</Extension>"
                      "<AudioExtensions><Extension>mp3</Extension><Extension></Extension></AudioExtensions>"
                      "<AudioExtensions><Extension>wav</Extension></AudioExtensions>"
                      "<QTAudioExtensions><Extension>m4a</Extension><Other>x</Other></QTAudioExtensions>"
                      "</Anything>",
                      document);
    ASSERT_TRUE(document.audio);
    EXPECT_EQ(document.audio->extensions, (std::vector<std::string>{"mp3", ""}));
    // A list missing from the XML stays unset, which differs from a list that is present but
    // empty.
    EXPECT_FALSE(document.video);
    ASSERT_TRUE(document.quickTimeAudio);
    EXPECT_EQ(document.quickTimeAudio->extensions, std::vector<std::string>{"m4a"});
    EXPECT_FALSE(document.quickTimeVideo);

    std::string text;
    SaveXmlToString(document, text);
    // Whatever root was read, MediaExtensions is written, with no white space between the elements
    // searched for here.
    EXPECT_NE(text.find("<MediaExtensions><AudioExtensions><Extension>mp3</Extension>"), std::string::npos) << text;
    MediaExtensionsDocument again;
    LoadXmlFromString(text, again);
    ASSERT_TRUE(again.audio && again.quickTimeAudio);
    EXPECT_EQ(again.audio->extensions, document.audio->extensions);
    EXPECT_FALSE(again.video);
    EXPECT_THROW(LoadXmlFromFile("/nonexistent/MediaExtensions.xml", again), XMLBindingException);
}

class SourceClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = (m_home.path() / "MediaExtensions.xml").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load opens the same path.
        std::ofstream(path) << "<MediaExtensions><QTVideoExtensions><Extension>mov</Extension>"
                               "<Extension>avi</Extension></QTVideoExtensions>"
                               "<QTAudioExtensions><Extension>aif</Extension></QTAudioExtensions></MediaExtensions>";
        m_lists.Load(path);
    }

    tulk::test::TempHome m_home{false};
    MediaExtensionLists m_lists;
    // Not loaded, so it shows how a path is classed by the built-in extensions alone.
    MediaExtensionLists m_empty;
};

TEST_F(SourceClassTest, ClassesByExtensionWithTheMovieListsFirst)
{
    struct Case {
        const char16_t* path;
        MediaSourceClass withLists;
        MediaSourceClass withoutLists;
    };
    // The loaded lists are asked before the built-in extensions: "avi" is listed as a QuickTime
    // extension, so listed.avi is QuickTime with the lists and Avi without them. Case is ignored,
    // so MOV matches "mov". Only the last path component counts, which makes
    // /clips.mov/noextension Other, and a trailing dot gives no usable extension.
    const Case cases[] = {
        {u"/clips/clip.MOV", MediaSource_QuickTime, MediaSource_Other},
        {u"/clips/sound.Aif", MediaSource_QuickTime, MediaSource_Other},
        {u"/clips/listed.avi", MediaSource_QuickTime, MediaSource_Avi},
        {u"/clips/song.Mp3", MediaSource_Mp3, MediaSource_Mp3},
        {u"/clips/movie.ZEPA", MediaSource_Avi, MediaSource_Avi},
        {u"/clips/video.wmv", MediaSource_WindowsMedia, MediaSource_WindowsMedia},
        {u"/clips/a.WMA", MediaSource_WindowsMedia, MediaSource_WindowsMedia},
        {u"/clips/b.asf", MediaSource_WindowsMedia, MediaSource_WindowsMedia},
        {u"/clips/noextension", MediaSource_Other, MediaSource_Other},
        {u"/clips.mov/noextension", MediaSource_Other, MediaSource_Other},
        {u"/clips/trailing.", MediaSource_Other, MediaSource_Other},
        {u"/clips/Überraschung.mp3", MediaSource_Mp3, MediaSource_Mp3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMediaSourceClass(c.path, m_lists), c.withLists);
        EXPECT_EQ(GetMediaSourceClass(c.path, m_empty), c.withoutLists);
    }
}

TEST(MediaExtensionListsTest, Mp3NamesAndAMissingFileLoadedOnce)
{
    EXPECT_TRUE(MediaExtensionLists::IsMp3FileName("A.MP3"));
    EXPECT_TRUE(MediaExtensionLists::IsMp3FileName("x.mp3"));
    // Only the final extension counts, and the bare name "mp3" has no dot and so no extension.
    EXPECT_FALSE(MediaExtensionLists::IsMp3FileName("a.mp3.txt"));
    EXPECT_FALSE(MediaExtensionLists::IsMp3FileName("mp3"));

    // The test program's folder has no extension file: the lists stay
    // empty, whoever asks first, and nothing is classed as a movie.
    std::vector<std::thread> callers;
    // Sized before the threads start, so the vector does not reallocate and each thread writes an
    // element of its own without a lock. The joins come before the elements are read.
    std::vector<MediaExtensionLists*> seen(4);
    for (std::size_t i = 0; i < seen.size(); ++i)
        callers.emplace_back([&seen, i] { seen[i] = &GetMediaExtensionLists(); });
    for (std::thread& caller : callers)
        caller.join();
    for (MediaExtensionLists* lists : seen) {
        EXPECT_EQ(lists, seen.front());
        // Loaded means that loading was attempted: it is true even though there was no file to
        // read.
        EXPECT_TRUE(lists->IsLoaded());
        EXPECT_TRUE(lists->quickTimeVideoExtensions.empty());
    }
    EXPECT_EQ(GetMediaSourceClass(u"/a/clip.mov"), MediaSource_Other);
}

TEST(VideoEncoderSettingsTest, DefaultsSizeClassesAndFinishing)
{
    VideoEncoderRecord record{};
    SetVideoEncoderDefaults(record);
    // Pairs of byte offset and expected value. The fields have no names here, so the offset is
    // also printed on failure.
    const std::pair<std::size_t, std::int32_t> ints[] = {
        {8, 0}, {12, 780000}, {20, 1}, {40, 300}, {44, 50}, {48, 6951200}, {52, 3145728}, {56, 2359296},
        {88, 5}, {236, 1}, {264, 0}, {268, 640}, {272, 480}, {420, 1}, {424, 0}, {428, 1},
    };
    for (const auto& [offset, value] : ints)
        EXPECT_EQ(GetRecordInt(record, offset), value) << offset;
    EXPECT_EQ(GetRecordDouble(record, 240), -1.0);
    EXPECT_EQ(GetRecordDouble(record, 304), 0.5);
    // The two numbers are the start and end offsets of the text: the first range ends at 1228,
    // where the second begins.
    EXPECT_EQ(GetRecordText(record, 460, 1228), "c:\\zepa.log");
    EXPECT_EQ(GetRecordText(record, 1228, 1484), "c:\\mvinfo.bin");

    struct Case {
        int sizeClass;
        std::int32_t bitrate, resize, width, height, pass;
        std::int32_t wantBitrate, wantWidth, wantHeight, wantPass, want52;
    };
    // Size class 3 lowers 5000000 to 4000000 but leaves 300000 alone. With resize set, 800 x 600
    // becomes 720 x 480, each side limited by itself and not in proportion; with resize clear the
    // size stays. Class 1 also turns pass 5 into 0, while class 4 keeps pass 3. Class 7 changes
    // none of the checked fields, so offset 52 still holds its default of 3145728.
    const Case cases[] = {
        {3, 5000000, 0, 640, 480, 0, 4000000, 640, 480, 0, 3145728},
        {3, 300000, 1, 800, 600, 0, 300000, 720, 480, 0, 3145728},
        {3, 300000, 0, 800, 600, 0, 300000, 800, 600, 0, 3145728},
        {1, 300000, 1, 320, 240, 5, 128000, 176, 144, 0, 262144},
        {4, 9000000, 1, 1280, 720, 3, 8000000, 1280, 720, 3, 6291456},
        {7, 5000000, 1, 800, 600, 1, 5000000, 800, 600, 1, 3145728},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps limits from one size class out of the next. The
        // defaults go in first, as they would overwrite the case's values.
        VideoEncoderRecord r{};
        SetVideoEncoderDefaults(r);
        SetRecordInt(r, 12, c.bitrate);
        SetRecordInt(r, 264, c.resize);
        SetRecordInt(r, 268, c.width);
        SetRecordInt(r, 272, c.height);
        SetRecordInt(r, 8, c.pass);
        ApplyVideoSizeClass(r, c.sizeClass);
        EXPECT_EQ(GetRecordInt(r, 12), c.wantBitrate) << c.sizeClass;
        EXPECT_EQ(GetRecordInt(r, 268), c.wantWidth) << c.sizeClass;
        EXPECT_EQ(GetRecordInt(r, 272), c.wantHeight) << c.sizeClass;
        EXPECT_EQ(GetRecordInt(r, 8), c.wantPass) << c.sizeClass;
        EXPECT_EQ(GetRecordInt(r, 52), c.want52) << c.sizeClass;
    }

    // Finishing with the defaults as the profile leaves them.
    FinishVideoEncoderSettings(record);
    // Finishing replaces the default of -1.0 at 240. These doubles are compared exactly, so the
    // stored values must be the same doubles as the literals.
    EXPECT_EQ(GetRecordDouble(record, 240), 1.0);
    EXPECT_EQ(GetRecordDouble(record, 248), -1.0);
    EXPECT_EQ(GetRecordDouble(record, 320), 0.3);
    EXPECT_EQ(GetRecordInt(record, 292), 0);
    EXPECT_EQ(GetRecordInt(record, 72), 0); // one pass: no log

    // A second pass points both slots at the record's own inline path.
    SetRecordInt(record, 8, 3);
    // The record has already been finished once, so finishing again has to take up the changed
    // inputs and not keep its earlier results, such as the 0 at 292.
    SetRecordInt(record, 424, 3);
    SetRecordInt(record, 428, 2);
    FinishVideoEncoderSettings(record);
    // 460 is an offset into the record, the same one the log path's text was read from above.
    EXPECT_EQ(GetRecordInt(record, 72), 460);
    EXPECT_EQ(GetRecordInt(record, 76), 460);
    EXPECT_EQ(GetRecordInt(record, 316), 2);
    EXPECT_EQ(GetRecordDouble(record, 328), 0.6);
    EXPECT_EQ(GetRecordDouble(record, 296), 0.333);
    EXPECT_EQ(GetRecordInt(record, 292), 1);
}
