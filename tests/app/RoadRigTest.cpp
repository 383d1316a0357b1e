// Two members' clients, each with the program's windows offscreen, along a
// new member's first road: a folder of pictures, music and a film scanned
// into albums, the music and the film played, a public album found by the
// other member, a sign-out and sign-in, a new alias, an album made for the
// other member, a download and a contact who left and came back.
#include "database/tables/AlbumFlags.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/WaitFor.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {
namespace {

namespace fs = std::filesystem;

const std::string kShore = "A1B00000000000000000000000000023"; // an album of alice's
const std::string kShell = "F11E0000000000000000000000000022"; // a picture in it
const std::string kRocks = "A1B00000000000000000000000000024"; // another album of hers

class RoadRigTest : public SignInClientPair {
protected:
    RoadRigTest() : SignInClientPair(true, "ROAD_CLIENT") {}

    // Road/Harbour: two pictures; Road/Songs: two MP3s; Road/Films: an MP4.
    static void WriteRoad(const fs::path& road)
    {
        for (const char* folder : {"Harbour", "Songs", "Films"})
            fs::create_directories(road / folder);
        for (const auto& [name, colour] : {std::pair{"boat.jpg", Qt::blue}, std::pair{"night.jpg", Qt::darkBlue}}) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(QColor(colour));
            ASSERT_TRUE(picture.save(QString::fromStdString((road / "Harbour" / name).string()), "JPG")) << name;
        }
        std::string error;
        MediaFixtureSpec song;
        song.seconds = 2;
        song.width = 0;
        song.audioCodec = "libmp3lame";
        for (const char* name : {"tune.mp3", "waltz.mp3"})
            ASSERT_TRUE(WriteMediaFixture((road / "Songs" / name).string(), song, &error)) << error;
        MediaFixtureSpec film;
        film.seconds = 2;
        ASSERT_TRUE(WriteMediaFixture((road / "Films" / "clip.mp4").string(), film, &error)) << error;
    }

    // The album of that name below the parent in the member's own albums.
    static std::string OwnAlbum(PeerProgram& client, const std::string& parent, const std::string& name)
    {
        const std::vector<std::string> guid = OkWords(client.Command("ownalbum " + parent + " " + name));
        return guid.size() == 1 ? guid[0] : "none";
    }

    // The player window: "<graph> <stream> <Close File> <local path> | <title>".
    static std::string Player(PeerProgram& client)
    {
        const std::string answer = client.Command("wstate");
        return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
    }
};

