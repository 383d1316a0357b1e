#include "tests/app/services/SignInClientPair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kTrip = "A1B00000000000000000000000000021";  // public
const std::string kLarge = "F1E00000000000000000000000000001"; // 24 megapixels
const std::string kSmall = "F1E00000000000000000000000000002";

// Alice and bob in processes of their own over the viewer client, contacts
// of each other; bob views alice's pictures.
class ViewerDemoTest : public SignInClientPair {
protected:
    ViewerDemoTest() : SignInClientPair(true, "VIEWER_CLIENT") {}

    // The words of bob's "displayed" answer: codes, width, height, first
    // rows, end, the asking call's wait.
    std::vector<std::string> Displayed() { return OkWords(m_bob->Command("displayed")); }
};

// Bob views alice's 24-megapixel picture at 1024 x 768: rows are reported
// while it arrives, the second view is a cache hit; a rotated view of
// another picture pulls it unturned, then shows it turned.
TEST_F(ViewerDemoTest, AContactsPictureIsPaintedAsItArrivesThenServedFromTheCache)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kTrip + " public root Trip"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kTrip + " " + kLarge + " 6000 4000"), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kTrip + " " + kSmall + " 1280 960"), "ok");

    ASSERT_EQ(m_bob->Command("display " + kAlice + " " + kLarge + " 1024 768 0"), "ok");
    std::vector<std::string> shown = Displayed();
    ASSERT_EQ(shown.size(), 6U) << m_bob->Command("calls");
    // 682 rows: ten reports of 64 rows.
    EXPECT_EQ(shown[0], "1,2x10,3,5");
    EXPECT_EQ(shown[1], "1024");
    EXPECT_EQ(shown[2], "682");
    EXPECT_GE(std::stoi(shown[3]), 0);

    ASSERT_EQ(m_bob->Command("display " + kAlice + " " + kLarge + " 1024 768 0"), "ok");
    shown = Displayed();
    ASSERT_EQ(shown.size(), 6U);
    EXPECT_EQ(shown[0], "1,2,5") << "from the cache";

    // The caller does not wait for the pull: the pull shows the picture, then
    // the picture turned.
    ASSERT_EQ(m_bob->Command("display " + kAlice + " " + kSmall + " 800 600 90"), "ok");
    shown = Displayed();
    ASSERT_EQ(shown.size(), 6U);
    EXPECT_EQ(shown[0], "1,2x9,3,5,1,2,5");
    EXPECT_EQ(shown[1], "600");
    EXPECT_EQ(shown[2], "800");

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
