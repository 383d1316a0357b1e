/*
 * Downloads files from a loopback server through RelayDownload and checks the three places where
 * the result shows: the relay folder, the album and file tables, and the notices counted for
 * contacts. The fixture points the relay settings at a temporary home and installs an album
 * collection, a session identity and a notifier for the code under test to find. Some of that
 * state is shared beyond the fixture, so TearDown has to put it back.
 */
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "netcore/directory/CurlHandlePool.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/people/RelayDownload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace tulk::test;

namespace {

// The relay folder of a real profile, the session's identity and own albums,
// and the loopback server's relay files.
class RelayDownloadTest : public InboxFixture {
protected:
    void SetUp() override
    {
        InboxFixture::SetUp();
        ASSERT_TRUE(m_server.IsRunning());
        Settings().RegisterString("RelayDirectory", "Application", (m_home.path() / "Relay").string(), false);
        Settings().RegisterDWORD("RelayOnline", "Application", 1, false);
        // The shared pointer variable only borrows the collection; m_albums keeps owning it.
        LocalAlbumCollection.store(m_albums.get());
        // A stall limit of one second lets the "/stall" case end quickly instead of waiting for
        // the whole transfer limit of five.
        CurlHandlePool::SetLimits({.transferSeconds = 5, .connectSeconds = 5, .stallSeconds = 1});
    }
    // Runs before the members are destroyed, so the shared pointer is cleared while m_albums still
    // exists and no later test finds a dangling collection. The empty limits replace the short
    // ones, which would otherwise carry over to other tests.
    void TearDown() override
    {
        CurlHandlePool::SetLimits({});
        LocalAlbumCollection.store(nullptr);
        InboxFixture::TearDown();
    }
    bool Relay(const std::string& name, const std::string& path, const std::string& album = "Holiday")
    {
        return RelayDownload(name, m_server.HttpUrl(path), album, "From the web");
    }
    // Every entry of the relay folder, hidden ones too.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        // The error code keeps the iterator from throwing when the relay folder does not exist
        // yet; the loop then has no entries and the result is an empty set.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path() / "Relay", error))
            names.insert(entry.path().filename().string());
        return names;
    }
    static int Albums()
    {
        CT_AlbumInfo table;
        return Rows(table);
    }
    // Joins the album's GUID and type flag into one text, 32 characters plus 4, so callers split
    // it at 32. An album that is not found gives an empty text.
    static std::string AlbumOf(const std::string& name)
    {
        CT_AlbumInfo album;
        return ReadRow(album, album.AlbumName, name) ? album.AlbumGUID.GetValue() + album.AlbumTypeFlag.GetValue()
                                                     : std::string();
    }

    LoopbackServer m_server;
    TempHome m_home {false};
    const std::unique_ptr<CSelfManagedCollection> m_albums {CSelfManagedCollection::Create("OwnAlbums")};
    RecordingNotifier m_notifier;
    // The identity and the notifier are declared before the scopes that refer to them. Members are
    // destroyed in reverse order, so the scopes end first.
    SessionIdentity m_identity;
    CurrentInstance<IWatchedFolderHost>::Scope m_identityScope {m_identity};
    CurrentInstance<IAlbumContactNotifier>::Scope m_notifierScope {m_notifier};
};