// Alice scans a folder of pictures, music and a film from her window, sees
// each album with its thumbnails and plays a song and the film; she signs
// out and in by her Contacts pane's status link, which stays open.
TEST_F(RoadRigTest, ScannedMusicAndFilmShowTheirThumbnailsAndPlay)
{
    const fs::path road = m_homeA.path() / "Road";
    ASSERT_NO_FATAL_FAILURE(WriteRoad(road));

    // Alice scans the folder from her window: an album for each folder with
    // media in it, below the folder's own.
    ASSERT_EQ(m_alice->Command("scan " + road.string() + " public"), "ok scan-options scan-progress");
    const std::string top = OwnAlbum(*m_alice, "root", "Road");
    ASSERT_NE(top, "none");
    const std::string harbour = OwnAlbum(*m_alice, top, "Harbour");
    const std::string songs = OwnAlbum(*m_alice, top, "Songs");
    const std::string films = OwnAlbum(*m_alice, top, "Films");
    const std::vector<std::string> pictures = OkWords(m_alice->Command("files " + harbour));
    const std::vector<std::string> tunes = OkWords(m_alice->Command("files " + songs));
    const std::vector<std::string> clips = OkWords(m_alice->Command("files " + films));
    ASSERT_EQ(pictures.size(), 2U);
    ASSERT_EQ(tunes.size(), 2U);
    ASSERT_EQ(clips.size(), 1U);

    // Each album shows in her thumbnail view with a thumbnail for each file,
    // the music's and the film's made by the media plug-in; a double click
    // plays a song and the film in her player from her own files.
    for (const auto& [album, files] : {std::pair{harbour, pictures}, std::pair{songs, tunes}, std::pair{films, clips}}) {
        const std::string count = std::to_string(files.size());
        ASSERT_EQ(m_alice->Command("show " + album), "ok " + count);
        EXPECT_EQ(m_alice->Command("thumbs " + count), "ok " + count + " " + count) << album;
    }
    ASSERT_EQ(m_alice->Command("show " + songs), "ok 2");
    ASSERT_EQ(m_alice->Command("open " + tunes[0]), "ok");
    EXPECT_TRUE(WaitFor([&] { return Player(*m_alice).rfind("1 0 1 " + road.string() + "/Songs/", 0) == 0; }))
        << Player(*m_alice);
    ASSERT_EQ(m_alice->Command("show " + films), "ok 1");
    ASSERT_EQ(m_alice->Command("open " + clips[0]), "ok");
    EXPECT_TRUE(WaitFor([&] { return Player(*m_alice).rfind("1 0 1 " + road.string() + "/Films/clip.mp4", 0) == 0; }))
        << Player(*m_alice);

    // Alice signs out and in by her Contacts pane's status link: the pane
    // stays open.
    EXPECT_EQ(m_alice->Command("presence offline"), "ok 1");
    EXPECT_EQ(m_alice->Command("presence online"), "ok 1");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob's public search finds alice's scanned public album; the alias she
// sets in Options is what he sees after her restart.
TEST_F(RoadRigTest, TheContactFindsThePublicAlbumAndSeesTheAliasSetInOptions)
{
    const fs::path road = m_homeA.path() / "Road";
    ASSERT_NO_FATAL_FAILURE(WriteRoad(road));
    ASSERT_EQ(m_alice->Command("scan " + road.string() + " public"), "ok scan-options scan-progress");

    // Bob's public search finds her public album's pictures by its name.
    EXPECT_TRUE(WaitFor([&] {
        int files = 0;
        return std::sscanf(m_server.Command("public_files " + kAlice).c_str(), "%d", &files) == 1 && files >= 2;
    })) << m_server.Command("public_files " + kAlice);
    ASSERT_EQ(m_bob->Command("search net harbour"), "ok");
    std::vector<std::string> hits;
    EXPECT_TRUE(WaitFor([&] {
        hits = OkWords(m_bob->Command("found harbour - Project Tulk Network"));
        return hits.size() == 3;
    })) << m_bob->Command("found harbour - Project Tulk Network");

    // Alice chooses a new alias in Options; after her client's restart and
    // bob's next sign-in, bob sees it.
    ASSERT_EQ(m_alice->Command("setalias Alicia"), "ok options upload");
    ASSERT_TRUE(m_alice->Stop());
    m_alice = Client(m_homeA, "alice", "wonderland");
    ASSERT_EQ(m_alice->NextAnswer(), "READY");
    ASSERT_EQ(m_alice->Command("signin"), "ok 3");
    ASSERT_EQ(m_bob->Command("signout"), "ok");
    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("aliasof " + kAlice) == "ok Alicia"; }))
        << m_bob->Command("aliasof " + kAlice);

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob opens his Contacts pane's row of alice and clicks her film's album:
// his thumbnail view shows it within two seconds. A double click plays the
// film in his player, streamed from alice. Her history counts his views.
TEST_F(RoadRigTest, TheContactOpensTheAlbumFromTheContactsPaneAndStreamsTheFilm)
{
    const fs::path road = m_homeA.path() / "Road";
    ASSERT_NO_FATAL_FAILURE(WriteRoad(road));
    ASSERT_EQ(m_alice->Command("scan " + road.string() + " public"), "ok scan-options scan-progress");
    const std::string top = OwnAlbum(*m_alice, "root", "Road");
    const std::vector<std::string> clips = OkWords(m_alice->Command("files " + OwnAlbum(*m_alice, top, "Films")));
    ASSERT_EQ(clips.size(), 1U);
    // Alice's client lists the film to contacts once its copy for streaming
    // is made.
    ASSERT_TRUE(WaitFor([&] { return m_alice->Command("decodestate " + clips[0]) == "ok 2"; }))
        << m_alice->Command("decodestate " + clips[0]);

    ASSERT_EQ(m_bob->Command("set AdRunningTime 0"), "ok"); // no sponsor comes first
    const std::string answer = m_bob->Command("contactalbum alice Films 1");
    const std::vector<std::string> opened = OkWords(answer);
    ASSERT_EQ(opened.size(), 2U) << answer;
    EXPECT_LT(std::stoi(opened[1]), 2000) << "milliseconds from the click";
    ASSERT_EQ(m_bob->Command("open " + clips[0]), "ok");
    EXPECT_TRUE(WaitFor([&] { return Player(*m_bob).rfind("1 1 0 - |", 0) == 0; })) << Player(*m_bob);

    // A minute later bob opens the album again (from another one) and plays
    // the film once more: alice's history counts each view.
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("history files") == "ok clip Views: 1 | Downloads: 0;"; }))
        << m_alice->Command("history files");
    ASSERT_EQ(m_bob->Command("later 61"), "ok");
    ASSERT_EQ(OkWords(m_bob->Command("contactalbum alice Songs 2")).size(), 2U);
    ASSERT_EQ(OkWords(m_bob->Command("contactalbum alice Films 1")).size(), 2U);
    ASSERT_EQ(m_bob->Command("open " + clips[0]), "ok");
    // Bob's window goes on (his player's state is read) while alice looks.
    EXPECT_TRUE(WaitFor([&] {
        (void)Player(*m_bob);
        return m_alice->Command("history files") == "ok clip Views: 2 | Downloads: 0;";
    })) << m_alice->Command("history files") << " " << Player(*m_bob);
    // Songs was seen a moment before Films, maybe within the same second:
    // either may come first.
    std::string albums;
    EXPECT_TRUE(WaitFor([&] {
        albums = m_alice->Command("history albums");
        return albums == "ok Films 2; Songs 1;" || albums == "ok Songs 1; Films 2;";
    })) << albums;

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob makes an album for alice alone (Albums > Add Individual Album...,
// "Selected contacts and groups", alice, OK): her inbox tells her at once,
// and a double click on "Album shared" opens his album in her thumbnail
// view, as an invitation's does.
TEST_F(RoadRigTest, TheNoticeOfASharedAlbumOpensTheAlbum)
{
    ASSERT_EQ(m_bob->Command("newalbum Garden " + kAlice), "ok album access");
    const std::string garden = OwnAlbum(*m_bob, "root", "Garden");
    ASSERT_NE(garden, "none");
    EXPECT_EQ(m_alice->Command("invitation " + garden + " " + kBob + " 0"), "ok 0 0 1");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob downloads a file of alice's album from his thumbnail view's menu: the
// download runs while the notice that tells him so waits for his OK, and the
// notice stands over his main window.
TEST_F(RoadRigTest, ADownloadRunsWhileItsNoticeWaitsOverTheMainWindow)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kShore + " public+downloads root Shore"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kShore + " " + kShell), "ok");
    ASSERT_EQ(OkWords(m_bob->Command("contactalbum alice Shore 1")).size(), 2U);

    EXPECT_EQ(m_bob->Command("getfile " + kShell), "ok 1 1 1") << "notice shown, file there, over the window";
    // Filed as his own, with her bytes.
    const std::vector<std::string> filed = OkWords(m_bob->Command("files " + std::string(kPublicFilesAlbumGuid)));
    ASSERT_EQ(filed.size(), 1U);
    const std::vector<std::string> mine = OkWords(m_bob->Command("path " + filed[0]));
    const std::vector<std::string> hers = OkWords(m_alice->Command("path " + kShell));
    ASSERT_EQ(mine.size(), 1U);
    ASSERT_EQ(hers.size(), 1U);
    EXPECT_TRUE(FileBytes(mine[0]) == FileBytes(hers[0]));

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob finds alice's file by her album's name in the directory and chooses
// "Download" on the hit in his search results: he has no record of the
// file, and it is still downloaded, filed as his own with her bytes, and
// counted in her history, as a download from her album is.
TEST_F(RoadRigTest, AFileFoundInTheDirectoryDownloadsFromTheSearchResults)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kShore + " public+downloads root Shore"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kShore + " " + kShell), "ok");
    // Her next album changes her albums at the latest: the public file goes
    // to the directory.
    ASSERT_EQ(m_alice->Command("mkalbum " + kRocks + " private root Rocks"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_server.Command("public_files " + kAlice).rfind("1 ", 0) == 0; }))
        << m_server.Command("public_files " + kAlice);
    ASSERT_EQ(m_bob->Command("netsearch 1 shore"), "ok 1");
    ASSERT_EQ(m_bob->Command("decodestate " + kShell), "error none") << "no record of the file";

    EXPECT_EQ(m_bob->Command("getfile " + kShell), "ok 1 1 1") << "notice shown, file there, over the window";
    const std::vector<std::string> filed = OkWords(m_bob->Command("files " + std::string(kPublicFilesAlbumGuid)));
    ASSERT_EQ(filed.size(), 1U);
    const std::vector<std::string> mine = OkWords(m_bob->Command("path " + filed[0]));
    const std::vector<std::string> hers = OkWords(m_alice->Command("path " + kShell));
    ASSERT_EQ(mine.size(), 1U);
    ASSERT_EQ(hers.size(), 1U);
    EXPECT_TRUE(FileBytes(mine[0]) == FileBytes(hers[0]));
    EXPECT_TRUE(WaitFor([&] {
        return m_alice->Command("history files") == "ok 00000022 Views: 0 | Downloads: 1;";
    })) << m_alice->Command("history files");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob looks at alice's album when she signs out: his view says she has gone
