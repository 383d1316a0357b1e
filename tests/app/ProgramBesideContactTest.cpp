// The program itself, set up and started as scripts/run starts it (its
// demo home, its own module registration at the first start, its own hosts,
// offscreen, on 127.0.0.1 alone), beside a contact's road client in the peer
// rig. What the program does is seen from outside: its log, its profile's
// files once it has ended, and the contact's client.
#include "app/SystemPresence.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InvitationCmds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "imaging/UserSession.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "tests/app/ProgramInstance.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "ui/people/AlbumShareOperation.h"
#include "ui/people/IHostedInviteUploader.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

namespace fs = std::filesystem;

const std::string kOwner = "A11CE000000000000000000000000001";   // alice, the demo account
const std::string kContact = "B0B00000000000000000000000000002"; // bob
const std::string kFamily = "FA000000000000000000000000000001";  // alice's private album

// What "Share!" hands over to the hosted upload, kept: the network's
// delivery of the invitation is the loopback server's.
class KeptUpload : public IHostedInviteUploader {
public:
    void StartHostedInviteUpload(std::vector<std::string>, HostedUploadRequest sent) override
    {
        request = std::move(sent);
    }
    HostedUploadRequest request;
};

// The words of an "ok" answer after the "ok"; none for any other answer.
std::vector<std::string> OkWords(const std::string& answer)
{
    std::istringstream words(answer);
    std::vector<std::string> result;
    std::string word;
    if (!(words >> word) || word != "ok")
        return result;
    while (words >> word)
        result.push_back(word);
    return result;
}

class ProgramBesideContactTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        platform::RegistryReset();
        ASSERT_TRUE(m_server.IsRunning());
        m_router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")},
                                                 std::vector<std::string>{});
        unsigned routerPort = 0;
        ASSERT_EQ(std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &routerPort), 1);
        ASSERT_EQ(m_server.Command("router " + std::to_string(routerPort)), "ok");
        ASSERT_EQ(m_server.Command("member_scheme http"), "ok");
        m_discoveryPort = FreeLoopbackPort();
        ASSERT_NE(m_discoveryPort, 0u);
    }

    void TearDown() override { platform::RegistryReset(); }

    fs::path Log(const std::string& name) const { return m_home.path() / (name + ".log"); }

    // Alice's home, as scripts/run makes it before every start: without a
    // keyring the program keeps her password in its memory alone.
    void PrepareHome()
    {
        ProgramInstance demoHome(Log("demo-home"),
                                 {"--gateway", m_server.HttpUrl("/upnp/rootDesc.xml"), "--discovery",
                                  "127.0.0.1:" + std::to_string(m_discoveryPort), "--listen", "127.0.0.1", "--trust",
                                  m_server.CaPath(), m_server.HttpUrl("/member/alice/directory"), "alice",
                                  "wonderland", kOwner},
                                 BuildPath("DEMO_HOME"));
        ASSERT_EQ(demoHome.Wait(), 0) << ReadTextFile(Log("demo-home"));
    }

    // Alice's program, started as scripts/run starts it; once she is signed
    // in and her watched folders are watched, her profile's folder.
    std::string StartOwner(std::unique_ptr<ProgramInstance>& program, const std::string& log)
    {
        PrepareHome();
        if (::testing::Test::HasFatalFailure())
            return {};
        program = std::make_unique<ProgramInstance>(Log(log), std::vector<std::string>{});
        const std::string established = "Database established at ";
        std::string text;
        const bool up = WaitFor([&] {
            text = ReadTextFile(Log(log));
            return text.find(established) != std::string::npos &&
                   text.find("Created Switchboard listener") != std::string::npos &&
                   text.find("Watching ") != std::string::npos;
        });
        EXPECT_TRUE(up) << text;
        if (!up)
            return {};
        const std::size_t at = text.find(established) + established.size();
        return text.substr(at, text.find('\n', at) - at);
    }

    bool StopOwner(ProgramInstance& program)
    {
        return SystemPresence(platform::ConfigFolder().string()).SendExitRequest() && program.Wait() == 0;
    }

    // The folder the member watches, and what she will put into it: a JPEG,
    // an MP3, a short MP4 and a camera RAW file (a DNG under one of the RAW
    // plug-in's extensions).
    void WriteMedia(const fs::path& folder)
    {
        fs::create_directories(folder);
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(Qt::darkCyan));
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / "boat.jpg").string()), "JPG"));
        std::string error;
        MediaFixtureSpec song;
        song.seconds = 1;
        song.width = 0;
        song.audioCodec = "libmp3lame";
        ASSERT_TRUE(WriteMediaFixture((folder / "tune.mp3").string(), song, &error)) << error;
        MediaFixtureSpec film;
        film.seconds = 1;
        film.width = 160;
        film.height = 120;
        ASSERT_TRUE(WriteMediaFixture((folder / "clip.mp4").string(), film, &error)) << error;
        ASSERT_TRUE(WriteSyntheticDng(folder / "camera.cr2", 256, 170));
    }

    // With the program ended: the folder is watched, bob is alice's contact
    // and the albums her watched folders make are public, as she would set
    // them in her windows. Her private album "Family" holds one picture, and
    // she has shared it with bob through "Share!": he may see it, and her
    // profile keeps the invitation whose coupon comes back when he accepts.
    static void PrepareProfile(const std::string& profile, const fs::path& watched, const fs::path& family,
                               std::string* coupon)
    {
        {
            const std::unique_ptr<CUserSession> session = CUserSession::Open(profile);
            ASSERT_NE(session, nullptr);
            ASSERT_EQ(DB_ReplaceWatchedFolders({watched.string()}).size(), 1u);
            CT_ContactBaseInfo bob;
            bob.UserGUID.SetValue(kContact);
            bob.ThemToMeTypeFlag.SetValue("0002");
            bob.MeToThemTypeFlag.SetValue("0002");
            bob.StatusFlag.SetValue("0000");
            bob.Username.SetValue("bob");
            ASSERT_EQ(DB_AddRecord(&bob), 1);
            ASSERT_NO_FATAL_FAILURE(AddFamilyAlbum(family));
            KeptUpload upload;
            CAlbumShareOperation share(upload, kFamily, {{ShareRecipientKind::Contact, kContact, "", "bob"}},
                                       "Come and see", -1);
            ASSERT_EQ(share.ShareAlbum(), ShareOutcome::Shared);
            ASSERT_EQ(upload.request.recipients.size(), 1u);
            *coupon = upload.request.recipients.front().coupon;
        }
        platform::RegistryReset();
        CLiveOptionFilter everything;
        CLiveOption settings;
        ASSERT_TRUE(settings.Open(LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string()) + "\\" + kOwner,
                                  &everything));
        settings.RegisterDWORD("AlbumScanPrivate", "Application", 1, true);
        settings.SetDWORD("AlbumScanPrivate", 0, true);
        settings.Flush();
        settings.Close();
        platform::RegistryReset();
    }

    // Her private top-level album "Family" with the one picture, owned (by her
    // profile's local identity and machine) as the built-in albums her
    // program's first start made.
    static void AddFamilyAlbum(const fs::path& picture)
    {
        CT_AlbumInfo builtIn;
        ASSERT_TRUE(ReadAlbumRow(kPublicFilesAlbumGuid, &builtIn));
        ASSERT_FALSE(builtIn.AlbumUserGUID.GetValue().empty());
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kFamily);
        album.AlbumUserGUID.SetValue(builtIn.AlbumUserGUID.GetValue());
        album.AlbumMachineGUID.SetValue(builtIn.AlbumMachineGUID.GetValue());
        album.AlbumName.SetValue("Family");
        album.AlbumTypeFlag.SetValue(kAlbumTypePrivate);
        album.AlbumRatingFlag.SetValue(kAlbumRatingGeneral);
        album.AlbumIsLocal.Set(true);
        int typeCode = 0;
        ASSERT_TRUE(IsSupportedImageFile(picture.string(), typeCode));
        const QImage read(QString::fromStdString(picture.string()));
        ASSERT_FALSE(read.isNull());
        std::vector<ImportedFile> files;
        files.push_back({picture.string(), std::make_unique<CT_FileInfo>()});
        CT_FileInfo& record = *files.back().record;
        record.OwnerClientGUID.SetValue(builtIn.AlbumUserGUID.GetValue());
        record.OwnerMachineGUID.SetValue(builtIn.AlbumMachineGUID.GetValue());
        record.Name.SetValue(picture.filename().string());
        record.Size.SetValue(static_cast<std::int64_t>(fs::file_size(picture)));
        struct stat attributes {};
        ASSERT_EQ(::stat(picture.c_str(), &attributes), 0);
        record.Date.SetValue(FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime)));
        record.Type.SetValue(ImageTypeCodeText(typeCode));
        record.ResX.SetValue(read.width());
        record.ResY.SetValue(read.height());
        record.ContentTypeFlag.SetValue("0001");
        record.IsLocalFile.Set(true);
        record.DecodeState.SetValue(1);
        const auto imported = DB_ImportFilesToAlbum(kFamily, files, &album, kAlbumRootGuid);
        ASSERT_TRUE(imported && imported->size() == 1 && !imported->front().empty());
    }

    // How often bob was sent the peer request by alice.
    static std::size_t RequestsFromOwner(PeerProgram& client, const std::string& request)
    {
        const std::string calls = client.Command("calls");
        const std::string line = "peer request " + request + " from " + kOwner;
        std::size_t count = 0;
        for (std::size_t at = calls.find(line); at != std::string::npos; at = calls.find(line, at + 1))
            ++count;
        return count;
    }

    // The regular files below the folder and their sizes.
    static std::map<std::string, std::uintmax_t> FilesBelow(const fs::path& folder)
    {
        std::map<std::string, std::uintmax_t> files;
        std::error_code error;
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->is_regular_file(error))
                files[entry->path().lexically_relative(folder).string()] = entry->file_size(error);
        }
        return files;
    }

    TempHome m_home;
    TempHome m_contactHome{false};
    LoopbackServer m_server;
    std::unique_ptr<PeerProgram> m_router;
    unsigned m_discoveryPort = 0;
};

