#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kHome = "A1B00000000000000000000000000030";  // alice's public album bob has seen
const std::string kTrip = "A1B00000000000000000000000000031";  // her public album made after that
const std::string kDoor = "F11E0000000000000000000000000030";  // a picture in kHome
const std::string kShore = "F11E0000000000000000000000000031"; // a picture in kTrip
const std::string kFilm = "F11E0000000000000000000000000032";  // a short film in kTrip, waiting for its copy

// Alice and bob, contacts of each other, in client processes of their own
// with the program's frame services; each has the filters, the media
// plug-in and the transcoder registered as an installer does.
class FrameServicesRigTest : public SignInClientPair {
protected:
    FrameServicesRigTest() : SignInClientPair(true, "FRAME_CLIENT") {}
};

// Alice makes an album of a picture and a film, and her frame announces the
// change: bob hears "AlbumUpdate" and learns of the album without asking,
// while alice's transcoder makes the film's copy in her media cache; once it
// is made bob lists both files. Her connection status dialog lists her home
// proxy.
TEST_F(FrameServicesRigTest, AChangedAlbumReachesTheContactAndItsFilmIsTranscoded)
{
    for (const std::string& line : {"mkalbum " + kHome + " public root Home", "addfile " + kHome + " " + kDoor})
        ASSERT_EQ(m_alice->Command(line), "ok") << line;
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kHome).rfind("ok " + kAlice + " ", 0) == 0; }));

    for (const std::string& line : {"mkalbum " + kTrip + " public root Trip", "addfile " + kTrip + " " + kShore,
                                    "addvideo " + kTrip + " " + kFilm + " waiting"})
        ASSERT_EQ(m_alice->Command(line), "ok") << line;
    EXPECT_EQ(m_alice->Command("copy " + kFilm), "ok 1 none");
    EXPECT_EQ(m_bob->Command("album " + kTrip), "error none") << "bob was not told yet";
    EXPECT_EQ(PeerRequestsFrom(*m_bob, "AlbumUpdate", kAlice), 0U);

    ASSERT_EQ(m_alice->Command("albumschanged"), "ok");
    EXPECT_TRUE(WaitFor([&] { return PeerRequestsFrom(*m_bob, "AlbumUpdate", kAlice) >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kTrip).rfind("ok " + kAlice + " ", 0) == 0; }))
        << m_bob->Command("album " + kTrip);

    // The copy counts once it is marked done and its path is stored: a
    // reader has seen the mark before the path.
    EXPECT_TRUE(WaitFor([&] {
        const std::string copy = m_alice->Command("copy " + kFilm);
        return copy.rfind("ok 2 ", 0) == 0 && copy != "ok 2 none";
    })) << "the media cache holds the copy: " << m_alice->Command("copy " + kFilm);
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kTrip), "ok");
    EXPECT_TRUE(WaitFor([&] { return OkWords(m_bob->Command("files " + kTrip)).size() == 2; }))
        << m_bob->Command("files " + kTrip);
    const std::vector<std::string> files = OkWords(m_bob->Command("files " + kTrip));
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), (std::set<std::string>{kShore, kFilm}));

    const std::string connections = m_alice->Command("connections");
    EXPECT_NE(connections.find("(Home Proxy)@127.0.0.1"), std::string::npos) << connections;

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