TEST_F(RelayDownloadTest, PicturesEnterOneNewPublicAlbumSideBySide)
{
    ASSERT_TRUE(Relay("beach.png", "/relay/picture.png"));
    // The same name a second time must not overwrite the first picture: it is stored as "beach
    // (2).png" and linked to the same album.
    ASSERT_TRUE(Relay("beach.png", "/relay/picture.png"));
    EXPECT_EQ(Files(), (std::set<std::string> {"beach.png", "beach (2).png"}));
    EXPECT_EQ(Albums(), 1);
    const std::string album = AlbumOf("Holiday");
    // Must stop the test on a mismatch, because substr(32) throws on the empty text of a missing
    // album.
    ASSERT_EQ(album.size(), 36u);
    EXPECT_EQ(album.substr(32), "0002");
    const CT_AlbumToFiles links;
    EXPECT_EQ(DB_CountDBMatches(&links, &links.AlbumGUID, album.substr(0, 32)), 2);
    EXPECT_EQ(m_albums->GetCount(), 1) << "the new album is among the member's own";
    EXPECT_GE(m_notifier.notices, 1) << "the contacts hear of the shared album";
    CT_FileInfo file;
    ASSERT_TRUE(ReadRow(file, file.Name, "beach (2).png"));
    // The call passes no dimensions, so 64 by 48 must have been read from the downloaded picture
    // itself.
    EXPECT_EQ(file.ResX.GetValue(), 64);
    EXPECT_EQ(file.ResY.GetValue(), 48);
    EXPECT_EQ(file.Description.GetValue(), "From the web");
    EXPECT_EQ(file.OwnerClientGUID.GetValue(), kClient);
}

TEST_F(RelayDownloadTest, AnExistingLocalAlbumIsFoundAndAnOfflineOneTellsNobody)
{
    // With the relay offline a new album gets type 0000 instead of 0002. The false result does not
    // mean that the file was lost: both pictures are still linked to the album, as the count of 2
    // shows.
    Settings().SetDWORD("RelayOnline", 0, false);
    EXPECT_FALSE(Relay("a.png", "/relay/picture.png", "Quiet")) << "an offline album is no shared one";
    const std::string quiet = AlbumOf("Quiet");
    EXPECT_EQ(quiet.substr(32), "0000");
    EXPECT_FALSE(Relay("b.png", "/relay/picture.png", "Quiet"));
    EXPECT_EQ(Albums(), 1) << "found by its name, not made again";
    const CT_AlbumToFiles links;
    EXPECT_EQ(DB_CountDBMatches(&links, &links.AlbumGUID, quiet.substr(0, 32)), 2);
    EXPECT_EQ(m_notifier.notices, 0);
}

TEST_F(RelayDownloadTest, WhatIsNoPictureOrComesBadlyIsDeleted)
{
    // The first two cases serve the same text, once under a picture's name and once under its own,
    // so neither the extension nor the content alone decides. The size case asks for exactly one
    // byte more than the cap.
    const struct {
        const char* what;
        std::string name;
        std::string endpoint;
    } cases[] = {
        {"no picture", "fake.png", m_server.HttpUrl("/relay/notes.txt")},
        {"a text file", "notes.txt", m_server.HttpUrl("/relay/notes.txt")},
        {"missing", "gone.png", m_server.HttpUrl("/relay/gone.png")},
        {"over the cap", "big.png", m_server.HttpUrl("/data/" + std::to_string(kMaxRelayBytes + 1))},
        {"stalled", "slow.png", m_server.HttpUrl("/stall")},
        {"another scheme", "local.png", "file:///etc/hostname"},
        {"no scheme", "plain.png", "127.0.0.1/relay/picture.png"},
    };
    // The folder is checked after each case, so a leftover is reported first by the case that made
    // it.
    for (const auto& c : cases) {
        EXPECT_FALSE(RelayDownload(c.name, c.endpoint, "Holiday", "")) << c.what;
        EXPECT_TRUE(Files().empty()) << c.what;
    }
    EXPECT_EQ(Albums(), 0) << "no album for a file that never became a picture";
}

TEST_F(RelayDownloadTest, TheServersFileNameStaysInTheRelayFolder)
{
    // Only the last part of the name is used, so "../../outside.png" is stored as "outside.png".
    ASSERT_TRUE(Relay("../../outside.png", "/relay/picture.png"));
    EXPECT_FALSE(std::filesystem::exists(m_home.path() / "outside.png"));
    EXPECT_EQ(Files(), (std::set<std::string> {"outside.png"}));
    EXPECT_FALSE(Relay("..", "/relay/picture.png")) << "nothing usable is left of the name";
    EXPECT_EQ(Files(), (std::set<std::string> {"outside.png"}));
}

} // namespace