// offline. When she is back it shows her album again by itself.
TEST_F(RoadRigTest, AViewThatLostItsContactShowsTheAlbumAgainWhenSheIsBack)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kShore + " public root Shore"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kShore + " " + kShell), "ok");
    ASSERT_EQ(OkWords(m_bob->Command("contactalbum alice Shore 1")).size(), 2U);
    ASSERT_EQ(m_bob->Command("container"), "ok thumbnails 1");

    ASSERT_EQ(m_alice->Command("presence offline"), "ok 1");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("container") == "ok page 7107"; }))
        << m_bob->Command("container") << ", alice: " << m_bob->Command("contact " + kAlice);
    ASSERT_EQ(m_alice->Command("presence online"), "ok 1");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("contact " + kAlice) == "ok alice 0002 0001"; }))
        << m_bob->Command("contact " + kAlice);
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("container") == "ok thumbnails 1"; }))
        << m_bob->Command("container");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob's window shows alice's album while she turns a picture of it in hers,
// and turns it again in the same second once his view shows the first turn:
// the album's stamp, in whole seconds, stays as the first turn left it, and
// his view follows both turns all the same.
TEST_F(RoadRigTest, AContactsOpenAlbumFollowsChangesMadeWithinOneSecond)
{
    const fs::path road = m_homeA.path() / "Road";
    ASSERT_NO_FATAL_FAILURE(WriteRoad(road));
    ASSERT_EQ(m_alice->Command("scan " + road.string() + " public"), "ok scan-options scan-progress");
    const std::string harbour = OwnAlbum(*m_alice, OwnAlbum(*m_alice, "root", "Road"), "Harbour");
    const std::vector<std::string> pictures = OkWords(m_alice->Command("files " + harbour));
    ASSERT_EQ(pictures.size(), 2U);
    const std::string opened = m_bob->Command("contactalbum alice Harbour 2");
    ASSERT_EQ(OkWords(opened).size(), 2U) << opened;
    ASSERT_EQ(m_alice->Command("show " + harbour), "ok 2");

    int turned = 0;
    const auto turn = [&] {
        turned = (turned + 90) % 360;
        return m_alice->Command("key " + pictures[0] + " R") == "ok";
    };
    const auto bobSeesTheTurn = [&] {
        const std::string shown = "ok 2 " + std::to_string(turned);
        return WaitFor([&] { return m_bob->Command("viewed " + pictures[0]) == shown; });
    };
    bool sameSecond = false;
    for (int attempt = 0; attempt < 10 && !sameSecond; ++attempt) {
        ASSERT_TRUE(turn());
        ASSERT_TRUE(bobSeesTheTurn()) << m_bob->Command("viewed " + pictures[0]);
        const std::string stamp = m_alice->Command("stamp " + harbour);
        ASSERT_TRUE(turn());
        sameSecond = m_alice->Command("stamp " + harbour) == stamp;
        EXPECT_TRUE(bobSeesTheTurn()) << "turned " << turned << ", bob's view: "
                                      << m_bob->Command("viewed " + pictures[0]);
    }
    EXPECT_TRUE(sameSecond) << "no two turns fell within one second";

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