// Alice's program registers its modules at its first start. Bob accepts her
// invitation to a private album, which opens at once, and her program counts
// his acceptance. Files put into her watched folder become an album's files,
// each with its thumbnail; bob hears "AlbumUpdate", learns of the album
// without asking and lists the new files; her transcoder makes the film's
// copy in her media cache.
TEST_F(ProgramBesideContactTest, AWatchedFolderReachesTheContactAndItsFilmIsTranscoded)
{
    std::unique_ptr<ProgramInstance> program;
    const std::string profile = StartOwner(program, "first");
    ASSERT_FALSE(profile.empty());
    ASSERT_TRUE(StopOwner(*program));
    const fs::path modules = fs::path(BuildPath("PROGRAM")).parent_path();
    for (const char* module : {"Sonoforge.so", "Tessera.so", "qorvmt"})
        EXPECT_NE(ReadTextFile(Log("first")).find("Registered " + (modules / module).string()), std::string::npos)
            << module;

    const fs::path watched = m_home.path() / "Pictures" / "Media";
    const fs::path staging = m_home.path() / "staging";
    const fs::path family = m_home.path() / "Pictures" / "Family" / "garden.jpg";
    fs::create_directories(watched);
    fs::create_directories(family.parent_path());
    ASSERT_NO_FATAL_FAILURE(WriteMedia(staging));
    fs::copy_file(staging / "boat.jpg", family);
    std::string coupon;
    ASSERT_NO_FATAL_FAILURE(PrepareProfile(profile, watched, family, &coupon));

    PeerProgram bob({BuildPath("ROAD_CLIENT"), m_server.HttpsUrl("/member/bob/directory"), m_server.CaPath(), "bob",
                     "builder"},
                    {"PROJECTTULK_HOME=" + m_contactHome.path().string()});
    ASSERT_EQ(bob.NextAnswer(), "READY");
    // Bob has alice among his contacts before he signs in.
    ASSERT_EQ(bob.Command("addcontact " + kOwner), "ok");
    ASSERT_EQ(bob.Command("signin"), "ok 3");
    ASSERT_EQ(StartOwner(program, "second"), profile);
    ASSERT_EQ(bob.Command("identify " + kOwner), "ok");
    ASSERT_TRUE(WaitFor([&] { return bob.Command("contact " + kOwner) == "ok alice 0002 0001"; }))
        << bob.Command("contact " + kOwner) << ReadTextFile(Log("second"));

    // The network delivers her invitation to "Family", which bob accepts
    // from his inbox: the album opens with its picture, though he never
    // opened her row in his contacts to learn of her albums.
    ASSERT_EQ(bob.Command("album " + kFamily), "error none");
    ASSERT_EQ(m_server.Command("member_action " + kContact + " invite-1 invite " + kOwner + " " + coupon + " " +
                               kFamily + " Family 0001"),
              "ok");
    ASSERT_EQ(bob.Command("poll"), "ok");
    ASSERT_TRUE(WaitFor([&] { return bob.Command("processed").find(" invite-1") != std::string::npos; }))
        << bob.Command("processed");
    EXPECT_EQ(bob.Command("invitation " + kFamily + " " + kOwner + " 1"), "ok 1 0 1") << ReadTextFile(Log("second"));

    // The files arrive in the watched folder whole, as a move puts them.
    for (const char* name : {"boat.jpg", "tune.mp3", "clip.mp4", "camera.cr2"})
        fs::rename(staging / name, watched / name);
    EXPECT_TRUE(WaitFor([&] { return RequestsFromOwner(bob, "AlbumUpdate") >= 1; }))
        << bob.Command("calls") << ReadTextFile(Log("second"));
    std::vector<std::string> album;
    EXPECT_TRUE(WaitFor([&] {
        album = OkWords(bob.Command("albumnamed Media"));
        return album.size() == 2;
    })) << "bob learns of the album without asking: " << bob.Command("calls") << ReadTextFile(Log("second"));
    ASSERT_EQ(album.size(), 2u);
    EXPECT_EQ(album[1], kOwner);

    // The transcode manager the change started makes the film's copy.
    const fs::path videoCache = fs::path(profile) / "PCache" / "viCache";
    EXPECT_TRUE(WaitFor([&] {
        for (const auto& [name, size] : FilesBelow(videoCache))
            if (size > 0)
                return true;
        return false;
    })) << [&] {
        std::string all;
        for (const auto& [name, size] : FilesBelow(profile))
            all += name + " " + std::to_string(size) + "\n";
        return all;
    }();

    // Bob opens the album: he lists its four files from her program. The film
    // is offered to contacts once its copy is marked made, which may follow
    // the file by a moment, so he opens the album again until it is there.
    EXPECT_TRUE(WaitFor([&] {
        if (OkWords(bob.Command("files " + album[0])).size() == 4)
            return true;
        EXPECT_EQ(bob.Command("openalbum " + kOwner + " " + album[0]), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    })) << bob.Command("files " + album[0]);

    // He views the album: her program makes each file's thumbnail as it is
    // asked for, and keeps it. This process cannot make the raw picture's
    // thumbnail itself (its decoder is her program's plug-in), so it must be
    // stored before she stops.
    EXPECT_EQ(bob.Command("view " + album[0]), "ok 4");
    EXPECT_EQ(bob.Command("waitshown").rfind("ok ", 0), 0u) << bob.Command("shown");

    EXPECT_TRUE(bob.Stop());
    ASSERT_TRUE(StopOwner(*program));
    EXPECT_TRUE(m_router->Stop());

    // Her profile holds each file in the album with its thumbnail, the film
    // marked as copied.
    const std::unique_ptr<CUserSession> session = CUserSession::Open(profile);
    ASSERT_NE(session, nullptr);
    CT_AlbumInfo media;
    std::vector<std::string> files;
    ASSERT_TRUE(tulk::test::ReadNamedAlbumRow("Media", &media));
    EXPECT_EQ(media.AlbumGUID.GetValue(), album[0]);
    ASSERT_TRUE(DB_GetAlbumFileGuids(media.AlbumGUID.GetValue(), &files, true));
    std::map<std::string, int> thumbnails;
    for (const std::string& file : files) {
        CT_FileInfo row;
        ASSERT_TRUE(DB_GetFileInfo(file, &row));
        std::vector<std::uint8_t> bytes;
        thumbnails[row.Name.GetValue()] = GetFileThumbnail(file, bytes) ? static_cast<int>(bytes.size()) : 0;
        if (row.Name.GetValue() == "clip.mp4") {
            EXPECT_EQ(row.DecodeState.GetValue(), 2) << "the copy is made";
        }
    }
    ASSERT_EQ(thumbnails.size(), 4u);
    for (const auto& [name, length] : thumbnails)
        EXPECT_GT(length, 0) << name;

    // Bob's acceptance reached her program through his client, the first
    // one of the invitation.
    CT_InviteRecord invitation;
    CGetInviteCmd read(coupon, &invitation);
    ASSERT_TRUE(RunDbCommandNow(read));
    EXPECT_EQ(invitation.InviteStatus_VadroViews.GetValue(), 1);
    EXPECT_EQ(invitation.InviteStatus_WebViews.GetValue(), 0);
    EXPECT_EQ(invitation.InviteStatus_ClientGuidCreated.GetValue(), kContact);
}


// Her profile is made as scripts/run and the New Account dialog make one: the
// program files her albums under the profile's own GUID, which differs from
// the account's. A picture put into her watched folder makes a public album
// (as she chose), whose picture is announced under her account; bob finds
// it by searching the public directory.
TEST_F(ProgramBesideContactTest, APublicAlbumIsAnnouncedAndFoundBySearch)
{
    std::unique_ptr<ProgramInstance> program;
    const std::string profile = StartOwner(program, "first");
    ASSERT_FALSE(profile.empty());
    ASSERT_TRUE(StopOwner(*program));

    const fs::path watched = m_home.path() / "Pictures" / "Lighthouse";
    const fs::path staging = m_home.path() / "staging";
    fs::create_directories(watched);
    fs::create_directories(staging);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(Qt::darkYellow));
    ASSERT_TRUE(picture.save(QString::fromStdString((staging / "beacon.jpg").string()), "JPG"));
    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(profile);
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(DB_ReplaceWatchedFolders({watched.string()}).size(), 1u);
    }
    platform::RegistryReset();
    {
        CLiveOptionFilter everything;
        CLiveOption settings;
        ASSERT_TRUE(settings.Open(LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string()) + "\\" + kOwner,
                                  &everything));
        settings.RegisterString("LocalClientGUID", "Network", "", true);
        std::string local;
        ASSERT_TRUE(settings.GetStdString("LocalClientGUID", local));
        ASSERT_FALSE(local.empty());
        EXPECT_NE(local, kOwner) << "the profile's own GUID is not the account's";
        settings.RegisterDWORD("AlbumScanPrivate", "Application", 1, true);
        settings.SetDWORD("AlbumScanPrivate", 0, true);
        settings.Flush();
    }
    platform::RegistryReset();

    ASSERT_EQ(StartOwner(program, "second"), profile);
    // The picture arrives in the watched folder whole, as a move puts it.
    fs::rename(staging / "beacon.jpg", watched / "beacon.jpg");
    EXPECT_TRUE(WaitFor([&] { return m_server.Command("public_files " + kOwner).rfind("1 ", 0) == 0; }))
        << m_server.Command("public_files " + kOwner) << ReadTextFile(Log("second"));

    PeerProgram bob({BuildPath("ROAD_CLIENT"), m_server.HttpsUrl("/member/bob/directory"), m_server.CaPath(), "bob",
                     "builder"},
                    {"PROJECTTULK_HOME=" + m_contactHome.path().string()});
    ASSERT_EQ(bob.NextAnswer(), "READY");
    ASSERT_EQ(bob.Command("signin"), "ok 3");
    ASSERT_EQ(bob.Command("search net lighthouse"), "ok");
    std::vector<std::string> hits;
    EXPECT_TRUE(WaitFor([&] {
        hits = OkWords(bob.Command("found lighthouse - Project Tulk Network"));
        return hits.size() == 2;
    })) << bob.Command("found lighthouse - Project Tulk Network");
    EXPECT_TRUE(bob.Stop());
    ASSERT_TRUE(StopOwner(*program));
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
